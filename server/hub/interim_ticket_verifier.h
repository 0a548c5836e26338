#pragma once
// The session-ticket verifier as the hub calls it. Interim: it verifies no
// signature and therefore accepts no ticket, so every player stays a guest
// until the signed-ticket verifier replaces it; tests install a verifier.
#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

struct VerifiedTicketClaims {
    bool valid = false;
    std::string sub;              // the warrior key
    std::string name;
    int64_t crypt_region_id = 0;  // "cryptRegionId"
    uint32_t caps = 0;            // capability bits
};

// Checks the ticket against the secret at `now` (0 = the current time).
VerifiedTicketClaims verify_tw1_ticket(std::string_view ticket, std::string_view secret, int64_t now);

// Test hook: when set, verify_tw1_ticket answers with it.
using TicketVerifierForTest = VerifiedTicketClaims (*)(std::string_view ticket, std::string_view secret);
void set_ticket_verifier_for_test(TicketVerifierForTest fn);

}  // namespace tw
