// The JSON chunk reader (see glb_json.h).
#include "client/assets/glb_json.h"

namespace tw {

bool parse_json(std::string_view text, JsonValue& out, std::string& reason) {
    json::Limits limits;
    limits.max_depth = kMaxJsonDepth;
    // The chunk lies inside its file, which the model loader caps
    // (kMaxModelFileBytes): only the nesting needs a cap of its own.
    limits.max_bytes = SIZE_MAX;
    limits.max_string_bytes = SIZE_MAX;
    limits.max_number_chars = SIZE_MAX;
    limits.max_values = SIZE_MAX;
    return json::parse(text, out, reason, limits);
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
