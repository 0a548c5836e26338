/*
 * Finds a key in JSON text by searching for its quoted name, cuts out the raw text of the value
 * behind it and converts that text to a string, a bool or a float. The typed extractors all go
 * through extract_json_raw_value, which starts from find_json_key, so a change to the scan reaches
 * every one of them. No tree is built and nothing is kept between calls. json_quote goes the other
 * way and turns plain text into a quoted JSON string.
 */
#include "client/qa/agent_json.h"

#include "shared/base/utf8_text.h"

#include <cmath>
#include <cstdlib>

namespace tw::qa {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The closing bracket of the object or array that opens at `at`, or npos.
size_t match_bracket(std::string_view s, size_t at) {
    // Brackets of the other kind are not counted: in {"a":[1,{}]} the inner braces take the depth
    // to 2 and back to 1, and the last brace ends the scan.
    const char open = s[at], close = open == '{' ? '}' : ']';
    int depth = 1;
    // A bracket inside a string must not count, so {"a":"}"} ends at its last character.
    bool in_string = false;
    for (size_t i = at + 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"' && s[i - 1] != '\\') {
            in_string = !in_string;
        } else if (!in_string && c == open) {
            ++depth;
        } else if (!in_string && c == close && --depth == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

}  // namespace

size_t find_json_key(std::string_view json, std::string_view key, size_t start) {
    const std::string pattern = "\"" + std::string(key) + "\"";
    size_t at = json.find(pattern, start);
    while (at != std::string_view::npos) {
        size_t p = at + pattern.size();
        while (p < json.size() && is_space(json[p])) ++p;
        // The name is a key only with a colon behind it: in {"a":"b","b":1} a search for b passes
        // over the value and stops at the 1.
        if (p < json.size() && json[p] == ':') {
            ++p;
            while (p < json.size() && is_space(json[p])) ++p;
            return p;
        }
        at = json.find(pattern, at + 1);
    }
    return kJsonNotFound;
}

std::string extract_json_raw_value(std::string_view json, std::string_view key) {
    const size_t p = find_json_key(json, key);
    if (p == kJsonNotFound || p >= json.size()) return {};
    const char c = json[p];
    if (c == '"') {
        for (size_t i = p + 1; i < json.size(); ++i) {
            // Stepping over the escaped character keeps an escaped quote from ending the string.
            if (json[i] == '\\') {
                ++i;
            } else if (json[i] == '"') {
                return std::string(json.substr(p, i - p + 1));
            }
        }
        return {};
    }
    if (c == '{' || c == '[') {
        const size_t end = match_bracket(json, p);
        return end == std::string_view::npos ? std::string() : std::string(json.substr(p, end - p + 1));
    }
    size_t end = p;
    while (end < json.size()) {
        const char d = json[end];
        if (d == ',' || d == ' ' || d == '\n' || d == '\r' || d == ']' || d == '}') break;
        ++end;
    }
    return std::string(json.substr(p, end - p));
}

bool extract_json_string(std::string_view json, std::string_view key, std::string& out) {
    const std::string raw = extract_json_raw_value(json, key);
    // Empty text, scalars, objects and arrays are turned away here, before out is touched.
    if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') return false;
    out.clear();
    const size_t last = raw.size() - 1;
    for (size_t i = 1; i < last; ++i) {
        char c = raw[i];
        if (c == '\\' && i + 1 < last) {
            c = raw[++i];
            if (c == 't') c = '\t';
            else if (c == 'r') c = '\r';
            else if (c == 'n') c = '\n';
        }
        out.push_back(c);
    }
    return true;
}

bool extract_json_bool(std::string_view json, std::string_view key, bool& out) {
    const std::string raw = extract_json_raw_value(json, key);
    if (raw == "true" || raw == "1") {
        out = true;
        return true;
    }
    if (raw == "false" || raw == "0") {
        out = false;
        return true;
    }
    return false;
}

bool extract_json_number(std::string_view json, std::string_view key, float& out) {
    const std::string raw = extract_json_raw_value(json, key);
    if (raw.empty() || raw[0] == '"' || raw[0] == '[' || raw[0] == '{') return false;
    char* end = nullptr;
    // An end that has not moved means no number was read; the finite test turns away inf, nan and
    // overflow such as 1e99.
    const float v = std::strtof(raw.c_str(), &end);
    if (end == raw.c_str() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

std::string json_quote(std::string_view text) {
    std::string s = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\t': s += "\\t"; break;
            case '\n': s += "\\n"; break;
            case '\r': s += "\\r"; break;
            case '"': s += "\\\""; break;
            case '\\': s += "\\\\"; break;
            default:
                if (static_cast<unsigned char>(c) >= 0x80) {
                    // A well-formed sequence whole; a byte of none is dropped.
                    uint32_t cp = 0;
                    const size_t n = utf8_sequence_length(text.substr(i), cp);
                    if (n != 0) {
                        s.append(text.substr(i, n));
                        // The loop's own ++i takes the last step, so a three-byte sequence moves i
                        // by 2 here and by 1 there.
                        i += n - 1;
                    }
                } else if (static_cast<unsigned char>(c) >= 0x20) {
                    s.push_back(c);
                }
                break;
        }
    }
    s.push_back('"');
    return s;
}

}  // namespace tw::qa
