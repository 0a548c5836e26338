/*
 * Edits a zero-terminated buffer of up to six digits and builds the account ticket from a full
 * one; digit_count is both the next free index and the place of the terminator, so each edit must
 * move the two together.
 */
#include "client/input/pairing_pad.h"

namespace tw {

bool AccountPairingPad::append_digit(char c) {
    if (digit_count >= kDigits || c < '0' || c > '9') return false;
    digits[digit_count++] = c;
    digits[digit_count] = '\0';
    return true;
}

void AccountPairingPad::backspace() {
    if (digit_count == 0) return;
    digits[--digit_count] = '\0';
}

void AccountPairingPad::clear() {
    digit_count = 0;
    digits[0] = '\0';
}

std::string AccountPairingPad::formatted_slots() const {
    // "1 2 3 - 4 _ _": six slots, a hyphen after the third, single spaces.
    std::string s;
    for (size_t i = 0; i < kDigits; ++i) {
        if (i > 0) s += ' ';
        if (i == kDigitsBeforeHyphen) s += "- ";
        s += i < digit_count ? digits[i] : '_';
    }
    return s;
}

// A short entry changes only result_text, leaving `ticket` and `paired` as they were. Digits
// 123456 give "tw1p.123456" and show as 123-456; the pad keeps its digits afterwards.
bool AccountPairingPad::submit_local_pairing(std::string& ticket) {
    if (digit_count != kDigits) {
        result_text = "Need all 6 digits (0-9) to link account";
        return false;
    }
    const std::string code(digits, kDigits);
    ticket = "tw1p." + code;
    paired = true;
    result_text = "Paired soul code " + code.substr(0, 3) + "-" + code.substr(3) + " (Raw ENet UDP)";
    return true;
}

}  // namespace tw
