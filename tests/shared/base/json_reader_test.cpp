/*
 * Runs the JSON parser over literal texts and compares the outcome, the exact reason string and
 * the resulting value tree. Refusals come first under the default limits, then texts on both sides
 * of small custom limits, and last one accepted document whose members, numbers and decoded text
 * are inspected through the lookup calls. A parse fills the value and the reason that the caller
 * passes in.
 */
#include "shared/base/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

namespace tw::json {
namespace {

TEST(JsonReader, RefusesWhatIsNotOneWellFormedValue) {
    struct Case {
        // A std::string carries its length, so the texts with an embedded zero byte reach the
        // parser whole; a plain char pointer would lose everything after that byte.
        std::string text;
        const char* reason;
    };
    // The brackets balance, so nesting depth is the sole ground for refusal: 65 levels exceed the
    // default limit.
    const std::string deep65 = std::string(65, '[') + std::string(65, ']');
    for (const Case& c : std::initializer_list<Case>{
             {"", "JSON: value expected"},
             {"{\"a\":", "JSON: value expected"},
             {"{\"a\":1", "JSON: unterminated container"},
             {"[1 2]", "JSON: ',' expected"},
             {"{1:2}", "JSON: object key expected"},
             {"{\"a\" 1}", "JSON: ':' expected"},
             {"[1,]", "JSON: bad value"},
             {"{} x", "JSON: text after the value"},
             {std::string("{}\0{}", 5), "JSON: text after the value"},  // a zero byte is not the end
             {std::string("[\"a\0b\"]", 7), "JSON: unterminated string"},
             {"\"\\q\"", "JSON: bad escape or control character in string"},
             {"\"a\tb\"", "JSON: bad escape or control character in string"},
             {"\"\\u12\"", "JSON: bad \\u escape"},
             {"\"\\ud800\"", "JSON: lone surrogate"},
             {"\"\xC3\x28\"", "JSON: invalid UTF-8"},
             {"\"\xED\xA0\x80\"", "JSON: invalid UTF-8"},  // an encoded surrogate
             // A lead byte last: its continuation bytes are read past the end.
             {"\"" + std::string(40, 'a') + "\xF0", "JSON: invalid UTF-8"},
             {"[\"" + std::string(40, 'a') + "\xE2", "JSON: invalid UTF-8"},
             {"[1e999]", "JSON: number out of range"},
             {"[-1e400]", "JSON: number out of range"},
             {"[1.]", "JSON: bad number"},
             {"[01]", "JSON: ',' expected"},
             {"[NaN]", "JSON: bad value"},
             {deep65, "JSON: nesting too deep"},
         }) {
        Value v;
        std::string reason;
        EXPECT_FALSE(parse(c.text, v, reason)) << c.text;
        EXPECT_EQ(reason, c.reason) << c.text;
    }
}

TEST(JsonReader, CapsAreCheckedWhileReading) {
    Limits l;
    // Blanks count towards the size: the last case is refused although its value is just [1].
    l.max_bytes = 10;
    l.max_depth = 2;
    l.max_string_bytes = 3;
    // Containers count as values too: [1,2,3] is one array plus three numbers and just fits in 4,
    // while [1,2,3,4] makes 5.
    l.max_values = 4;
    // The sign counts: -12 uses up the three characters, 1.25 needs four.
    l.max_number_chars = 3;
    struct Case {
        const char* text;
        bool ok;
        const char* reason;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"[[1]]", true, ""},
             {"[[[1]]]", false, "JSON: nesting too deep"},
             {"\"abc\"", true, ""},
             {"\"abcd\"", false, "JSON: string too long"},
             {"{\"abcd\":", false, "JSON: string too long"},  // refused at the key, before the end
             {"{\"abc\":1}", true, ""},
             {"[1,2,3]", true, ""},
             {"[1,2,3,4]", false, "JSON: too many values"},
             {"[-12]", true, ""},
             {"[1.25]", false, "JSON: number too long"},
             {" [1]       ", false, "JSON: text too large"},
         }) {
        Value v;
        std::string reason;
        EXPECT_EQ(parse(c.text, v, reason, l), c.ok) << c.text;
        EXPECT_EQ(reason, c.reason) << c.text;
    }
}

TEST(JsonReader, KeepsEveryMemberAndReadsNumbersAndTextExactly) {
    Value v;
    std::string reason;
    ASSERT_TRUE(parse(" {\"a\":1,\"b\":[true,null,\"x\"],\"a\":-0,\"s\":\"\\u00e9\\ud83d\\ude00\\/\",\"n\":0.1} \n", v,
                      reason))
        << reason;
    ASSERT_EQ(v.kind, Value::Kind::Object);
    ASSERT_EQ(v.keys.size(), 5u);
    EXPECT_EQ(v.find_first("a")->number, 1.0);
    EXPECT_TRUE(std::signbit(v.find("a")->number)) << "the last of duplicate keys, and -0 keeps its sign";
    const Value* b = v.find("b");
    ASSERT_EQ(b->items.size(), 3u);
    EXPECT_TRUE(b->items[0].boolean);
    EXPECT_EQ(b->items[1].kind, Value::Kind::Null);
    EXPECT_EQ(b->items[2].text, "x");
    // The first escape becomes two UTF-8 bytes, the surrogate pair joins into one four-byte
    // character, and the escaped slash loses its backslash.
    EXPECT_EQ(v.find("s")->text, "\xC3\xA9\xF0\x9F\x98\x80/");
    EXPECT_EQ(v.find("n")->number, 0.1);
    EXPECT_EQ(v.find("zz"), nullptr);
    EXPECT_EQ(b->find("a"), nullptr) << "an array has no members";
}

}  // namespace
}  // namespace tw::json
