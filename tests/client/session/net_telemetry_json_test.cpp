/*
 * Checks the JSON text made from the client's network telemetry, from the string escaper up to the
 * two whole documents. Each test fills a real tracker or correlator, serialises it and searches
 * the result for literal fragments, so key spelling, number format and spacing are part of what is
 * held fixed. A local structure check and the shared size limit are applied to both documents.
 */
#include "client/session/net_telemetry_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tw::telemetry {
namespace {

// Brackets balance outside strings and every string closes: the text is one
// well-formed JSON value as far as its structure goes.
bool balanced(const std::string& j) {
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < j.size(); ++i) {
        const char c = j[i];
        if (in_string) {
            // Steps over the escaped character, so an escaped quote does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
            else if (static_cast<unsigned char>(c) < 0x20) return false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            // Braces and brackets share one depth count; a closer with nothing open fails at once.
            if (--depth < 0) return false;
        }
    }
    return depth == 0 && !in_string;
}

TEST(NetTelemetryJson, StringsAreEscapedAndBounded) {
    struct Case {
        const char* in;
        const char* want;
    };
    // Each rejected byte gets its own replacement character, EF BF BD, so the two bytes of the cut
    // sequence become two of them.
    for (const Case& c : std::initializer_list<Case>{
             {"plain", "\"plain\""},
             {"say \"hi\"", "\"say \\\"hi\\\"\""},
             {"back\\slash", "\"back\\\\slash\""},
             {"line\nfeed\ttab\x01", "\"line\\u000afeed\\u0009tab\\u0001\""},
             {"caf\xC3\xA9", "\"caf\xC3\xA9\""},                       // valid UTF-8 kept
             {"bad\xFF", "\"bad\xEF\xBF\xBD\""},                       // invalid byte replaced
             {"cut\xE2\x82", "\"cut\xEF\xBF\xBD\xEF\xBF\xBD\""},       // truncated sequence
             {"over\xC0\xAF", "\"over\xEF\xBF\xBD\xEF\xBF\xBD\""},     // overlong form
         }) {
        std::string out;
        append_json_string(out, c.in);
        EXPECT_EQ(out, c.want) << c.in;
    }
    std::string out;
    // A null pointer is written as an empty string, so the output still holds a value.
    append_json_string(out, nullptr);
    EXPECT_EQ(out, "\"\"");
    // The function appends, so the earlier quotes must go first.
    out.clear();
    const std::string long_text(1000, 'a');
    // The limit counts text, not the quotes: 10 letters give 12 characters.
    append_json_string(out, long_text.c_str(), 10);
    EXPECT_EQ(out, "\"aaaaaaaaaa\"");
}

TEST(NetTelemetryJson, SnapshotFieldsUnderTheirNamesAndFinite) {
    ClientNetTelemetryTracker t;
    // A single sample makes the mean equal to it, 12.
    t.pred_err_mm.record(12.0);
    ClientNetTelemetrySnapshot s = t.snapshot(ClientTransportKind::ENetUDP, 31.0f, 4.0f, 2.5f);
    s.server_tick_us = 1500;
    // JSON has no NaN or infinity; both must come out as 0.
    s.rx_kbps = NAN;
    s.tx_kbps = INFINITY;
    s.snap_seq_drops = 19;
    const std::string j = write_net_telemetry_json(s);
    EXPECT_TRUE(balanced(j)) << j;
    EXPECT_LE(j.size(), kNetTelemetryJsonMaxBytes);
    // The comma after a 0 pins the whole number: 0.5 would not match.
    for (const char* want : {"\"transport\":1", "\"rtt_ms\":31", "\"packet_loss_pct\":2.5", "\"server_tick_ms\":1.5",
                             "\"rx_kbps\":0,", "\"tx_kbps\":0,", "\"snap_seq_drops\":19", "\"pred_err\":{\"mean\":12,",
                             "\"srv_rtc_cull_snaps\":0}"}) {
        EXPECT_NE(j.find(want), std::string::npos) << want << " in " << j;
    }
    // This searches keys as well as values, so no key may contain these letters.
    EXPECT_EQ(j.find("nan"), std::string::npos) << j;
    EXPECT_EQ(j.find("inf"), std::string::npos) << j;
}

TEST(NetTelemetryJson, IncidentsNewestFirstAtMostSixteen) {
    DualNetCorrelator c;
    EXPECT_EQ(write_incident_json(c),
              "{\"active\":\"Healthy\",\"active_kind\":0,\"counts\":{\"ServerTickStall\":0,"
              "\"UpstreamInputStarvation\":0,\"DownstreamJitterBurst\":0,\"ReconciliationDivergence\":0,"
              "\"ClientRenderHitch\":0,\"SnapshotBloatOrCull\":0},\"incidents\":[]}");
    // 20 stalls a second apart: the ring keeps the 16 newest.
    IncidentInputs in;
    in.server_tick_us = 20000;
    for (int i = 0; i < 20; ++i) {
        // One second between stalls is past the half-second spacing, so all 20 are recorded.
        in.now = static_cast<double>(i);
        in.tick = static_cast<uint32_t>(100 + i);
        classify_and_record(c, in);
    }
    // The write index is the next slot, 20 % 16 = 4, so the newest entry is (4 + 16 - 1) % 16 = 3;
    // adding the ring size avoids going below zero. Only the entry changes, so the active kind and
    // the count of 20 stay.
    c.ring[(c.write_index + kIncidentRing - 1) % kIncidentRing].kind = static_cast<IncidentKind>(9);
    const std::string j = write_incident_json(c);
    EXPECT_TRUE(balanced(j)) << j;
    EXPECT_LE(j.size(), kNetTelemetryJsonMaxBytes);
    EXPECT_NE(j.find("\"active\":\"ServerTickStall\""), std::string::npos) << j;
    EXPECT_NE(j.find("\"ServerTickStall\":20"), std::string::npos) << j;
    EXPECT_NE(j.find("\"incidents\":[{\"kind\":\"Unknown\",\"time_s\":19,\"tick\":119,"), std::string::npos) << j;
    EXPECT_NE(j.find("\"tick\":104,"), std::string::npos) << j;   // the oldest kept
    EXPECT_EQ(j.find("\"tick\":103,"), std::string::npos) << j;   // overwritten
    size_t n = 0;
    // The leading quote in the pattern keeps "active_kind" from being counted.
    for (size_t p = j.find("\"kind\":"); p != std::string::npos; p = j.find("\"kind\":", p + 1)) ++n;
    EXPECT_EQ(n, 16u);
}

}  // namespace
}  // namespace tw::telemetry
