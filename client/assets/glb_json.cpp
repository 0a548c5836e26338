// The JSON chunk reader (see glb_json.h).
#include "client/assets/glb_json.h"

#include <charconv>

namespace tw {
namespace {

struct JsonCursor {
    std::string_view s;
    size_t i = 0;
    std::string reason;

    bool fail(const char* why) {
        if (reason.empty()) reason = why;
        return false;
    }
    void skip_space() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    }
    bool literal(std::string_view word) {
        if (s.substr(i, word.size()) != word) return fail("JSON: unknown literal");
        i += word.size();
        return true;
    }
};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool read_hex4(JsonCursor& c, uint32_t& v) {
    if (c.s.size() - c.i < 4) return c.fail("JSON: short \\u escape");
    v = 0;
    for (int k = 0; k < 4; ++k) {
        const int d = hex_digit(c.s[c.i++]);
        if (d < 0) return c.fail("JSON: bad \\u escape");
        v = v * 16 + static_cast<uint32_t>(d);
    }
    return true;
}

bool read_escape(JsonCursor& c, std::string& out) {
    if (c.i >= c.s.size()) return c.fail("JSON: unterminated string");
    const char e = c.s[c.i++];
    switch (e) {
        case '"': out.push_back('"'); return true;
        case '\\': out.push_back('\\'); return true;
        case '/': out.push_back('/'); return true;
        case 'b': out.push_back('\b'); return true;
        case 'f': out.push_back('\f'); return true;
        case 'n': out.push_back('\n'); return true;
        case 'r': out.push_back('\r'); return true;
        case 't': out.push_back('\t'); return true;
        case 'u': break;
        default: return c.fail("JSON: bad escape");
    }
    uint32_t cp = 0;
    if (!read_hex4(c, cp)) return false;
    if (cp >= 0xD800 && cp < 0xDC00) {
        // A high surrogate takes the low one that must follow.
        uint32_t lo = 0;
        if (c.s.substr(c.i, 2) != "\\u") return c.fail("JSON: lone surrogate");
        c.i += 2;
        if (!read_hex4(c, lo) || lo < 0xDC00 || lo > 0xDFFF) return c.fail("JSON: lone surrogate");
        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
    } else if (cp >= 0xDC00 && cp < 0xE000) {
        return c.fail("JSON: lone surrogate");
    }
    append_utf8(out, cp);
    return true;
}

bool read_string(JsonCursor& c, std::string& out) {
    ++c.i;  // the opening quote
    while (c.i < c.s.size()) {
        const char ch = c.s[c.i++];
        if (ch == '"') return true;
        if (static_cast<unsigned char>(ch) < 0x20) return c.fail("JSON: control character in string");
        if (ch == '\\') {
            if (!read_escape(c, out)) return false;
        } else {
            out.push_back(ch);
        }
    }
    return c.fail("JSON: unterminated string");
}

bool read_number(JsonCursor& c, double& out) {
    const size_t start = c.i;
    if (c.i < c.s.size() && c.s[c.i] == '-') ++c.i;
    const size_t digits = c.i;
    while (c.i < c.s.size() && c.s[c.i] >= '0' && c.s[c.i] <= '9') ++c.i;
    if (c.i == digits) return c.fail("JSON: bad number");
    if (c.s[digits] == '0' && c.i - digits > 1) return c.fail("JSON: leading zero");
    if (c.i < c.s.size() && c.s[c.i] == '.') {
        const size_t frac = ++c.i;
        while (c.i < c.s.size() && c.s[c.i] >= '0' && c.s[c.i] <= '9') ++c.i;
        if (c.i == frac) return c.fail("JSON: bad number");
    }
    if (c.i < c.s.size() && (c.s[c.i] == 'e' || c.s[c.i] == 'E')) {
        ++c.i;
        if (c.i < c.s.size() && (c.s[c.i] == '+' || c.s[c.i] == '-')) ++c.i;
        const size_t exp = c.i;
        while (c.i < c.s.size() && c.s[c.i] >= '0' && c.s[c.i] <= '9') ++c.i;
        if (c.i == exp) return c.fail("JSON: bad number");
    }
    const char* b = c.s.data() + start;
    const char* e = c.s.data() + c.i;
    const auto r = std::from_chars(b, e, out);
    if (r.ptr != e) return c.fail("JSON: number out of range");
    return true;
}

bool read_value(JsonCursor& c, JsonValue& v, int depth);

bool read_container(JsonCursor& c, JsonValue& v, int depth, bool object) {
    if (depth >= kMaxJsonDepth) return c.fail("JSON: nesting too deep");
    v.kind = object ? JsonValue::Kind::Object : JsonValue::Kind::Array;
    const char close = object ? '}' : ']';
    ++c.i;
    c.skip_space();
    if (c.i < c.s.size() && c.s[c.i] == close) {
        ++c.i;
        return true;
    }
    for (;;) {
        c.skip_space();
        if (object) {
            if (c.i >= c.s.size() || c.s[c.i] != '"') return c.fail("JSON: object key expected");
            v.keys.emplace_back();
            if (!read_string(c, v.keys.back())) return false;
            c.skip_space();
            if (c.i >= c.s.size() || c.s[c.i] != ':') return c.fail("JSON: ':' expected");
            ++c.i;
        }
        v.items.emplace_back();
        if (!read_value(c, v.items.back(), depth + 1)) return false;
        c.skip_space();
        if (c.i >= c.s.size()) return c.fail("JSON: unterminated container");
        if (c.s[c.i] == close) {
            ++c.i;
            return true;
        }
        if (c.s[c.i] != ',') return c.fail("JSON: ',' expected");
        ++c.i;
    }
}

bool read_value(JsonCursor& c, JsonValue& v, int depth) {
    c.skip_space();
    if (c.i >= c.s.size()) return c.fail("JSON: value expected");
    switch (c.s[c.i]) {
        case '{': return read_container(c, v, depth, true);
        case '[': return read_container(c, v, depth, false);
        case '"': v.kind = JsonValue::Kind::String; return read_string(c, v.text);
        case 't': v.kind = JsonValue::Kind::Bool; v.boolean = true; return c.literal("true");
        case 'f': v.kind = JsonValue::Kind::Bool; v.boolean = false; return c.literal("false");
        case 'n': v.kind = JsonValue::Kind::Null; return c.literal("null");
        default: v.kind = JsonValue::Kind::Number; return read_number(c, v.number);
    }
}

}  // namespace

const JsonValue* JsonValue::find(std::string_view key) const {
    if (kind != Kind::Object) return nullptr;
    for (size_t i = keys.size(); i-- > 0;)
        if (keys[i] == key) return &items[i];
    return nullptr;
}

bool parse_json(std::string_view text, JsonValue& out, std::string& reason) {
    JsonCursor c{text, 0, {}};
    out = JsonValue{};
    bool ok = read_value(c, out, 0);
    if (ok) {
        c.skip_space();
        if (c.i != text.size()) ok = c.fail("JSON: text after the value");
    }
    if (!ok) reason = c.reason;
    return ok;
}

void append_json_string(std::string& out, std::string_view s) {
    static const char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (char ch : s) {
        const auto u = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out.push_back('\\');
            out.push_back(ch);
        } else if (u < 0x20) {
            out += "\\u00";
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 15]);
        } else {
            out.push_back(ch);
        }
    }
    out.push_back('"');
}

}  // namespace tw
