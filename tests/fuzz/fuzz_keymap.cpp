// Fuzz target: the reader of the key bindings file. A refused file leaves
// the key map as it was; an accepted one writes out and reads back to the
// same bindings.
// fuzz-links: tw_client_input
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/input/keymap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tw::input;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Keymap k;
    std::vector<std::string> warnings;
    if (!deserialize_keymap_json(text, k, &warnings)) {
        const Keymap fresh;
        if (serialize_keymap_json(k) != serialize_keymap_json(fresh)) __builtin_trap();
        return 0;
    }
    const std::string once = serialize_keymap_json(k);
    Keymap again;
    if (!deserialize_keymap_json(once, again, nullptr)) __builtin_trap();
    if (serialize_keymap_json(again) != once) __builtin_trap();
    (void)k.find_binding_conflicts();
    InputChord c;
    if (parse_chord_token(text, c)) (void)serialize_chord_token(c);
    return 0;
}
