/*
 * Checks the signing and reading of the two ticket types, tw1 for sessions and tw1c for charts,
 * and the small JSON scanner and escaper they rest on. The helpers write claims as raw JSON text
 * and sign it with the shared test secret, so a broken payload still carries a valid signature and
 * reaches the claim reader. Tables then pair each ticket with the exact error text expected, where
 * an empty text means acceptance. The last test feeds altered payloads and altered envelopes to
 * the same verifiers.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "server/hub/sessions/session_tickets.h"
#include "shared/protocol/session_messages.h"
#include "shared/base/sha256.h"
#include "support/fuzz.h"

namespace tw {
namespace {

// The verifiers take the current time as an argument, so a fixed value makes the limits exact to
// the second. It must not be 0, which makes them read the system clock.
constexpr int64_t kNow = 1700000000;
const std::string kSecret = "0123456789abcdef0123456789abcdef";

// extra goes in just before the closing brace, so it must start with a comma. A key repeated there
// replaces the earlier value, except caps, which is refused when repeated. crypt and reg are
// inserted as raw JSON without quotes.
std::string session_json(const std::string& extra = "", int64_t iat = kNow - 10, int64_t exp = kNow + 3600,
                         const std::string& crypt = "20001", const std::string& reg = "true") {
    return "{\"sub\":\"w-1\",\"name\":\"Bones\",\"reg\":" + reg + ",\"cryptRegionId\":" + crypt +
           ",\"iat\":" + std::to_string(iat) + ",\"exp\":" + std::to_string(exp) + extra + "}";
}

// Signs the text as it stands without checking that it is JSON, which is how the tables get past
// the signature check with broken payloads.
std::string signed_session(const std::string& json) { return sign_hmac_json_envelope("tw1", json, kSecret); }

VerifiedTicketClaims verify(const std::string& ticket) { return verify_tw1_ticket(ticket, kSecret, kNow); }

// Replaces the envelope's signature part.
std::string with_signature(const std::string& ticket, const std::string& sig_part) {
    // The + 1 keeps the dot. In a ticket without one, npos + 1 wraps to 0 and only sig_part would
    // be left.
    return ticket.substr(0, ticket.rfind('.') + 1) + sig_part;
}

TEST(SessionTicket, SignedTicketReadsBackEveryClaim) {
    // The quotes in sub and the line break in name must be escaped by the signer and restored by
    // the reader. The capability bits 0x1D are cut to the low four, 0x0D.
    const std::string t = sign_tw1_ticket("w-\"7\"", "Bo\nnes", 20001, kNow - 5, kNow + 60, kSecret, 0x1D);
    const VerifiedTicketClaims c = verify(t);
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_EQ(c.sub, "w-\"7\"");
    EXPECT_EQ(c.name, "Bo\nnes");
    EXPECT_EQ(c.crypt_region_id, 20001);
    EXPECT_EQ(c.caps, 0x0D) << "only the four known bits are signed";
    EXPECT_EQ(c.iat, kNow - 5);
    EXPECT_EQ(c.exp, kNow + 60);
    EXPECT_TRUE(c.error.empty());
    // Without capabilities the claim is left out altogether.
    std::string payload, err;
    // Reading the raw payload fixes the exact text and order of the claims, which the parsed
    // struct could not show. Bit 0x10 is outside the known four, so it is masked to 0 and no caps
    // claim is written.
    ASSERT_TRUE(verify_hmac_json_envelope(sign_tw1_ticket("w", "n", 20001, kNow, kNow + 9, kSecret, 0x10), "tw1",
                                          kSecret, payload, err));
    EXPECT_EQ(payload, "{\"sub\":\"w\",\"name\":\"n\",\"reg\":true,\"cryptRegionId\":20001,\"iat\":" +
                           std::to_string(kNow) + ",\"exp\":" + std::to_string(kNow + 9) + "}");
}

TEST(SessionTicket, RefusalsAndAcceptancesAsATable) {
    const std::string good = signed_session(session_json());
    // The prefix "tw1." takes 4 characters, so the payload starts at index 4 and its length is the
    // last dot's index less 4.
    const std::string payload_part = good.substr(4, good.rfind('.') - 4);
    const std::string sig_part = good.substr(good.rfind('.') + 1);
    std::string sig_raw;
    // The raw 32 bytes are needed to build signatures one byte too short and one byte too long
    // that are still valid base64url.
    ASSERT_TRUE(base64url_decode(sig_part, sig_raw));
    // The last signature character carries 4 unused bits; flipping one keeps the alphabet but breaks canonicity.
    std::string sig_noncanon = sig_part;
    // 'A' ^ 1 would be '@', which is outside the alphabet, so that case takes 'B' instead. The
    // other possible endings stay inside it, as 'E' becomes 'D' and 'w' becomes 'v'.
    sig_noncanon.back() = sig_noncanon.back() == 'A' ? 'B' : static_cast<char>(sig_noncanon.back() ^ 1);
    std::string tampered_payload = good;
    // Index 6 is the third payload character. Choosing between 'x' and 'y' makes sure that it
    // really changes, while the signature stays the one for the old text.
    tampered_payload[6] = tampered_payload[6] == 'x' ? 'y' : 'x';
    // The '=' makes this payload part undecodable. The closing dot is there so that a signature
    // can be appended directly.
    const std::string undecodable = "tw1.Zg=.";
    // The signature covers the prefix, the dot and the encoded payload, but not the second dot.
    // Signed this way, the ticket fails at decoding; with another ticket's signature it fails at
    // the signature, which shows that the signature is checked first.
    const std::string undecodable_signed =
        undecodable + base64url_encode(hmac_sha256(kSecret, "tw1.Zg=").data(), 32);
    // The array is left open on purpose: the cases add the "]" themselves. Each further entry
    // takes 11 characters with its comma, so cutting 11 from the end leaves eight. All entries are
    // the same capability, so the limit counts entries and not distinct names.
    std::string nine_caps = ",\"caps\":[";
    for (int i = 0; i < 9; ++i) nine_caps += std::string(i ? "," : "") + "\"gm:world\"";

    struct Case { const char* name; std::string ticket; std::string secret; const char* error; };
    // The error texts also fix the order of the checks. The case "empty name" has a lifetime far
    // above a day yet reports the missing claim, so required claims are checked before the time
    // window. Changing that order changes the texts expected here.
    for (const Case& c : {
             // The limits are tested on both sides. An issue time up to 60 s ahead is accepted and
             // 61 s is not; exp must lie after both now and iat; a lifetime of 86400 s passes and
             // 86401 s does not; a crypt id of 10000 is refused and 10001 accepted.
             Case{"valid", good, kSecret, ""},
             Case{"empty ticket", "", kSecret, "Missing secret or ticket"},
             Case{"empty secret", good, "", "Missing secret or ticket"},
             Case{"no dots", "tw1abc", kSecret, "Malformed ticket"},
             Case{"one dot", "tw1." + payload_part, kSecret, "Malformed ticket"},
             Case{"three dots", good + ".x", kSecret, "Malformed ticket"},
             Case{"chart prefix", "tw1c." + payload_part + "." + sig_part, kSecret, "Unsupported ticket prefix"},
             Case{"empty signature part", "tw1." + payload_part + ".", kSecret, "Malformed signature encoding"},
             Case{"padded signature", good + "=", kSecret, "Malformed signature encoding"},
             Case{"non-canonical signature", with_signature(good, sig_noncanon), kSecret,
                  "Malformed signature encoding"},
             Case{"31-byte signature", with_signature(good, base64url_encode(sig_raw.substr(0, 31))), kSecret,
                  "Malformed signature encoding"},
             Case{"33-byte signature", with_signature(good, base64url_encode(sig_raw + "x")), kSecret,
                  "Malformed signature encoding"},
             Case{"wrong secret", good, kSecret + "!", "Invalid ticket signature"},
             Case{"payload changed after signing", tampered_payload, kSecret, "Invalid ticket signature"},
             Case{"unsigned undecodable payload", undecodable + sig_part, kSecret, "Invalid ticket signature"},
             Case{"signed undecodable payload", undecodable_signed, kSecret, "Malformed payload encoding"},
             Case{"not an object", signed_session("[1]"), kSecret, "Payload must be JSON object"},
             Case{"empty object", signed_session(" { } "), kSecret, "Empty payload claims"},
             Case{"bad key", signed_session("{sub:1}"), kSecret, "Malformed claim key"},
             Case{"missing colon", signed_session("{\"sub\" \"w\"}"), kSecret, "Missing colon in JSON"},
             Case{"bad separator", signed_session("{\"sub\":\"w\";\"name\":\"n\"}"), kSecret,
                  "Malformed JSON object separator"},
             Case{"trailing content", signed_session(session_json() + " x"), kSecret, "Trailing JSON content"},
             Case{"trailing white space", signed_session(session_json() + " \n"), kSecret, ""},
             Case{"unknown claim", signed_session(session_json(",\"role\":\"admin\"")), kSecret, "Unexpected claim"},
             Case{"sub not a string", signed_session("{\"sub\":1}"), kSecret, "Invalid sub"},
             Case{"reg as text", signed_session("{\"reg\":\"true\"}"), kSecret, "Invalid reg"},
             Case{"iat with fraction", signed_session(session_json(",\"iat\":1.0")), kSecret, "Invalid iat"},
             Case{"exp with exponent", signed_session(session_json(",\"exp\":1e3")), kSecret, "Invalid exp"},
             Case{"crypt id too long", signed_session(session_json("", kNow - 10, kNow + 3600, "99999999999999999")),
                  kSecret, "Invalid cryptRegionId"},
             Case{"crypt id 10000", signed_session(session_json("", kNow - 10, kNow + 3600, "10000")), kSecret,
                  "Missing or invalid required claims"},
             Case{"crypt id 10001", signed_session(session_json("", kNow - 10, kNow + 3600, "10001")), kSecret, ""},
             Case{"reg false", signed_session(session_json("", kNow - 10, kNow + 3600, "20001", "false")), kSecret,
                  "Missing or invalid required claims"},
             Case{"empty name", signed_session("{\"sub\":\"w\",\"name\":\"\",\"reg\":true,\"cryptRegionId\":20001,"
                                               "\"iat\":1,\"exp\":99999999999}"),
                  kSecret, "Missing or invalid required claims"},
             Case{"no exp", signed_session("{\"sub\":\"w\",\"name\":\"n\",\"reg\":true,\"cryptRegionId\":20001,"
                                           "\"iat\":1}"),
                  kSecret, "Missing or invalid required claims"},
             Case{"issued 60 s ahead", signed_session(session_json("", kNow + 60, kNow + 3600)), kSecret, ""},
             Case{"issued 61 s ahead", signed_session(session_json("", kNow + 61, kNow + 3600)), kSecret,
                  "Ticket issued in the future"},
             Case{"exp equal to now", signed_session(session_json("", kNow - 10, kNow)), kSecret, "Ticket expired"},
             Case{"exp equal to iat", signed_session(session_json("", kNow + 30, kNow + 30)), kSecret,
                  "Ticket expired"},
             Case{"lifetime of exactly a day", signed_session(session_json("", kNow - 10, kNow - 10 + 86400)),
                  kSecret, ""},
             Case{"lifetime past a day", signed_session(session_json("", kNow - 10, kNow - 10 + 86401)), kSecret,
                  "Ticket lifetime too long"},
             Case{"eight caps", signed_session(session_json(nine_caps.substr(0, nine_caps.size() - 11) + "]")),
                  kSecret, ""},
             Case{"nine caps", signed_session(session_json(nine_caps + "]")), kSecret, "Too many caps"},
             Case{"unknown cap", signed_session(session_json(",\"caps\":[\"gm:god\"]")), kSecret,
                  "Unknown or invalid session capability"},
             Case{"cap not a string", signed_session(session_json(",\"caps\":[8]")), kSecret,
                  "Unknown or invalid session capability"},
             Case{"caps not an array", signed_session(session_json(",\"caps\":\"gm:world\"")), kSecret,
                  "Invalid caps array"},
             Case{"caps unterminated", signed_session(session_json(",\"caps\":[\"gm:world\"")), kSecret,
                  "Malformed caps array"},
             Case{"duplicate caps", signed_session(session_json(",\"caps\":[],\"caps\":[]")), kSecret,
                  "Duplicate caps claim"},
         }) {
        const VerifiedTicketClaims r = verify_tw1_ticket(c.ticket, c.secret, kNow);
        // ok and an empty error must go together: a refusal without a text, or an acceptance with
        // one, fails here.
        EXPECT_EQ(r.ok, std::string(c.error).empty()) << c.name << ": " << r.error;
        EXPECT_EQ(r.error, c.error) << c.name;
        if (!r.ok) {
            // Some cases fail only after sub and name have been read, such as an expired ticket,
            // so the verifier must hand back blank claims instead of what it had parsed so far.
            EXPECT_TRUE(r.sub.empty() && r.name.empty() && r.caps == 0) << c.name << ": nothing half-filled";
        }
    }
}

TEST(SessionTicket, CapsAndRepeatedClaims) {
    // An empty list is valid and grants nothing, just like a ticket without the claim.
    const VerifiedTicketClaims none = verify(signed_session(session_json(",\"caps\":[ ]")));
    ASSERT_TRUE(none.ok) << none.error;
    EXPECT_EQ(none.caps, 0);
    const VerifiedTicketClaims two = verify(signed_session(session_json(",\"caps\":[\"gm:world\" , \"agent:act\"]")));
    ASSERT_TRUE(two.ok) << two.error;
    // agent:act is 1 and gm:world is 8, which together make 9.
    EXPECT_EQ(two.caps, 9);
    // The helper already wrote sub as "w-1", so this payload holds the key twice.
    const VerifiedTicketClaims last = verify(signed_session(session_json(",\"sub\":\"w-2\"")));
    ASSERT_TRUE(last.ok) << last.error;
    EXPECT_EQ(last.sub, "w-2") << "a repeated key keeps its last value";
    EXPECT_EQ(session_cap_from_name("gm:observe"), 4);
    // Names are matched with their case, and 0 means that the name is unknown.
    EXPECT_EQ(session_cap_from_name("GM:observe"), 0);
    EXPECT_EQ(format_session_caps_json(0), "[]");
    // Names come out from the lowest bit to the highest: 1, 2, 4, 8. The value 0x0A is 2 + 8,
    // hence teleport and world.
    EXPECT_EQ(format_session_caps_json(0x0F), "[\"agent:act\",\"gm:teleport\",\"gm:observe\",\"gm:world\"]");
    EXPECT_EQ(format_session_caps_json(0x0A), "[\"gm:teleport\",\"gm:world\"]");
}

TEST(SessionTicket, ReadsTheSystemClockWhenNowIsZero) {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // The real time is used here, with 60 s left before expiry, so a slow run does not make the
    // ticket expire between signing and reading.
    EXPECT_TRUE(verify_tw1_ticket(sign_tw1_ticket("w", "n", 20001, now - 5, now + 60, kSecret, 0), kSecret, 0).ok);
    // The window around kNow lies in the past for the system clock. Had the 0 been taken as the
    // time itself, the error would have been about a ticket issued in the future.
    EXPECT_EQ(verify_tw1_ticket(sign_tw1_ticket("w", "n", 20001, kNow - 5, kNow + 60, kSecret, 0), kSecret, 0).error,
              "Ticket expired");
}

TEST(SessionTicket, SessionTicketIsNotAChartTicketAndBackAgain) {
    const std::string session = sign_tw1_ticket("w", "n", 20001, kNow, kNow + 60, kSecret, 0);
    // Both types are signed with the same secret here, so the prefix is what keeps one from being
    // taken for the other.
    EXPECT_EQ(verify_tw1c_chart_ticket(session, kSecret, kNow).error, "Unsupported ticket prefix");
    const std::string chart =
        sign_tw1c_chart_ticket("w", "c-1", 1, 2, 3, "99", kNow, kNow + 60, kSecret, "delve", 4, "", "");
    EXPECT_EQ(verify(chart).error, "Unsupported ticket prefix");
}

// The coordinates sit at -1000000 and 1000000, so each accepted case also shows that both limits
// are inclusive. chart_id is raw JSON and brings its own quotes, which lets a case pass a bare
// number. As with sessions, a key repeated in extra wins: adding tier 4 replaces the 2.
std::string chart_json(const std::string& extra, const std::string& chart_id = "\"c-1\"") {
    return "{\"sub\":\"w-1\",\"chartId\":" + chart_id + ",\"tier\":2,\"islandX\":-1000000,\"islandY\":1000000,"
           "\"unlockSeed\":\"123\",\"iat\":" + std::to_string(kNow - 10) + ",\"exp\":" + std::to_string(kNow + 600) +
           extra + "}";
}

std::string signed_chart(const std::string& json) { return sign_hmac_json_envelope("tw1c", json, kSecret); }

TEST(ChartTicket, SignedRaidAndDelveReadBack) {
    // The signer adjusts what it is given instead of refusing it: tier 7 becomes 7 & 3 = 3, and a
    // raid for 3 players is raised to 10.
    const VerifiedSeaChartClaims raid = verify_tw1c_chart_ticket(
        sign_tw1c_chart_ticket("w", "c-9", 7, -5, 6, "s33d", kNow, kNow + 60, kSecret, "raid", 3, "talos", "g-1"),
        kSecret, kNow);
    ASSERT_TRUE(raid.ok) << raid.error;
    EXPECT_EQ(raid.chart_id, "c-9");
    EXPECT_EQ(raid.tier, 3) << "tier & 3";
    EXPECT_EQ(raid.island_x, -5);
    EXPECT_EQ(raid.island_y, 6);
    EXPECT_EQ(raid.unlock_seed, "s33d");
    EXPECT_EQ(raid.chart_kind, "raid");
    EXPECT_EQ(raid.max_players, 10) << "the signer lifts a raid to 10";
    EXPECT_EQ(raid.boss_kind, "talos");
    EXPECT_EQ(raid.guild_id, "g-1");
    // A kind other than raid is signed as a delve, with the party set to 4 and the boss and guild
    // dropped, so their absence here comes from the signer.
    const VerifiedSeaChartClaims delve = verify_tw1c_chart_ticket(
        sign_tw1c_chart_ticket("w", "c-9", 1, 0, 0, "1", kNow, kNow + 60, kSecret, "other", 15, "talos", "g"),
        kSecret, kNow);
    ASSERT_TRUE(delve.ok) << delve.error;
    EXPECT_EQ(delve.chart_kind, "delve");
    EXPECT_EQ(delve.max_players, 4);
    EXPECT_TRUE(delve.boss_kind.empty() && delve.guild_id.empty());
}

TEST(ChartTicket, RefusalsAndDefaultsAsATable) {
    // max_players is compared only for accepted tickets; the 0 in refused cases is a filler.
    struct Case { const char* name; std::string json; const char* error; int max_players; };
    for (const Case& c : {
             // Unlike the signer, the reader refuses a party size out of range instead of
             // adjusting it: a raid with 9 fails. A missing size gives 20 for a raid and 4 for a
             // delve, while a delve that claims 1 keeps 1. The case without a chart id also has a
             // lifetime above a day, yet the missing claim is reported first.
             Case{"delve default", chart_json(""), "", 4},
             Case{"raid without maxPlayers", chart_json(",\"chartKind\":\"raid\""), "", 20},
             Case{"raid with 10", chart_json(",\"chartKind\":\"raid\",\"maxPlayers\":10"), "", 10},
             Case{"raid with 9", chart_json(",\"chartKind\":\"raid\",\"maxPlayers\":9"), "Invalid maxPlayers claim", 0},
             Case{"delve with 21", chart_json(",\"maxPlayers\":21"), "Invalid maxPlayers claim", 0},
             Case{"delve with 0", chart_json(",\"maxPlayers\":0"), "Invalid maxPlayers claim", 0},
             Case{"delve with 1", chart_json(",\"maxPlayers\":1"), "", 1},
             Case{"no chart id", "{\"sub\":\"w\",\"tier\":1,\"islandX\":0,\"islandY\":0,\"unlockSeed\":\"1\","
                                 "\"iat\":1,\"exp\":99999999999}",
                  "Missing or invalid chart claims", 0},
             Case{"empty chart id", chart_json("", "\"\""), "Missing or invalid chart claims", 0},
             Case{"chart id a number", chart_json("", "7"), "Invalid chartId", 0},
             Case{"tier 4", chart_json(",\"tier\":4"), "Missing or invalid chart claims", 0},
             Case{"islandX past the limit", chart_json(",\"islandX\":1000001"), "Missing or invalid chart claims", 0},
             Case{"islandY fraction", chart_json(",\"islandY\":1.5"), "Invalid islandY", 0},
             Case{"other kind", chart_json(",\"chartKind\":\"siege\""), "Invalid chartKind claim", 0},
             Case{"unknown boss", chart_json(",\"bossKind\":\"kraken\""), "Invalid bossKind claim", 0},
             Case{"empty guild", chart_json(",\"guildId\":\"\""), "Invalid guildId claim", 0},
             Case{"unknown claim", chart_json(",\"role\":1"), "Unexpected chart claim", 0},
             Case{"empty object", "{}", "Empty chart ticket claims", 0},
             Case{"bad key", "{1:2}", "Malformed chart claim key", 0},
             Case{"bad separator", "{\"sub\":\"w\" \"tier\":1}", "Malformed chart JSON object separator", 0},
             Case{"trailing", chart_json("") + "}", "Trailing chart JSON content", 0},
             Case{"issued 61 s ahead", chart_json(",\"iat\":" + std::to_string(kNow + 61)),
                  "Chart ticket issued in the future", 0},
             Case{"expired", chart_json(",\"exp\":" + std::to_string(kNow)), "Chart ticket expired", 0},
             Case{"lifetime past a day", chart_json(",\"exp\":" + std::to_string(kNow - 10 + 86401)),
                  "Chart ticket lifetime too long", 0},
         }) {
        const VerifiedSeaChartClaims r = verify_tw1c_chart_ticket(signed_chart(c.json), kSecret, kNow);
        EXPECT_EQ(r.ok, std::string(c.error).empty()) << c.name << ": " << r.error;
        EXPECT_EQ(r.error, c.error) << c.name;
        if (r.ok) {
            EXPECT_EQ(r.max_players, c.max_players) << c.name;
        }
        if (!r.ok) {
            EXPECT_TRUE(r.chart_id.empty() && r.sub.empty()) << c.name << ": nothing half-filled";
        }
    }
    // The payload is the accepted default, so the different secret is the only possible reason for
    // refusal.
    EXPECT_EQ(verify_tw1c_chart_ticket(signed_chart(chart_json("")), "another secret", kNow).error,
              "Invalid ticket signature");
}

TEST(TicketJson, StringEscapesAndIntegers) {
    struct StrCase { const char* text; bool ok; std::string want; };
    for (const StrCase& c : {
             StrCase{R"("a\"b\\c\/d")", true, "a\"b\\c/d"},
             StrCase{R"("\b\f\n\r\t")", true, "\b\f\n\r\t"},
             StrCase{R"("\u00e9\u20AC\u0041")", true, "\xc3\xa9\xe2\x82\xac" "A"},
             StrCase{R"("\ud83d")", true, "\xed\xa0\xbd"},
             StrCase{"\"\xc3\xa9\"", true, "\xc3\xa9"},
             StrCase{R"("\x41")", false, ""},
             StrCase{R"("\u12")", false, ""},
             StrCase{R"("\u12g4")", false, ""},
             StrCase{"\"a\tb\"", false, ""},
             StrCase{R"("open)", false, ""},
             StrCase{R"("\)", false, ""},
             StrCase{"'single'", false, ""},
         }) {
        JsonScanner sc{c.text, 0};
        std::string out = "untouched";
        EXPECT_EQ(sc.parse_string(out), c.ok) << c.text;
        // A failed parse must leave the caller's string untouched, even when some characters were
        // read before the error.
        EXPECT_EQ(out, c.ok ? c.want : "untouched") << c.text;
    }
    struct IntCase { const char* text; bool ok; int64_t want; };
    // Leading spaces and zeros are accepted, a plus sign is not. 9007199254740999 is odd and above
    // 2^53, so a double could not hold it and reading it back exactly rules out a detour through
    // floating point. One digit more is refused. A fraction or exponent is refused even where the
    // value is whole, as in 1.0 and 1e3.
    for (const IntCase& c : {
             IntCase{" 0", true, 0}, IntCase{"-12", true, -12}, IntCase{"007", true, 7},
             IntCase{"9007199254740999", true, 9007199254740999}, IntCase{"90071992547409990", false, 0},
             IntCase{"+1", false, 0}, IntCase{"-", false, 0}, IntCase{"1.0", false, 0}, IntCase{"1e3", false, 0},
             IntCase{"2E1", false, 0}, IntCase{"", false, 0},
         }) {
        JsonScanner sc{c.text, 0};
        int64_t v = 0;
        EXPECT_EQ(sc.parse_int64(v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.want) << c.text;
        }
    }
    bool b = false;
    JsonScanner t{" true,", 0};
    // b starts as false, so this also checks that the value was stored. The comma after the word
    // is left for the caller and does not spoil the match.
    EXPECT_TRUE(t.parse_bool(b) && b);
    JsonScanner f{"fals", 0};
    EXPECT_FALSE(f.parse_bool(b));
    EXPECT_EQ(json_escape("\b\t\n\f\r\"\\\x01\x1f/\xc3\xa9"), "\\b\\t\\n\\f\\r\\\"\\\\\\u0001\\u001f/\xc3\xa9");
}

// Signed payloads of random and cut claims text reach the reader itself.
TEST(TicketJson, RandomAndTruncatedClaimsNeverMisbehave) {
    // The seeds are a full session, a full chart and a short text with escapes, so altered inputs
    // start close to what each reader accepts.
    const std::vector<std::string> texts = {
        session_json(",\"caps\":[\"agent:act\",\"gm:world\"]"),
        chart_json(",\"chartKind\":\"raid\",\"maxPlayers\":12,\"bossKind\":\"talos\",\"guildId\":\"g\""),
        "{\"sub\":\"\\u00e9\\n\",\"name\":\"x\"}",
    };
    std::vector<std::vector<uint8_t>> seeds;
    for (const std::string& t : texts) seeds.emplace_back(t.begin(), t.end());
    testing::fuzz_decoder(seeds, [](const uint8_t* p, size_t n) {
        const std::string json(reinterpret_cast<const char*>(p), n);
        // Signing after the alteration is what matters: otherwise nearly every input would stop at
        // the signature and the JSON reader would hardly be reached. The same text goes to both
        // verifiers, so each also meets the other's claims.
        const VerifiedTicketClaims s = verify_tw1_ticket(sign_hmac_json_envelope("tw1", json, kSecret), kSecret, kNow);
        // The outcome itself is left open, because an altered text may still be valid. What must
        // hold is that a refusal gives its reason.
        EXPECT_TRUE(s.ok || !s.error.empty());
        const VerifiedSeaChartClaims c =
            verify_tw1c_chart_ticket(sign_hmac_json_envelope("tw1c", json, kSecret), kSecret, kNow);
        EXPECT_TRUE(c.ok || !c.error.empty());
    });
    // Random envelopes: refused, never a crash.
    std::vector<std::vector<uint8_t>> tickets;
    // Here the finished ticket is altered and not signed again, so the splitting, prefix and
    // signature steps are the ones under test.
    const std::string t = signed_session(session_json());
    tickets.emplace_back(t.begin(), t.end());
    testing::fuzz_decoder(tickets, [](const uint8_t* p, size_t n) {
        const VerifiedTicketClaims s = verify(std::string(reinterpret_cast<const char*>(p), n));
        EXPECT_TRUE(s.ok || !s.error.empty());
    });
}

}  // namespace
}  // namespace tw
