/*
 * Checks that log text escaping turns control and non-ASCII bytes into \x and two hex digits, puts
 * a backslash before a single quote, and shortens long input.
 */
#include "shared/base/log_text.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(LogText, EscapesWhatCouldForgeOrBreakALine) {
    struct Case { std::string in; std::string want; };
    for (const Case& c : {Case{"Argonaut", "Argonaut"}, Case{"a\nb", "a\\x0ab"}, Case{"x\r[server] y", "x\\x0d[server] y"},
                          Case{"it's", "it\\'s"}, Case{std::string("\x1b[31m", 5), "\\x1b[31m"},
                          Case{"\xc3\xa9", "\\xc3\\xa9"}, Case{std::string("a\0b", 3), "a\\x00b"}}) {
        EXPECT_EQ(escape_log_text(c.in), c.want) << c.want;
    }
    // A hundred plain characters come out as the first 64 plus three dots.
    std::string cut(64, 'a');
    cut.append("...");
    EXPECT_EQ(escape_log_text(std::string(100, 'a')), cut);
}

}  // namespace
}  // namespace tw
