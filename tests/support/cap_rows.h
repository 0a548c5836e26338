#pragma once
// Messages one over a cap with every record present, so that a refusal row
// fails for the cap it names and not because the message ran short.
//
// grow_list: from the bytes of a message whose list holds `cap` identical
// records and of the same message with cap - 1 of them, the bytes with cap + 1
// records (the count raised by one, one more record after it).
//
// grow_text: from the bytes of a message whose text field holds `cap` copies
// of `fill` (a byte that occurs in no other run that long), the bytes with
// cap + 1 copies and the length raised by one.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tw::testing {

inline std::vector<uint8_t> grow_list(const std::vector<uint8_t>& at_cap, const std::vector<uint8_t>& below,
                                      size_t count_bytes) {
    if (at_cap.size() <= below.size()) throw std::logic_error("grow_list: the list did not grow");
    size_t i = 0;
    while (i < below.size() && at_cap[i] == below[i]) ++i;
    if (i + count_bytes > at_cap.size()) throw std::logic_error("grow_list: no count");
    uint64_t count = 0;
    for (size_t k = 0; k < count_bytes; ++k) count |= static_cast<uint64_t>(at_cap[i + k]) << (8 * k);
    ++count;
    if (count_bytes < 8 && (count >> (8 * count_bytes)) != 0) throw std::logic_error("grow_list: count overflows");
    const size_t rec = at_cap.size() - below.size();
    const size_t first = i + count_bytes;
    std::vector<uint8_t> out(at_cap.begin(), at_cap.begin() + static_cast<std::ptrdiff_t>(first));
    for (size_t k = 0; k < count_bytes; ++k) out[i + k] = static_cast<uint8_t>(count >> (8 * k));
    out.insert(out.end(), at_cap.begin() + static_cast<std::ptrdiff_t>(first),
               at_cap.begin() + static_cast<std::ptrdiff_t>(first + rec));
    out.insert(out.end(), at_cap.begin() + static_cast<std::ptrdiff_t>(first), at_cap.end());
    return out;
}

inline std::vector<uint8_t> grow_text(const std::vector<uint8_t>& at_cap, size_t cap, uint8_t fill,
                                      size_t len_bytes = 1) {
    if (len_bytes == 1 && cap >= 255) throw std::logic_error("grow_text: cap + 1 does not fit the length byte");
    size_t found = SIZE_MAX;
    for (size_t i = 0; i + len_bytes + cap <= at_cap.size(); ++i) {
        uint64_t n = 0;
        for (size_t k = 0; k < len_bytes; ++k) n |= static_cast<uint64_t>(at_cap[i + k]) << (8 * k);
        if (n != cap) continue;
        bool run = true;
        for (size_t k = 0; k < cap && run; ++k) run = at_cap[i + len_bytes + k] == fill;
        if (!run) continue;
        if (found != SIZE_MAX) throw std::logic_error("grow_text: the text is not unique");
        found = i;
    }
    if (found == SIZE_MAX) throw std::logic_error("grow_text: text not found");
    std::vector<uint8_t> out = at_cap;
    for (size_t k = 0; k < len_bytes; ++k) out[found + k] = static_cast<uint8_t>((cap + 1) >> (8 * k));
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(found + len_bytes), fill);
    return out;
}

}  // namespace tw::testing

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace tw::testing {

constexpr uint8_t kCapFill = '~';

// One counted list or length field of a decoder: `bytes(n)` encodes a message
// whose list holds n identical records (or whose text is n kCapFill bytes);
// `count` reads how many came back.
template <class Msg>
struct CapRow {
    const char* name;
    size_t cap;
    size_t width;  // bytes of the count or length on the wire
    bool text;
    std::function<std::vector<uint8_t>(size_t)> bytes;
    std::function<size_t(const Msg&)> count;
};

inline std::string cap_text(size_t n) { return std::string(n, static_cast<char>(kCapFill)); }

// A text member of the message itself.
template <class Msg>
CapRow<Msg> text_row(const char* name, size_t cap, std::string Msg::*field,
                     std::function<std::vector<uint8_t>(const Msg&)> encode, size_t width = 1, Msg base = Msg{}) {
    return {name, cap, width, true,
            [=](size_t n) {
                Msg m = base;
                m.*field = cap_text(n);
                return encode(m);
            },
            [=](const Msg& m) { return (m.*field).size(); }};
}

// A list member of the message itself, filled with copies of `rec`.
template <class Msg, class Rec>
CapRow<Msg> list_row(const char* name, size_t cap, std::vector<Rec> Msg::*field, Rec rec,
                     std::function<std::vector<uint8_t>(const Msg&)> encode, size_t width = 1, Msg base = Msg{}) {
    return {name, cap, width, false,
            [=](size_t n) {
                Msg m = base;
                m.*field = std::vector<Rec>(n, rec);
                return encode(m);
            },
            [=](const Msg& m) { return (m.*field).size(); }};
}

// Exactly cap decodes whole; cap + 1 complete records is refused.
template <class Msg, class Decode>
void expect_cap_rows(const std::vector<CapRow<Msg>>& rows, Decode decode) {
    for (const CapRow<Msg>& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<uint8_t> at = row.bytes(row.cap);
        Msg out{};
        ASSERT_TRUE(decode(at.data(), at.size(), out));
        EXPECT_EQ(row.count(out), row.cap);
        const std::vector<uint8_t> over = row.text ? grow_text(at, row.cap, kCapFill, row.width)
                                                   : grow_list(at, row.bytes(row.cap - 1), row.width);
        ASSERT_GT(over.size(), at.size());
        Msg refused{};
        EXPECT_FALSE(decode(over.data(), over.size(), refused));
    }
}

}  // namespace tw::testing
