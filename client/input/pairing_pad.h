// The account pairing pad: six digits typed on the in-game keypad become the
// client's account ticket. The ticket is a secret: it is never logged.
#pragma once

#include "client/platform/vr_altar_pairing.h"

#include <cstdint>
#include <string>

namespace tw {

struct AccountPairingPad {
    static constexpr size_t kDigits = 6;
    static constexpr size_t kDigitsBeforeHyphen = 3;
    char digits[kDigits + 1] = {};
    uint64_t digit_count = 0;  // 0..6
    bool paired = false;
    std::string result_text;

    // Only "0"-"9", only while fewer than six are digit_count.
    bool append_digit(char c);
    void backspace();
    void clear();
    // The digits for display: digit_count ones, then "_" for each free slot.
    std::string formatted_slots() const;
    // With exactly six digits: ticket "tw1p." and the digits; true.
    bool submit_local_pairing(std::string& ticket);
};

}  // namespace tw
