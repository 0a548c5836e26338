// The support desk's request bodies: escaping, the WAV's header, gain and
// cap, base64, ids, and the diagnostics object's numbers, names and limits.
#include <gtest/gtest.h>

#include "client/session/qa_telemetry_text.h"
#include "client/session/net_telemetry_json.h"

#include <cmath>

#include "client/windows/support_reports.h"
#include "shared/character/weapons.h"

namespace tw::support {
namespace {

// Reads sample i as a little-endian 16-bit value just past the 44-byte header. The cast restores
// the sign: bytes 0x01, 0x80 make 0x8001, which reads -32767. Nothing checks i, so callers assert
// the size or know the sample count first.
int16_t wav_sample(const std::vector<uint8_t>& w, size_t i) {
    return static_cast<int16_t>(w[44 + 2 * i] | (w[45 + 2 * i] << 8));
}

TEST(SupportReports, EscapingBase64AndIds) {
    std::string out;
    // The literal is split after \x07 because a hex escape swallows every hex digit that follows,
    // and the e would join it. The expected text has no trace of that control byte, while the two
    // UTF-8 bytes of the accented letter pass through unescaped.
    append_json_escaped(out, "a\"b\\c\td\x07" "e\xC3\xA9\n");
    EXPECT_EQ(out, "a\\\"b\\\\c\\td" "e\xC3\xA9\\n");
    const uint8_t bytes[] = {'M', 'a', 'n', 'M', 'a'};
    // The three lengths cover each padding case: 3 bytes fill a group, 5 leave two over and take
    // one equals sign, 4 leave one over and take two.
    EXPECT_EQ(base64_encode(bytes, 3), "TWFu");
    EXPECT_EQ(base64_encode(bytes, 5), "TWFuTWE=");
    EXPECT_EQ(base64_encode(bytes, 4), "TWFuTQ==");
    EXPECT_EQ(base64_encode(nullptr, 4), "");
    // A null prefix falls back to "tw", so both ids start alike.
    const std::string a = make_idempotency_id("tw"), b = make_idempotency_id(nullptr);
    EXPECT_EQ(a.rfind("tw-", 0), 0u);
    EXPECT_EQ(b.rfind("tw-", 0), 0u);
    // Cutting at the last dash compares the tails alone; whole ids could differ in an earlier part
    // and hide a repeated tail.
    EXPECT_NE(a.substr(a.rfind('-')), b.substr(b.rfind('-'))) << "the random part differs";
    EXPECT_EQ(a.size() - a.rfind('-') - 1, 16u);
}

TEST(SupportReports, WavHeaderGainAndCap) {
    std::vector<uint8_t> w;
    encode_pcm16_wav_8khz(nullptr, 3, w);
    EXPECT_TRUE(w.empty());
    // Peak 0.1: gain 4.5; peak 0.005: gain 1; peak 0.05: capped at 5.
    const float loud[] = {0.1f, -0.05f, NAN};
    // w is reused from call to call, so the exact size below also needs the encoder to replace old
    // contents, not append.
    encode_pcm16_wav_8khz(loud, 3, w);
    ASSERT_EQ(w.size(), 44u + 6u);
    EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes: 50 - 8 = 42. Both this and the rate fit in the
    // low two bytes of their fields, so the upper two aren't read.
    EXPECT_EQ(w[4] | (w[5] << 8), 36 + 6);
    EXPECT_EQ(w[24] | (w[25] << 8), 8000);
    // The gain lifts the peak to 0.45: 0.45 / 0.1 = 4.5, giving sample 14745.
    EXPECT_EQ(wav_sample(w, 0), static_cast<int16_t>(std::lround(0.45f * 32767.0f)));
    // NaN is written as silence and must not disturb the peak found from the other samples.
    EXPECT_EQ(wav_sample(w, 2), 0);
    const float quiet[] = {0.005f};
    encode_pcm16_wav_8khz(quiet, 1, w);
    EXPECT_EQ(wav_sample(w, 0), static_cast<int16_t>(std::lround(0.005f * 32767.0f)));
    const float mid[] = {0.05f, -2.0f};
    // A count of 1 keeps the -2 out of the peak. Reaching 0.45 from 0.05 would take a gain of 9,
    // so the cap of 5 leaves 0.25.
    encode_pcm16_wav_8khz(mid, 1, w);
    EXPECT_EQ(wav_sample(w, 0), static_cast<int16_t>(std::lround(0.25f * 32767.0f)));
    encode_pcm16_wav_8khz(mid, 2, w);  // peak 2: gain 1; -2 reads -32767
    // The sample is clamped to -1 before scaling, hence -32767 and not -32768.
    EXPECT_EQ(wav_sample(w, 1), -32767);
    std::vector<float> long_note(500000, 0.3f);
    std::vector<uint8_t> capped, first;
    encode_pcm16_wav_8khz(long_note.data(), long_note.size(), capped);
    // kVoiceNoteMaxSamples must not exceed the 500000 samples in long_note, or this call is given
    // a count larger than its buffer.
    encode_pcm16_wav_8khz(long_note.data(), kVoiceNoteMaxSamples, first);
    EXPECT_EQ(capped, first);
}

TEST(SupportReports, DiagnosticsNumbersNamesAndLimits) {
    SupportDiagnosticSnapshot s;
    s.platform = "Linux-GL";
    s.version = "0.2.0";
    // JSON has no NaN, so the report writes 0 in its place.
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
    // With bone_club set the report names row 21, although main_weapon holds 3.
    EXPECT_NE(j.find(std::string("\"weapon\":\"") + weapon_row(21).name), std::string::npos);
    EXPECT_NE(j.find("\"combatPhase\":\"Idle\""), std::string::npos);
    EXPECT_EQ(j.find("\"audit\""), std::string::npos);
    EXPECT_NE(j.find("\"renderDiagnostics\":{\"ok\":1}"), std::string::npos);
    // The quotes on both sides make the cut exact: 199 or 201 x's wouldn't match.
    EXPECT_NE(j.find("\"" + std::string(200, 'x') + "\",\"second\""), std::string::npos) << "cut to 200 bytes";
    EXPECT_EQ(combat_phase_report_name(24), std::string("Idle"));
    EXPECT_EQ(combat_phase_report_name(23), std::string("CommandingTable"));

    const std::vector<uint8_t> wav = {1, 2, 3};
    EXPECT_EQ(build_support_transcribe_payload_json(wav), "{\"mimeType\":\"audio/wav\",\"audioBase64\":\"AQID\"}");
    // The quote inside the message id must come out escaped, and the null last argument adds no
    // key.
    EXPECT_EQ(build_support_reply_payload_json("m\"1", "hi", nullptr), "{\"messageId\":\"m\\\"1\",\"body\":\"hi\"}");
    const std::string report =
        build_support_submit_payload_json("tw-1", SupportIntent::FeatureRequest, "d", s, nullptr, &wav);
    // rfind from position 0 is a prefix test, so this also fixes the order of the leading keys.
    EXPECT_EQ(report.rfind("{\"submissionId\":\"tw-1\",\"category\":\"feature_request\",\"description\":\"d\","
                           "\"clientInfo\":{\"version\":\"0.2.0\",\"platform\":\"Linux-GL\"},\"logExcerpt\":",
                           0),
              0u);
    // The two closing braces show that the voice note is the last member of the report.
    EXPECT_NE(report.find(",\"voiceNote\":{\"mimeType\":\"audio/wav\",\"base64\":\"AQID\"}}"), std::string::npos);
    EXPECT_EQ(report.find("\"screenshot\""), std::string::npos);
}

// The report names what the warrior holds: the loadout's weapon and
// off-hand unless a custom build replaces them, never the record's custom
// weapon byte on its own (it only counts with a custom build).
TEST(SupportReports, DiagnosticsNameTheWeaponAndOffhandInHand) {
    struct Case {
        uint8_t loadout, custom;
        WeaponKind weapon;
        uint8_t offhand;
        const char *want_weapon, *want_offhand;
    };
    // Without a custom build the weapon byte 1 is ignored: loadout 0 gives row 0 and loadout 4
    // gives row 5. With one, the byte is the row itself, 16 or 3, whatever the loadout.
    for (const Case& c : {Case{0, 0, 1, 0, weapon_row(0).name, "RoundShield"},
                          Case{4, 0, 1, 0, weapon_row(5).name, "SoulLantern"},
                          Case{0, 1, 16, 2, weapon_row(16).name, "KiteShield"},
                          Case{2, 1, 3, 7, weapon_row(3).name, "KiteShield"}}) {
        SupportDiagnosticSnapshot s;
        s.player.loadout = c.loadout;
        s.player.custom_class = c.custom;
        s.player.main_weapon = c.weapon;
        s.player.offhand = c.offhand;
        const std::string j = build_support_diagnostics_json(s);
        EXPECT_NE(j.find(std::string("\"weapon\":\"") + c.want_weapon + "\""), std::string::npos)
            << int(c.loadout) << "/" << int(c.custom) << ": " << j.substr(j.find("\"weapon\""), 60);
        EXPECT_NE(j.find(std::string("\"offhand\":\"") + c.want_offhand + "\""), std::string::npos)
            << int(c.loadout) << "/" << int(c.custom) << ": " << j.substr(j.find("\"offhand\""), 40);
    }
}

// The diagnostics carry the QA layer's texts as they are: the client network
// object of the QA tools, the dual-network object, and in the log excerpt
// the QA HUD's two telemetry lines after the first line.
TEST(SupportReports, NetworkObjectAndTelemetryLinesOfTheQaLayer) {
    SupportDiagnosticSnapshot s;
    s.captured_at = "2026-12-19T20:00:00.000Z";
    s.platform = "Linux-OpenGL";
    s.version = "0.2.0-abcdef1";
    s.world_id = "w";
    s.procgen_seed = 9;
    s.server_tick = 77;
    s.region_id = 3;
    s.arena = ArenaId::GraveyardHub;
    s.pos = Vec3{1.5f, 2.0f, -3.25f};
    s.yaw_deg = 90.0f;
    s.fps = 60.0f;
    s.frame_ms = 16.67f;
    s.network.transport = telemetry::ClientTransportKind::ENetUDP;
    s.network.rtt_ms = 42.26f;
    // Microseconds become milliseconds with two decimals: 16667 reads 16.67.
    s.network.server_tick_us = 16667;
    s.dual_network_json = "{\"active_diagnosis\":\"Healthy\"}";
    s.recent_events = {"a hit"};
    const std::string j = build_support_diagnostics_json(s);
    const std::string net = telemetry::format_client_net_telemetry_json(s.network);
    EXPECT_NE(j.find("\"network\":" + net + ","), std::string::npos) << j;
    EXPECT_NE(net.find("\"transport\":\"ENetUDP\",\"rtt_ms\":42.3,"), std::string::npos) << net;
    EXPECT_NE(net.find("\"server_tick_ms\":16.67,"), std::string::npos) << net;
    EXPECT_NE(j.find(",\"dualNetwork\":{\"active_diagnosis\":\"Healthy\"},\"recentEvents\""), std::string::npos) << j;

    const std::string x = build_support_log_excerpt(s);
    // The formatter takes yaw in radians, so the snapshot's 90 degrees are converted here and
    // line1 prints them back as 90.0. The other arguments must repeat the snapshot's values, or
    // the comparison below fails.
    const qa_hud::QaTelemetryLines qa = qa_hud::format_qa_telemetry_lines(
        0.0, 77, 3, ArenaId::GraveyardHub, s.player, s.pos, 90.0f * 0.017453292f, 0.0f, 0.0f, 60.0f, 16.67f, s.network);
    EXPECT_EQ(x, "[2026-12-19T20:00:00.000Z] Linux-OpenGL v0.2.0-abcdef1 | World=w Seed=9\n" + qa.line1 + "\n" + qa.line2 +
                     "\na hit\n");
    EXPECT_EQ(qa.line1.rfind("TC 00:00.0 | Tick #77 | Region 3 (GraveyardHub) | Pos (+1.50, 2.00, -3.25) | Yaw 90.0 deg", 0),
              0u)
        << qa.line1;
}

}  // namespace
}  // namespace tw::support
