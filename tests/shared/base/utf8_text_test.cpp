/*
 * Checks the UTF-8 helpers from the single sequence up to whole-string repair. The sequence reader
 * is pinned down first, because validity, cutting and scrubbing are all about the character
 * boundaries it defines. The tables run through one loop per test, and the row's name or input is
 * printed on failure. The scrub test closes the circle by running the validity check on its own
 * output.
 */
#include "shared/base/utf8_text.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace tw {
namespace {

// Every rule of the encoding, one row each: the length read at the start of
// the text (0 = not a well-formed sequence) and the code point it carries.
TEST(Utf8Text, SequenceRules) {
    // The input is a std::string because the NUL row needs an explicit length; built from a plain
    // literal it would end at the zero byte and be empty.
    struct Case { const char* name; std::string in; size_t len; uint32_t cp; };
    for (const Case& c : std::initializer_list<Case>{
             {"ascii", "A", 1, 0x41},
             {"NUL is a character", std::string(1, '\0'), 1, 0},
             {"two bytes", "\xC3\xA9", 2, 0xE9},
             {"smallest two-byte", "\xC2\x80", 2, 0x80},
             {"three bytes", "\xE2\x80\x94", 3, 0x2014},
             {"four bytes", "\xF0\x9F\x92\x80", 4, 0x1F480},
             {"last code point", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
             {"stray continuation", "\x80", 0, 0},
             {"overlong C0", "\xC0\xAF", 0, 0},
             {"overlong C1", "\xC1\xBF", 0, 0},
             {"overlong three-byte", "\xE0\x80\xAF", 0, 0},
             {"overlong four-byte", "\xF0\x8F\xBF\xBF", 0, 0},
             {"surrogate low edge", "\xED\xA0\x80", 0, 0},
             {"surrogate high edge", "\xED\xBF\xBF", 0, 0},
             {"just below surrogates", "\xED\x9F\xBF", 3, 0xD7FF},
             {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
             {"lead F5", "\xF5\x80\x80\x80", 0, 0},
             {"lead FF", "\xFF", 0, 0},
             {"cut short", "\xE2\x80", 0, 0},
             {"continuation missing", "\xE2\x41\x94", 0, 0},
             {"empty", "", 0, 0},
         }) {
        uint32_t cp = 0;
        EXPECT_EQ(utf8_sequence_length(c.in, cp), c.len) << c.name;
        // The code point is compared only for well-formed rows, so what cp holds after a length of
        // 0 is left open.
        if (c.len > 0) {
            EXPECT_EQ(cp, c.cp) << c.name;
        }
    }
    // Whole-text validity: empty text passes, and one lead byte without its continuation at the
    // very end is enough to fail.
    EXPECT_TRUE(utf8_valid("plain \xC3\xA9t\xC3\xA9 \xF0\x9F\x92\x80"));
    EXPECT_TRUE(utf8_valid(""));
    EXPECT_FALSE(utf8_valid("ok then \xC3"));
    EXPECT_FALSE(utf8_valid("\xED\xA0\x80"));
}

TEST(Utf8Text, BidiControlsAreTheEmbeddingsOverridesAndIsolates) {
    // The sweep takes in the neighbours of both ranges, 0x2029, 0x202F, 0x2065 and 0x206A, so a
    // bound that is off by one shows up.
    for (uint32_t cp = 0x2000; cp <= 0x2070; ++cp) {
        const bool want = (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
        EXPECT_EQ(is_bidi_control(cp), want) << std::hex << cp;
    }
    EXPECT_FALSE(is_bidi_control(0x200F)) << "a mark turns nothing around";
}

// A cut moves back to the start of the character it would split.
TEST(Utf8Text, CutsOnlyAtCharacterBoundaries) {
    struct Case { std::string in; size_t max; std::string want; };
    // In the dash rows the character fills bytes 1 to 3, so limits 2 and 3 fall back to 1 while 4
    // keeps it whole. Two four-byte characters cut at 7 keep 4 bytes.
    for (const Case& c : std::initializer_list<Case>{
             {"abc", 2, "ab"},
             {"abc", 3, "abc"},
             {"abc", 9, "abc"},
             {"a\xE2\x80\x94z", 1, "a"},
             {"a\xE2\x80\x94z", 2, "a"},
             {"a\xE2\x80\x94z", 3, "a"},
             {"a\xE2\x80\x94z", 4, "a\xE2\x80\x94"},
             {"\xF0\x9F\x92\x80\xF0\x9F\x92\x80", 7, "\xF0\x9F\x92\x80"},
             {"\xC3\xA9", 0, ""},
         }) {
        EXPECT_EQ(utf8_cut(c.in, c.max), c.want) << c.in << " / " << c.max;
        std::string s = c.in;
        utf8_cut_in_place(s, c.max);
        EXPECT_EQ(s, c.want);
    }
}

TEST(Utf8Text, ScrubDropsMalformedBytesAndBidiControls) {
    struct Case { const char* name; std::string in; std::string want; };
    // Split literals in the table below are needed: a hex escape swallows every hex digit after
    // it, so a following b or c would become part of the escape.
    const std::string rlo = "\xE2\x80\xAE", lri = "\xE2\x81\xA6", pdi = "\xE2\x81\xA9";
    for (const Case& c : std::initializer_list<Case>{
             {"clean text untouched", "hi \xC3\xA9 \xF0\x9F\x92\x80", "hi \xC3\xA9 \xF0\x9F\x92\x80"},
             {"right-to-left override", "abc" + rlo + "def", "abcdef"},
             {"isolates", lri + "x" + pdi, "x"},
             {"stray bytes", "a\x80" "b\xFF" "c", "abc"},
             {"lead without its continuation", "a\xE2\x80" "b", "ab"},
             {"overlong slash", "a\xC0\xAF" "b", "ab"},
             {"surrogate", "a\xED\xA0\x80" "b", "ab"},
             {"only junk", "\xFE\xFE" + rlo, ""},
         }) {
        std::string s = c.in;
        // The return value is the number of bytes removed, not characters: one override between
        // abc and def takes 9 bytes to 6 and returns 3.
        EXPECT_EQ(utf8_scrub_in_place(s), c.in.size() - c.want.size()) << c.name;
        EXPECT_EQ(s, c.want) << c.name;
        EXPECT_TRUE(utf8_valid(s)) << c.name;
    }
}

}  // namespace
}  // namespace tw
