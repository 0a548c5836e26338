#include "client/input/pairing_pad.h"

namespace tw {

bool AccountPairingPad::append_digit(char c) {
    if (entered >= kDigits || c < '0' || c > '9') return false;
    digits[entered++] = c;
    digits[entered] = '\0';
    return true;
}

void AccountPairingPad::backspace() {
    if (entered == 0) return;
    digits[--entered] = '\0';
}

void AccountPairingPad::clear() {
    entered = 0;
    digits[0] = '\0';
}

std::string AccountPairingPad::formatted_slots() const {
    std::string s;
    for (size_t i = 0; i < kDigits; ++i) {
        if (i == 3) s += ' ';
        s += i < entered ? digits[i] : '_';
    }
    return s;
}

bool AccountPairingPad::submit_local_pairing(std::string& ticket) {
    if (entered != kDigits) {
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
