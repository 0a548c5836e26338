// Where the two model files come from, and the copies built into the client.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace tw {

// The generated models embedded at build time, with their SHA-256 digests
// (lowercase hexadecimal).
extern const unsigned char kKestrelvaneSkeletonGlb[];
extern const size_t kKestrelvaneSkeletonGlbSize;
extern const char kKestrelvaneSkeletonGlbSha256[];
extern const unsigned char kWorldKitsGlb[];
extern const size_t kWorldKitsGlbSize;
extern const char kWorldKitsGlbSha256[];

constexpr const char* kSkeletonModelFile = "kestrelvane_skeleton.glb";
constexpr const char* kWorldKitsModelFile = "world_kits.glb";
// A model file counts only when larger than this.
constexpr uintmax_t kMinModelFileBytes = 64;
// A model file past this is refused unread (its whole content is held in memory).
constexpr uintmax_t kMaxModelFileBytes = 64u << 20;

// The bytes to parse: the file's content when one was chosen, else the
// built-in copy. `from_file` with empty `file` bytes means the chosen file
// could not be read whole (too large or a short read): the parse then fails.
struct ModelSource {
    std::vector<uint8_t> file;
    bool from_file = false;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// The candidates in order: `cwd`/"assets"/name, the parent of `cwd`'s
// "assets"/name (each taken when it opens for reading and is larger than 64
// bytes), else the built-in copy.
ModelSource choose_model_source(const std::filesystem::path& cwd, const char* file_name, const uint8_t* builtin,
                                size_t builtin_size);

struct GlbModel;

// The three reader stages over a model's bytes; a stage that fails prints
// its line of `stage_lines` (parse, load buffers, validate) to standard
// error.
bool read_model_or_report(const uint8_t* data, size_t size, GlbModel& model, const char* const (&stage_lines)[3]);

// Reads a whole regular file of at most `max_bytes`; false when it cannot
// be opened, is larger, or reads short.
bool read_whole_file(const std::filesystem::path& path, uintmax_t max_bytes, std::vector<uint8_t>& out);

}  // namespace tw
