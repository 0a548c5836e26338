/*
 * Tests the editing of a chat line held in a fixed, null-terminated char buffer: command
 * completion, backspace, appending code points as UTF-8 and walking the history. The helpers
 * change the buffer in place and take its size where they can lengthen it. Together the cases hold
 * the line to whole UTF-8 characters within the buffer.
 */
#include "client/input/chat_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

namespace tw {
namespace {

// Where several commands start with the typed text, a fixed order decides: /r gives /ra and not
// /roll, and a lone slash gives /s. A text that matches no command is left as it is.
TEST(ChatLine, TabCompletesCommands) {
    struct Case { const char* typed; const char* want; };
    for (const Case& c : std::initializer_list<Case>{
             {"/r", "/ra "}, {"/ro", "/roll "}, {"/s ", "/s "}, {"/ra", "/ra "}, {"/rat", "/rattle"},
             {"/c", "/cat "}, {"/x", "/x"}, {"hello", "hello"}, {"/", "/s "}}) {
        char line[240] = {};
        std::strcpy(line, c.typed);
        chat_complete_command(line, sizeof line);
        EXPECT_STREQ(line, c.want) << c.typed;
    }
}

// Four calls for three characters: the last one meets an empty line and must leave it alone.
TEST(ChatLine, BackspaceRemovesAWholeCharacter) {
    char line[240] = "ab\xE2\x82\xAC";  // "ab€"
    chat_backspace(line);
    EXPECT_STREQ(line, "ab");
    chat_backspace(line);
    EXPECT_STREQ(line, "a");
    chat_backspace(line);
    chat_backspace(line);
    EXPECT_STREQ(line, "");
}

// A UTF-16 surrogate half is no character of its own: encoded, it would
// put bytes into the line that are not UTF-8, and the line would be lost
// (or shown broken) wherever it is read. It is dropped like a control code.
TEST(ChatLine, SurrogateHalvesAreDropped) {
    char line[240] = {};
    for (const uint32_t cp : {0xD800u, 0xDBFFu, 0xDC00u, 0xDFFFu}) EXPECT_FALSE(chat_append_code_point(line, sizeof line, cp)) << cp;
    EXPECT_STREQ(line, "");
    // U+D7FF and U+E000 border the surrogate range, so the filter must not reach past either end.
    EXPECT_TRUE(chat_append_code_point(line, sizeof line, 0xD7FF));
    EXPECT_TRUE(chat_append_code_point(line, sizeof line, 0xE000));
    EXPECT_STREQ(line, "\xED\x9F\xBF\xEE\x80\x80");
}

TEST(ChatLine, CharactersAreFilteredEncodedAndCapped) {
    char line[240] = {};
    EXPECT_FALSE(chat_append_code_point(line, sizeof line, 10));
    EXPECT_FALSE(chat_append_code_point(line, sizeof line, 127));
    EXPECT_FALSE(chat_append_code_point(line, sizeof line, 0x1F600));
    EXPECT_TRUE(chat_append_code_point(line, sizeof line, 0xE9));
    EXPECT_TRUE(chat_append_code_point(line, sizeof line, 0x20AC));
    EXPECT_STREQ(line, "\xC3\xA9\xE2\x82\xAC");
    std::memset(line, 'x', 237);
    line[237] = '\0';
    EXPECT_FALSE(chat_append_code_point(line, sizeof line, 0xE9));  // 237 + 2 + 1 exceeds 239
    EXPECT_TRUE(chat_append_code_point(line, sizeof line, 'y'));    // 237 + 1 + 1 = 239
    EXPECT_FALSE(chat_append_code_point(line, sizeof line, 'z'));
    EXPECT_EQ(std::strlen(line), 238u);
}

TEST(ChatLine, HistoryWalk) {
    const std::vector<std::string> h{"first", "second", "third"};
    char line[240] = "draft";
    // -1 means that no entry is selected. Up starts at the last entry, so the cursor runs 2, 1, 0,
    // 0, and Down then gives 1, 2 and -1; stepping past the end clears the line and does not bring
    // the draft back.
    int cursor = -1;
    chat_history_step(h, cursor, false, line, sizeof line);  // Down without a cursor: nothing
    EXPECT_STREQ(line, "draft");
    chat_history_step(h, cursor, true, line, sizeof line);
    EXPECT_STREQ(line, "third");
    chat_history_step(h, cursor, true, line, sizeof line);
    chat_history_step(h, cursor, true, line, sizeof line);
    chat_history_step(h, cursor, true, line, sizeof line);  // stops at entry 0
    EXPECT_EQ(cursor, 0);
    EXPECT_STREQ(line, "first");
    chat_history_step(h, cursor, false, line, sizeof line);
    chat_history_step(h, cursor, false, line, sizeof line);
    chat_history_step(h, cursor, false, line, sizeof line);  // past the end
    EXPECT_EQ(cursor, -1);
    EXPECT_STREQ(line, "");
}

}  // namespace
}  // namespace tw
