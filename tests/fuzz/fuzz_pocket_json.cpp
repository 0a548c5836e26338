// Fuzz target: the companion mode's readers of the backend's replies: the
// pocket crypt snapshot, the chat poll and the error text of a failed
// request. A reply that is not sound yields nothing.
// fuzz-links: tw_client_windows
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/windows/pocket_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tw::PocketVeskSnapshotParsed s = tw::parse_pocket_vesk_snapshot_json(text);
    if (!s.ok && (!s.toys.empty() || !s.pets.empty() || !s.ticker.empty())) __builtin_trap();
    for (const tw::PocketVeskPetEntry& p : s.pets) {
        if (p.uid == 0) __builtin_trap();
    }
    const tw::PocketChatPollParsed c = tw::parse_pocket_chat_json(text);
    if (!c.ok && !c.lines.empty()) __builtin_trap();
    (void)tw::pocket_extract_error_msg(text, static_cast<int32_t>(size % 600), "transport");
    (void)tw::pocket_extract_error_msg(text, 0, "transport");
    return 0;
}
