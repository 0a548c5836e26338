// Choosing a model's bytes (see model_source.h).
#include "client/assets/model_source.h"

#include "client/assets/glb_reader.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace tw {

// The size limit is checked before any memory is allocated, and `out` is assigned only once the
// full count has arrived, so a failed read leaves the caller's vector as it was.
bool read_whole_file(const std::filesystem::path& path, uintmax_t max_bytes, std::vector<uint8_t>& out) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > max_bytes) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    if (static_cast<uintmax_t>(in.gcount()) != size) return false;
    out = std::move(bytes);
    return true;
}

bool read_model_or_report(const uint8_t* data, size_t size, GlbModel& model, const char* const (&stage_lines)[3]) {
    int stage = 0;
    std::string reason;
    if (glb_read_model(data, size, model, stage, reason)) return true;
    // Stages count from 1, so a failing reader must have set `stage` to 1, 2 or 3 to pick its
    // line.
    std::fputs(stage_lines[stage - 1], stderr);
    return false;
}

ModelSource choose_model_source(const std::filesystem::path& cwd, const char* file_name, const uint8_t* builtin,
                                size_t builtin_size) {
    ModelSource src;
    for (const std::filesystem::path& dir : {cwd / "assets", cwd.parent_path() / "assets"}) {
        const std::filesystem::path p = dir / file_name;
        std::error_code ec;
        const uintmax_t size = std::filesystem::file_size(p, ec);
        if (ec || size <= kMinModelFileBytes || !std::ifstream(p, std::ios::binary)) continue;
        src.from_file = true;
        // A candidate that got this far is final: a failed read gives empty bytes, not a try at
        // the next folder or the built-in copy.
        if (!read_whole_file(p, kMaxModelFileBytes, src.file)) src.file.clear();
        // `data` points into the record's own vector; moving the record keeps it valid, while a
        // copy would still point at the original's buffer.
        src.data = src.file.data();
        src.size = src.file.size();
        return src;
    }
    src.data = builtin;
    src.size = builtin_size;
    return src;
}

}  // namespace tw
