// Interim session-ticket verifier (see the header).
#include "server/hub/interim_ticket_verifier.h"

namespace tw {

namespace {
// One pointer for the whole process, held without a lock, so set it before other threads verify
// tickets. Setting null brings back the built-in refusal.
TicketVerifierForTest g_verifier_for_test = nullptr;
}  // namespace

VerifiedTicketClaims verify_tw1_ticket(std::string_view ticket, std::string_view secret, int64_t) {
    if (g_verifier_for_test != nullptr) return g_verifier_for_test(ticket, secret);
    return VerifiedTicketClaims{};
}

void set_ticket_verifier_for_test(TicketVerifierForTest fn) { g_verifier_for_test = fn; }

}  // namespace tw
