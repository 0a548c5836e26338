#pragma once
// A private scratch file per fuzzing process, for targets whose readers work
// on files: the input is written to it whole before each run.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "server/sync/spool_journal.h"

namespace tw::fuzz {

// <TMPDIR or /tmp>/tw_fuzz_<tag>_<pid>/spool.jsonl, its folder made private.
inline std::string make_scratch_path(const char* tag) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = (tmp && tmp[0] == '/') ? tmp : "/tmp";
    dir += std::string("/tw_fuzz_") + tag + "_" + std::to_string(::getpid());
    std::string reason;
    const std::string file = dir + "/spool.jsonl";
    if (!prepare_spool_dir(file, reason)) std::abort();
    return file;
}

inline void write_scratch(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

}  // namespace tw::fuzz
