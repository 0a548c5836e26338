// libFuzzer target: the signed ticket readers. Each input is read twice: as a
// whole ticket (the envelope: prefix, base64url parts, tag), and as the claims
// text of a correctly signed session and chart ticket, so that the claims
// reader behind the signature check is reached too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/hub/sessions/session_tickets.h"

namespace {

constexpr const char* kSecret = "fuzz-secret-0123456789abcdef-0123456789";
constexpr int64_t kNow = 1'800'000'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in(reinterpret_cast<const char*>(data), size);
    (void)tw::verify_tw1_ticket(in, kSecret, kNow);
    (void)tw::verify_tw1c_chart_ticket(in, kSecret, kNow);
    const tw::VerifiedTicketClaims t = tw::verify_tw1_ticket(tw::sign_hmac_json_envelope("tw1", in, kSecret), kSecret, kNow);
    // An accepted ticket holds only what its record allows.
    if (t.ok && (t.caps > 15 || !t.error.empty())) __builtin_trap();
    const tw::VerifiedSeaChartClaims c =
        tw::verify_tw1c_chart_ticket(tw::sign_hmac_json_envelope("tw1c", in, kSecret), kSecret, kNow);
    if (c.ok && (c.tier > 3 || c.max_players < 1 || c.max_players > 20)) __builtin_trap();
    return 0;
}
