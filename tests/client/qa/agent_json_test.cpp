#include "client/qa/agent_json.h"

#include <gtest/gtest.h>

namespace tw::qa {
namespace {

TEST(AgentJson, ScannersReadRawValuesStringsFlagsAndNumbers) {
    const std::string j =
        R"({"params":{"name":"tw_agent_act","arguments":{"move_forward": 0.5,"s":"a\"b\\c\td","o":{"x":[1,{"y":"}"}]},"t":true,"one":1,"q":"true","inf":1e99}}})";
    EXPECT_EQ(extract_json_raw_value(j, "move_forward"), "0.5");
    EXPECT_EQ(extract_json_raw_value(j, "o"), R"({"x":[1,{"y":"}"}]})");
    EXPECT_EQ(extract_json_raw_value(j, "missing"), "");
    EXPECT_EQ(extract_json_raw_value(R"({"a":"open)", "a"), "");  // unterminated
    std::string s = "kept";
    EXPECT_TRUE(extract_json_string(j, "s", s));
    EXPECT_EQ(s, "a\"b\\c\td");
    s = "kept";
    EXPECT_FALSE(extract_json_string(j, "one", s));
    EXPECT_EQ(s, "kept");
    bool b = false;
    EXPECT_TRUE(extract_json_bool(j, "t", b) && b);
    EXPECT_TRUE(extract_json_bool(j, "one", b) && b);
    EXPECT_FALSE(extract_json_bool(j, "q", b));  // a quoted true is no flag
    float f = 7.0f;
    EXPECT_TRUE(extract_json_number(j, "move_forward", f));
    EXPECT_EQ(f, 0.5f);
    f = 7.0f;
    EXPECT_FALSE(extract_json_number(j, "inf", f));  // not finite as a float
    EXPECT_FALSE(extract_json_number(j, "s", f));
    EXPECT_EQ(f, 7.0f);
    // A key is the quoted name followed by a colon, wherever it stands.
    EXPECT_EQ(find_json_key(R"({"a b":"x","x":2})", "x"), 15u);
    EXPECT_EQ(find_json_key(R"({"k" :  3})", "k"), 8u);
}

// Answers are JSON, so UTF-8: a quoted text keeps every well-formed
// character and drops control bytes and bytes of no character.
TEST(AgentJson, QuotedTextIsEscapedAndStaysUtf8) {
    EXPECT_EQ(json_quote("a\"b\\c\td\ne\rf\x01"), "\"a\\\"b\\\\c\\td\\ne\\rf\"");
    EXPECT_EQ(json_quote("caf\xC3\xA9 \xF0\x9F\x98\x80"), "\"caf\xC3\xA9 \xF0\x9F\x98\x80\"");
    EXPECT_EQ(json_quote("x\x97y\xE2\x82z\xC0\xAF\xED\xA0\x80w\xC3"), "\"xyzw\"");
}

}  // namespace
}  // namespace tw::qa
