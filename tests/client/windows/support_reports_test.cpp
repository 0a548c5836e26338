// The support desk's request bodies: escaping, the WAV's header, gain and
// cap, base64, ids, and the diagnostics object's numbers, names and limits.
#include <gtest/gtest.h>

#include <cmath>

#include "client/windows/support_reports.h"
#include "shared/character/weapons.h"

namespace tw::support {
namespace {

int16_t wav_sample(const std::vector<uint8_t>& w, size_t i) {
    return static_cast<int16_t>(w[44 + 2 * i] | (w[45 + 2 * i] << 8));
}

TEST(SupportReports, EscapingBase64AndIds) {
    std::string out;
    append_json_escaped(out, "a\"b\\c\td\x07" "e\xC3\xA9\n");
    EXPECT_EQ(out, "a\\\"b\\\\c\\td" "e\xC3\xA9\\n");
    const uint8_t bytes[] = {'M', 'a', 'n', 'M', 'a'};
    EXPECT_EQ(base64_encode(bytes, 3), "TWFu");
    EXPECT_EQ(base64_encode(bytes, 5), "TWFuTWE=");
    EXPECT_EQ(base64_encode(bytes, 4), "TWFuTQ==");
    EXPECT_EQ(base64_encode(nullptr, 4), "");
    const std::string a = make_idempotency_id("tw"), b = make_idempotency_id(nullptr);
    EXPECT_EQ(a.rfind("tw-", 0), 0u);
    EXPECT_EQ(b.rfind("tw-", 0), 0u);
    EXPECT_NE(a.substr(a.rfind('-')), b.substr(b.rfind('-'))) << "the random part differs";
    EXPECT_EQ(a.size() - a.rfind('-') - 1, 16u);
}

TEST(SupportReports, WavHeaderGainAndCap) {
    std::vector<uint8_t> w;
    encode_pcm16_wav_8khz(nullptr, 3, w);
    EXPECT_TRUE(w.empty());
    // Peak 0.1: gain 4.5; peak 0.005: gain 1; peak 0.05: capped at 5.
    const float loud[] = {0.1f, -0.05f, NAN};
    encode_pcm16_wav_8khz(loud, 3, w);
    ASSERT_EQ(w.size(), 44u + 6u);
    EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
    EXPECT_EQ(w[4] | (w[5] << 8), 36 + 6);
    EXPECT_EQ(w[24] | (w[25] << 8), 8000);
    EXPECT_EQ(wav_sample(w, 0), static_cast<int16_t>(std::lround(0.45f * 32767.0f)));
    EXPECT_EQ(wav_sample(w, 2), 0);
    const float quiet[] = {0.005f};
    encode_pcm16_wav_8khz(quiet, 1, w);
    EXPECT_EQ(wav_sample(w, 0), static_cast<int16_t>(std::lround(0.005f * 32767.0f)));
    const float mid[] = {0.05f, -2.0f};
    encode_pcm16_wav_8khz(mid, 1, w);
    EXPECT_EQ(wav_sample(w, 0), static_cast<int16_t>(std::lround(0.25f * 32767.0f)));
    encode_pcm16_wav_8khz(mid, 2, w);  // peak 2: gain 1; -2 reads -32767
    EXPECT_EQ(wav_sample(w, 1), -32767);
    std::vector<float> long_note(500000, 0.3f);
    std::vector<uint8_t> capped, first;
    encode_pcm16_wav_8khz(long_note.data(), long_note.size(), capped);
    encode_pcm16_wav_8khz(long_note.data(), kVoiceNoteMaxSamples, first);
    EXPECT_EQ(capped, first);
}

TEST(SupportReports, DiagnosticsNumbersNamesAndLimits) {
    SupportDiagnosticSnapshot s;
    s.platform = "Linux-GL";
    s.version = "0.2.0";
    s.dpi_scale = NAN;
    s.graphics_tier = 7;
    s.arena = ArenaId::GraveyardHub;
    s.player.flags = 1u << 3;
    s.player.bone_club = 2;
    s.player.main_weapon = 3;
    s.audit_json = "{" + std::string(4095, ' ');  // 4096 bytes: left out
    s.render_diagnostics_json = "{\"ok\":1}";
    s.recent_events = {std::string(300, 'x'), "second"};
    const std::string j = build_support_diagnostics_json(s);
    EXPECT_NE(j.find("\"dpiScale\":0,"), std::string::npos) << j.substr(0, 300);
    EXPECT_NE(j.find("\"graphicsTier\":\"Ultra\""), std::string::npos);
    EXPECT_NE(j.find("\"camera\":\"1P\""), std::string::npos);
    EXPECT_NE(j.find(std::string("\"weapon\":\"") + weapon_row(21).name), std::string::npos);
    EXPECT_NE(j.find("\"combatPhase\":\"Idle\""), std::string::npos);
    EXPECT_EQ(j.find("\"audit\""), std::string::npos);
    EXPECT_NE(j.find("\"renderDiagnostics\":{\"ok\":1}"), std::string::npos);
    EXPECT_NE(j.find("\"" + std::string(200, 'x') + "\",\"second\""), std::string::npos) << "cut to 200 bytes";
    EXPECT_EQ(combat_phase_report_name(24), std::string("Idle"));
    EXPECT_EQ(combat_phase_report_name(23), std::string("CommandingTable"));

    const std::vector<uint8_t> wav = {1, 2, 3};
    EXPECT_EQ(build_support_transcribe_payload_json(wav), "{\"mimeType\":\"audio/wav\",\"audioBase64\":\"AQID\"}");
    EXPECT_EQ(build_support_reply_payload_json("m\"1", "hi", nullptr), "{\"messageId\":\"m\\\"1\",\"body\":\"hi\"}");
    const std::string report =
        build_support_submit_payload_json("tw-1", SupportIntent::FeatureRequest, "d", s, nullptr, &wav);
    EXPECT_EQ(report.rfind("{\"submissionId\":\"tw-1\",\"category\":\"feature_request\",\"description\":\"d\","
                           "\"clientInfo\":{\"version\":\"0.2.0\",\"platform\":\"Linux-GL\"},\"logExcerpt\":",
                           0),
              0u);
    EXPECT_NE(report.find(",\"voiceNote\":{\"mimeType\":\"audio/wav\",\"base64\":\"AQID\"}}"), std::string::npos);
    EXPECT_EQ(report.find("\"screenshot\""), std::string::npos);
}

}  // namespace
}  // namespace tw::support
