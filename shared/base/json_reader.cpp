// The JSON reader (see json_reader.h): RapidJSON's event reader over a copy
// of the text that it decodes in place, numbers handed over as text, a
// handler that builds the tree and enforces the caps, and RapidJSON's error
// codes turned into our reasons.
//
// In place, with numbers as text and the recursive reader, RapidJSON never
// uses its own stack (whose first growth does pointer arithmetic on a null
// pointer, which the sanitizers stop); the recursion is as deep as the
// nesting, which the handler caps before each container opens.
#include "shared/base/json_reader.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>
#include <rapidjson/stream.h>

namespace tw::json {
namespace {

constexpr unsigned kReadFlags = rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag |
                                rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseNumbersAsStringsFlag;
// The deepest nesting any caller may allow: the reader recurses once a level.
constexpr int kHardMaxDepth = 256;
// Zero bytes after the text: the terminator and the reads past a last lead byte.
constexpr size_t kTailZeros = 4;

struct TreeBuilder : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TreeBuilder> {
    const Limits& limits;
    Value& root;
    std::vector<Value*> open;  // the containers being filled, innermost last
    std::string pending_key;
    bool have_root = false;
    size_t values = 0;
    const char* refusal = nullptr;  // why the handler stopped the reader

    TreeBuilder(const Limits& l, Value& r) : limits(l), root(r) {}

    bool stop(const char* why) {
        refusal = why;
        return false;
    }

    // The slot of the next value: the root, an array's next element, or the
    // member named by the key just read.
    Value* next_slot() {
        if (++values > limits.max_values) {
            refusal = "JSON: too many values";
            return nullptr;
        }
        if (open.empty()) {
            have_root = true;
            return &root;
        }
        Value& parent = *open.back();
        if (parent.kind == Value::Kind::Object) parent.keys.push_back(std::move(pending_key));
        parent.items.emplace_back();
        return &parent.items.back();
    }
    bool scalar(Value::Kind kind, bool b = false) {
        Value* v = next_slot();
        if (v == nullptr) return false;
        v->kind = kind;
        v->boolean = b;
        return true;
    }

    bool Null() { return scalar(Value::Kind::Null); }
    bool Bool(bool b) { return scalar(Value::Kind::Bool, b); }
    bool RawNumber(const char* s, rapidjson::SizeType len, bool) {
        if (len > limits.max_number_chars) return stop("JSON: number too long");
        double d = 0.0;
        const auto r = std::from_chars(s, s + len, d);
        if (r.ec != std::errc{} || r.ptr != s + len) return stop("JSON: number out of range");
        Value* v = next_slot();
        if (v == nullptr) return false;
        v->kind = Value::Kind::Number;
        v->number = d;
        return true;
    }
    bool String(const char* s, rapidjson::SizeType len, bool) {
        if (len > limits.max_string_bytes) return stop("JSON: string too long");
        Value* v = next_slot();
        if (v == nullptr) return false;
        v->kind = Value::Kind::String;
        v->text.assign(s, len);
        return true;
    }
    bool Key(const char* s, rapidjson::SizeType len, bool) {
        if (len > limits.max_string_bytes) return stop("JSON: string too long");
        pending_key.assign(s, len);
        return true;
    }
    bool start(Value::Kind kind) {
        if (static_cast<int>(open.size()) >= std::min(limits.max_depth, kHardMaxDepth))
            return stop("JSON: nesting too deep");
        Value* v = next_slot();
        if (v == nullptr) return false;
        v->kind = kind;
        open.push_back(v);
        return true;
    }
    bool StartObject() { return start(Value::Kind::Object); }
    bool StartArray() { return start(Value::Kind::Array); }
    bool EndObject(rapidjson::SizeType) {
        open.pop_back();
        return true;
    }
    bool EndArray(rapidjson::SizeType) {
        open.pop_back();
        return true;
    }
};

// A syntax error found at the very end of the text is a text cut short.
const char* reason_of(rapidjson::ParseErrorCode code, size_t offset, size_t size) {
    const bool at_end = offset >= size;
    switch (code) {
        case rapidjson::kParseErrorDocumentEmpty:
        case rapidjson::kParseErrorValueInvalid:
            return at_end ? "JSON: value expected" : "JSON: bad value";
        case rapidjson::kParseErrorDocumentRootNotSingular: return "JSON: text after the value";
        case rapidjson::kParseErrorObjectMissName: return "JSON: object key expected";
        case rapidjson::kParseErrorObjectMissColon: return "JSON: ':' expected";
        case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
        case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
            return at_end ? "JSON: unterminated container" : "JSON: ',' expected";
        case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex: return "JSON: bad \\u escape";
        case rapidjson::kParseErrorStringUnicodeSurrogateInvalid: return "JSON: lone surrogate";
        case rapidjson::kParseErrorStringEscapeInvalid: return "JSON: bad escape or control character in string";
        case rapidjson::kParseErrorStringMissQuotationMark: return "JSON: unterminated string";
        case rapidjson::kParseErrorStringInvalidEncoding: return "JSON: invalid UTF-8";
        case rapidjson::kParseErrorNumberTooBig: return "JSON: number out of range";
        case rapidjson::kParseErrorNumberMissFraction:
        case rapidjson::kParseErrorNumberMissExponent: return "JSON: bad number";
        default: return "JSON: malformed";
    }
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

const Value* Value::find(std::string_view key) const {
    if (kind != Kind::Object) return nullptr;
    for (size_t i = keys.size(); i-- > 0;)
        if (keys[i] == key) return &items[i];
    return nullptr;
}

const Value* Value::find_first(std::string_view key) const {
    if (kind != Kind::Object) return nullptr;
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return &items[i];
    return nullptr;
}

bool parse(std::string_view text, Value& out, std::string& reason, const Limits& limits) {
    out = Value{};
    if (text.size() > limits.max_bytes) {
        reason = "JSON: text too large";
        return false;
    }
    // Decoded in place, and ended by zero bytes: the UTF-8 check takes a lead
    // byte's continuation bytes before it looks at them, up to three past a
    // lead at the very end, and those reads must stay inside the copy.
    std::string buffer;
    buffer.reserve(text.size() + kTailZeros);
    buffer.assign(text);
    buffer.append(kTailZeros, '\0');
    rapidjson::InsituStringStream stream(buffer.data());
    TreeBuilder builder(limits, out);
    rapidjson::Reader reader;
    const rapidjson::ParseResult r = reader.Parse<kReadFlags>(stream, builder);
    if (r.IsError()) {
        reason = builder.refusal != nullptr ? builder.refusal : reason_of(r.Code(), r.Offset(), text.size());
        return false;
    }
    // The stream reads a zero byte as its end: what follows the value must
    // be white space up to the real end.
    size_t at = stream.Tell();
    while (at < text.size() && is_space(text[at])) ++at;
    if (at != text.size()) {
        reason = "JSON: text after the value";
        return false;
    }
    return true;
}

}  // namespace tw::json
