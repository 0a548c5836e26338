#pragma once
// Signed session tickets ("tw1") and sea-chart tickets ("tw1c"): the backend
// signs a small JSON claims object with HMAC-SHA-256 under the shared ticket
// secret, and the server checks it offline. Envelope: prefix "." base64url
// of the JSON "." base64url of the 32-byte tag over prefix "." payload-part.
// Verifiers never log and never throw; the first failing check decides the
// error text, and on refusal no field but `error` may be used.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

// The longest lifetime (exp - iat) a ticket may claim; a stolen ticket must
// not outlive a day unless the operator says so.
constexpr int64_t kTicketMaxLifetimeDefault_s = 24 * 3600;
// The ticket secret must carry at least this many bytes outside sandbox mode.
constexpr size_t kTicketSecretMinBytes = 32;
// How far an issue time may lie in the future (clock skew between the pods).
constexpr int64_t kTicketIssueSkew_s = 60;

struct VerifiedTicketClaims {
    bool ok = false;
    std::string sub;              // account subject (the warrior key)
    std::string name;             // display name
    int64_t crypt_region_id = 0;  // personal crypt region, above 10000
    uint8_t caps = 0;             // capability bits, low 4
    int64_t iat = 0;              // unix seconds
    int64_t exp = 0;
    std::string error;            // why it was refused; empty when ok
};

struct VerifiedSeaChartClaims {
    bool ok = false;
    std::string sub;
    std::string chart_id;
    uint8_t tier = 0;             // 0..3
    int32_t island_x = 0;         // -1000000..1000000
    int32_t island_y = 0;
    std::string unlock_seed;
    std::string chart_kind = "delve";  // "delve" or "raid"
    uint8_t max_players = 4;      // 1..20; a raid needs 10 or more
    std::string boss_kind;        // "", "talos", "bone_hydra", "lich_emperor"
    std::string guild_id;
    int64_t iat = 0;
    int64_t exp = 0;
    std::string error;
};

// `now_unix` of 0 or less reads the system clock. A ticket whose exp - iat
// exceeds `max_lifetime_s` is refused.
VerifiedTicketClaims verify_tw1_ticket(const std::string& ticket, const std::string& secret, int64_t now_unix,
                                       int64_t max_lifetime_s = kTicketMaxLifetimeDefault_s);
VerifiedSeaChartClaims verify_tw1c_chart_ticket(const std::string& ticket, const std::string& secret,
                                                int64_t now_unix,
                                                int64_t max_lifetime_s = kTicketMaxLifetimeDefault_s);

// The backend's side; nothing in the server calls these.
std::string sign_tw1_ticket(const std::string& sub, const std::string& name, uint64_t crypt_region_id, int64_t iat,
                            int64_t exp, const std::string& secret, uint8_t caps);
std::string sign_tw1c_chart_ticket(const std::string& sub, const std::string& chart_id, uint8_t tier,
                                   int32_t island_x, int32_t island_y, const std::string& unlock_seed, int64_t iat,
                                   int64_t exp, const std::string& secret, const std::string& chart_kind,
                                   uint8_t max_players, const std::string& boss_kind, const std::string& guild_id);

// Checks the envelope and gives the decoded claims text. The signature is
// checked before the payload is decoded, so nothing unsigned is ever parsed.
bool verify_hmac_json_envelope(std::string_view ticket, std::string_view expected_prefix, std::string_view secret,
                               std::string& payload_out, std::string& error_out);
std::string sign_hmac_json_envelope(std::string_view prefix, std::string_view json, std::string_view secret);

std::string json_escape(std::string_view text);
// 1 "agent:act", 2 "gm:teleport", 4 "gm:observe", 8 "gm:world"; 0 for any other name.
uint8_t session_cap_from_name(std::string_view name);

// A one-pass cursor over claims text; every read refuses rather than guesses.
struct JsonScanner {
    std::string_view text;
    size_t pos = 0;

    void skip_ws();
    bool at_end() const { return pos >= text.size(); }
    // True and advances past `c` when it is the next character (after white space).
    bool consume(char c);
    bool parse_string(std::string& out);
    bool parse_bool(bool& out);
    bool parse_int64(int64_t& out);
};

}  // namespace tw
