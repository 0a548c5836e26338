/*
 * Reads the JSON update manifest with a small hand-written parser, decides whether it offers a
 * different build, and checks and splits asset addresses. The parsing functions share one
 * convention: they take the whole text and a cursor `pos`, move the cursor past what they read,
 * and return false on a syntax error. That false travels up to parse_update_manifest, which then
 * returns an empty, invalid manifest. is_remote_update_newer works on the parsed result, while the
 * two address functions depend on neither.
 */
#include "client/platform/update_manifest.h"

#include <algorithm>
#include <cstdint>

namespace platform {

namespace detail_json {
// Declared ahead of its definition because member_name, which comes first, calls it.
bool parse_string(std::string_view t, size_t& pos, std::string& out);
}  // namespace detail_json

namespace {

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void skip_ws(std::string_view t, size_t& pos) {
    while (pos < t.size() && is_ws(t[pos])) ++pos;
}

// A "\u" escape is followed by four characters, skipped unchecked.
constexpr size_t kUnicodeEscapeChars = 4;

// Reads the separator after a member or element: true with `closed` set at
// the closing character, true at a comma, false otherwise.
bool after_item(std::string_view t, size_t& pos, char close, bool& closed) {
    // A comma only promises another item. In an object the next call then expects a quoted name,
    // so `{"a":1,}` fails there.
    skip_ws(t, pos);
    if (pos >= t.size()) return false;
    if (t[pos] == ',') {
        ++pos;
        closed = false;
        return true;
    }
    if (t[pos] == close) {
        ++pos;
        closed = true;
        return true;
    }
    return false;
}

// A member's name and its colon.
bool member_name(std::string_view t, size_t& pos, std::string& name) {
    // `name` is already overwritten when the colon turns out to be absent, so it is meaningful
    // only after true.
    if (!detail_json::parse_string(t, pos, name)) return false;
    skip_ws(t, pos);
    if (pos >= t.size() || t[pos] != ':') return false;
    ++pos;
    return true;
}

// Opens an object or array: true with `empty` set when it closes at once.
bool open(std::string_view t, size_t& pos, char open_c, char close_c, bool& empty) {
    skip_ws(t, pos);
    if (pos >= t.size() || t[pos] != open_c) return false;
    ++pos;
    skip_ws(t, pos);
    if (pos >= t.size()) return false;
    // Callers pass their loop's `closed` flag here, so an empty object or array skips the loop
    // with the cursor already behind the closing character.
    empty = t[pos] == close_c;
    if (empty) ++pos;
    return true;
}

// Takes unsigned decimal digits only; a sign or a quoted number fails at once. For "1.5" it reads
// 1 and stops at the dot, where after_item then fails the parse.
bool parse_size(std::string_view t, size_t& pos, uint64_t& out) {
    skip_ws(t, pos);
    if (pos >= t.size() || t[pos] < '0' || t[pos] > '9') return false;
    uint64_t v = 0;
    while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') {
        const auto d = static_cast<uint64_t>(t[pos] - '0');
        // Tests before multiplying, so v never wraps. At v = 1844674407370955161 a next digit of 5
        // gives exactly UINT64_MAX and passes, while 6 lowers the limit to 1844674407370955160 and
        // is refused.
        if (v > (UINT64_MAX - d) / 10) return false;
        v = v * 10 + d;
        ++pos;
    }
    out = v;
    return true;
}

}  // namespace

namespace detail_json {

bool parse_string(std::string_view t, size_t& pos, std::string& out) {
    skip_ws(t, pos);
    if (pos >= t.size() || t[pos] != '"') return false;
    ++pos;
    // Collected in a local string, so `out` keeps its old value if the closing quote never comes;
    // the cursor has moved by then all the same.
    std::string s;
    while (pos < t.size()) {
        const char c = t[pos++];
        if (c == '"') {
            out = std::move(s);
            return true;
        }
        if (c != '\\') {
            s.push_back(c);
            continue;
        }
        if (pos >= t.size()) return false;
        const char e = t[pos++];
        switch (e) {
            case '"': case '\\': case '/': s.push_back(e); break;
            case 'b': s.push_back('\b'); break;
            case 'f': s.push_back('\f'); break;
            case 'n': s.push_back('\n'); break;
            case 'r': s.push_back('\r'); break;
            case 't': s.push_back('\t'); break;
            case 'u':
                if (t.size() - pos < kUnicodeEscapeChars) return false;
                pos += kUnicodeEscapeChars;
                s.push_back('?');
                break;
            default: return false;
        }
    }
    return false;
}

bool skip_value(std::string_view t, size_t& pos, int depth) {
    // Bounds the recursion, so deeply nested input ends in a parse failure instead of exhausting
    // the stack.
    if (depth > kManifestMaxDepth) return false;
    skip_ws(t, pos);
    if (pos >= t.size()) return false;
    std::string scratch;
    // The text goes to `scratch` and is dropped, but strings and names inside skipped values must
    // still be well formed.
    if (t[pos] == '"') return parse_string(t, pos, scratch);
    if (t[pos] == '{' || t[pos] == '[') {
        const bool object = t[pos] == '{';
        const char close = object ? '}' : ']';
        bool closed = false;
        if (!open(t, pos, t[pos], close, closed)) return false;
        while (!closed) {
            if (object && !member_name(t, pos, scratch)) return false;
            if (!skip_value(t, pos, depth + 1)) return false;
            if (!after_item(t, pos, close, closed)) return false;
        }
        return true;
    }
    // A bare scalar, unchecked and possibly empty.
    while (pos < t.size() && !is_ws(t[pos]) && t[pos] != ',' && t[pos] != ']' && t[pos] != '}') ++pos;
    return true;
}

bool parse_asset_object(std::string_view t, size_t& pos, UpdateAssetDescriptor& out) {
    constexpr int kAssetMemberDepth = 2;
    bool closed = false;
    if (!open(t, pos, '{', '}', closed)) return false;
    // Starts from the caller's descriptor, so members that do not occur keep the values they came
    // with; `out` is replaced only when the whole object has been read.
    UpdateAssetDescriptor d = out;
    std::string name;
    while (!closed) {
        if (!member_name(t, pos, name)) return false;
        bool ok = true;
        if (name == "url") ok = parse_string(t, pos, d.url);
        else if (name == "sha") ok = parse_string(t, pos, d.sha);
        else if (name == "sha256") ok = parse_string(t, pos, d.sha256);
        else if (name == "version") ok = parse_string(t, pos, d.version);
        else if (name == "size") ok = parse_size(t, pos, d.size);
        else ok = skip_value(t, pos, kAssetMemberDepth);
        if (!ok || !after_item(t, pos, '}', closed)) return false;
    }
    out = std::move(d);
    return true;
}

}  // namespace detail_json

namespace {

using detail_json::parse_string;

bool parse_assets(std::string_view t, size_t& pos, std::unordered_map<std::string, UpdateAssetDescriptor>& out) {
    bool closed = false;
    if (!open(t, pos, '{', '}', closed)) return false;
    std::unordered_map<std::string, UpdateAssetDescriptor> assets;
    std::string key;
    while (!closed) {
        if (!member_name(t, pos, key)) return false;
        // A fresh descriptor for each key, so that nothing carries over from the asset before it.
        // One without a url is parsed but not stored, and a later lookup then finds no entry for
        // that platform.
        UpdateAssetDescriptor d;
        if (!detail_json::parse_asset_object(t, pos, d)) return false;
        // A key that appears twice keeps the later descriptor.
        if (!key.empty() && !d.url.empty()) assets[key] = std::move(d);
        if (!after_item(t, pos, '}', closed)) return false;
    }
    out = std::move(assets);
    return true;
}

// Tells real build hashes from placeholders: text that is too short, too long or not hexadecimal
// sends the comparison to the version rule instead.
bool is_hex_hash(std::string_view h) {
    if (h.size() < kMinBuildHashChars || h.size() > kMaxBuildHashChars) return false;
    for (const char c : h)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

char lower_hex(char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

UpdateManifest parse_update_manifest(std::string_view t) {
    constexpr int kTopMemberDepth = 1;
    UpdateManifest m;
    size_t pos = 0;
    bool closed = false;
    // "{}" opens and closes at once: empty and not valid. Any syntax failure
    // discards everything read.
    if (!open(t, pos, '{', '}', closed) || closed) return {};
    std::string name;
    while (!closed) {
        if (!member_name(t, pos, name)) return {};
        bool ok = true;
        // A known member with a value of the wrong type fails the whole parse, whereas unknown
        // members are skipped, so new ones can be added to the manifest without breaking this
        // reader.
        if (name == "sha") ok = parse_string(t, pos, m.sha);
        else if (name == "version") ok = parse_string(t, pos, m.version);
        else if (name == "publishedAt") ok = parse_string(t, pos, m.published_at);
        else if (name == "assets") ok = parse_assets(t, pos, m.assets);
        else ok = detail_json::skip_value(t, pos, kTopMemberDepth);
        if (!ok || !after_item(t, pos, '}', closed)) return {};
    }
    // Assets alone do not make a manifest valid, because without a version or hash at the top
    // level there is nothing general to compare.
    m.valid = !m.version.empty() || !m.sha.empty();
    return m;
}

bool is_remote_update_newer(std::string_view current_version, std::string_view current_sha,
                            const UpdateManifest& manifest, std::string_view platform_key) {
    if (!manifest.valid) return false;
    // Views into the manifest's own strings. An asset entry for this platform overrides each of
    // the two separately, and only where its value is not empty.
    std::string_view remote_sha = manifest.sha, remote_version = manifest.version;
    if (!platform_key.empty()) {
        if (const auto it = manifest.assets.find(std::string(platform_key)); it != manifest.assets.end()) {
            if (!it->second.sha.empty()) remote_sha = it->second.sha;
            if (!it->second.version.empty()) remote_version = it->second.version;
        }
    }
    // The hash rule: a short hash that prefixes the full one is the same build.
    if (is_hex_hash(current_sha) && is_hex_hash(remote_sha)) {
        // When both hashes are usable they decide alone: equal over the shorter length means no
        // update, even if the version texts differ. Case is ignored.
        const size_t n = std::min(current_sha.size(), remote_sha.size());
        for (size_t i = 0; i < n; ++i)
            if (lower_hex(current_sha[i]) != lower_hex(remote_sha[i])) return true;
        return false;
    }
    // The version rule: any other version is an update, an older one too.
    // Versions are not ordered on purpose: publishing the previous release
    // is how the site rolls a bad one back.
    if (current_version.empty() || current_version == "dev" || remote_version.empty()) return false;
    // A current version without a suffix matches a remote one that only adds a suffix: "1.4.0"
    // against "1.4.0-b2" is no update. If the current one has a suffix itself, the full texts are
    // compared.
    if (current_version.find('-') == std::string_view::npos &&
        remote_version.substr(0, remote_version.find('-')) == current_version)
        return false;
    return current_version != remote_version;
}

// Accepts a path on the update site, an https address, or plain http to the local machine with a
// port.
bool is_safe_relative_or_https_asset_url(std::string_view url) {
    if (url.empty() || url.size() > kMaxAssetUrlChars) return false;
    if (url.find("..") != std::string_view::npos) return false;
    for (const char ch : url) {
        // Through unsigned char, bytes from 0x80 up compare as large values and pass; as signed
        // char they would be negative and fall under the `< '!'` test, which is meant for control
        // characters and the space.
        const auto c = static_cast<unsigned char>(ch);
        if (c < '!' || c == '"' || c == '\'' || c == ';' || c == '`') return false;
    }
    // The colon is part of the loopback prefixes, so a longer host name that merely begins with
    // "localhost" does not match.
    return url.starts_with("/") || url.starts_with("https://") || url.starts_with("http://127.0.0.1:") ||
           url.starts_with("http://localhost:");
}

void split_asset_url(std::string_view base_url, std::string_view asset_url, std::string& out_base,
                     std::string& out_path) {
    if (asset_url.starts_with("https://") || asset_url.starts_with("http://")) {
        const size_t host_at = asset_url.find("://") + 3;
        const size_t slash = asset_url.find('/', host_at);
        if (slash == std::string_view::npos) {
            out_base = std::string(asset_url);
            out_path = "/";
        } else {
            out_base = std::string(asset_url.substr(0, slash));
            out_path = std::string(asset_url.substr(slash));
        }
        return;
    }
    while (!base_url.empty() && base_url.back() == '/') base_url.remove_suffix(1);
    out_base = std::string(base_url);
    out_path = asset_url.empty() || asset_url.front() != '/' ? "/" + std::string(asset_url) : std::string(asset_url);
}

}  // namespace platform
