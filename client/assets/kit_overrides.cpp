// Verified cached world-kit overrides (see kit_overrides.h and the world-kit
// library record in world_kit_types.h).
#include "client/assets/kit_overrides.h"

#include "client/assets/glb_reader.h"
#include "client/assets/model_source.h"
#include "client/assets/world_kit_library.h"
#include "shared/base/sha256.h"

#include <cstdlib>
#include <cstring>

namespace tw {
namespace {

// Replaces kit meshes in the library with ones read from GLB bytes, usually cache files named
// after their SHA-256 digest. The directory loader filters files by name and size, then passes
// each one's bytes to override_kit_from_glb, which compares the digest, has the payload validated
// and parsed, and only then swaps the mesh into its slot. A payload refused at any step leaves the
// existing kit as it was, and the reason is written only when the caller supplied a string for it.
bool refuse(std::string* error_out, const char* why) {
    if (error_out != nullptr) *error_out = why;
    return false;
}

std::string ascii_lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// Tries every offset, so a signature is found inside the JSON or the binary chunk as well as at
// the front. The early return also keeps size - 8 from wrapping round. Each offset has at least 8
// bytes after it, so signature lengths must not exceed 8.
bool has_forbidden_bitmap_signature(const uint8_t* data, size_t size) {
    if (size < 8) return false;
    for (size_t at = 0; at <= size - 8; ++at)
        for (const BitmapSignature& s : kForbiddenSignatures)
            if (std::memcmp(data + at, s.bytes.data(), s.length) == 0) return true;
    return false;
}

std::filesystem::path WorldKitAssetLibrary::default_asset_cache_dir() {
    const char* dir = std::getenv("TARNWICK_ASSET_CACHE_DIR");
    // A variable that is set but empty counts as unset, here and for HOME.
    if (dir != nullptr && dir[0] != '\0') return dir;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return std::filesystem::path(home) / "Library" / "Caches" / "TarnWick" / "assets";
    std::error_code ec;
    // The error_code overload does not throw. If it fails it returns an empty path, and the result
    // is then relative.
    return std::filesystem::current_path(ec) / ".tarnwick-asset-cache";
}

bool WorldKitAssetLibrary::validate_and_parse_zero_bitmap_glb(const uint8_t* data, size_t size,
                                                              WorldKitMeshTemplate& out, std::string* error_out) {
    if (data == nullptr || size < kMinOverrideBytes || size > kMaxOverrideBytes)
        return refuse(error_out, "GLB payload outside 20..262144 byte cap");
    if (has_forbidden_bitmap_signature(data, size))
        return refuse(error_out, "GLB binary payload contains forbidden bitmap signature");
    GlbModel model;
    std::string reason;
    // The stage's own reason is dropped; callers see only these fixed texts.
    if (!glb_parse(data, size, model, reason)) return refuse(error_out, "cgltf_parse failed");
    if (!glb_load_buffers(model, reason) || !glb_validate(model, reason))
        return refuse(error_out, "cgltf_load_buffers or cgltf_validate failed");
    if (model.images > 0 || model.textures > 0 || model.samplers > 0)
        return refuse(error_out, "GLB violates zero-bitmap rule (images/textures/samplers > 0)");
    // glb_load_buffers accepts base64 data URIs, so they have to be turned away here. That leaves
    // the file's binary chunk as the only source of mesh data.
    for (const GlbBuffer& b : model.buffers)
        if (b.has_uri && !b.uri.empty()) return refuse(error_out, "GLB external/data buffer URI forbidden");
    if (model.meshes.empty()) return refuse(error_out, "GLB contains 0 meshes");
    // Extraction fills a scratch mesh, so out changes only on success. Only the first mesh is
    // used, and the budget counts indices, both limits included.
    WorldKitMeshTemplate scratch;
    if (!extract_cgltf_mesh(model, model.meshes[0], scratch) || scratch.indices.size() < kMinOverrideIndices ||
        scratch.indices.size() > kMaxOverrideIndices)
        return refuse(error_out, "GLB mesh extraction failed or triangle budget invalid");
    out = std::move(scratch);
    return true;
}

int WorldKitAssetLibrary::override_kit_from_glb(WorldKitId id, const uint8_t* data, size_t size,
                                                const std::string* expected_hex, std::string* error_out) {
    // A null or empty digest skips the comparison. With a digest given, null data yields an empty
    // string and so a mismatch.
    if (expected_hex != nullptr && !expected_hex->empty()) {
        const std::string got = data != nullptr ? sha256_hex(data, size) : std::string();
        // Only the expected side is lowered, so this relies on sha256_hex giving lower-case
        // digits.
        if (got != ascii_lower(*expected_hex)) {
            refuse(error_out, "GLB sha256 mismatch");
            return 0;
        }
    }
    WorldKitMeshTemplate fresh;
    if (!validate_and_parse_zero_bitmap_glb(data, size, fresh, error_out)) return 0;
    // The modulo keeps the slot below kWorldKitLibraryKits; an id equal to that count lands on
    // slot 0.
    kits[static_cast<size_t>(id) % kWorldKitLibraryKits] = std::move(fresh);
    return 1;
}

unsigned WorldKitAssetLibrary::load_cached_world_assets_from_dir(
    const std::filesystem::path& dir, const std::vector<std::pair<WorldKitId, std::string>>& overrides) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec) || overrides.empty()) return 0;
    unsigned count = 0;
    for (const auto& [id, text] : overrides) {
        const std::string hex = ascii_lower(text);
        if (hex.size() != kOverrideDigestChars) continue;
        const std::filesystem::path file = dir / (hex + kOverrideFileSuffix);
        const uintmax_t size = std::filesystem::file_size(file, ec);
        // file_size sets or clears ec on each call, so an error from one entry does not carry over
        // to the next. Missing and badly sized files are skipped before any bytes are read.
        if (ec || size < kMinOverrideBytes || size > kMaxOverrideBytes) continue;
        std::vector<uint8_t> bytes;
        if (!read_whole_file(file, kMaxOverrideBytes, bytes)) continue;
        // Passing hex ties the contents to the file name. Each success adds 1, so two good entries
        // for the same id count twice and the later one stays.
        count += static_cast<unsigned>(override_kit_from_glb(id, bytes.data(), bytes.size(), &hex, nullptr));
    }
    return count;
}

}  // namespace tw
