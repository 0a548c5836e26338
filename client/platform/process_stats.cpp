/*
 * Measures the process for the log and keeps its heap from holding on to freed memory. Sizes come
 * from two sources: kernel text files under /proc/self, read into a fixed buffer and searched by
 * one strict line parser, and glibc's own allocator counters. The periodic release keeps its state
 * in a struct the caller owns, while the start time and the start-up logging switch are fixed once
 * per process.
 */
#include "client/platform/process_stats.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace tw::glue {
namespace {

const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

constexpr size_t kStatusReadCap = 16384;           // a status file is a few kilobytes
constexpr uint64_t kMaxPlausibleKb = 1ull << 40;   // a petabyte: anything above is a bad field
constexpr double kKbPerMb = 1024.0;

// The kilobytes after "<key>:" at a line start; false when absent or malformed.
bool field_kb(std::string_view text, std::string_view key, uint64_t& kb) {
    for (size_t at = 0; at < text.size();) {
        // With no further newline, find returns npos and min turns it into the text's end, so an
        // unterminated last line is still read.
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // The size test must come first, as it keeps line[key.size()] in range. Requiring the
        // colon right there stops "Rss" from matching a longer name that begins with it.
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':') continue;
        size_t i = key.size() + 1;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        uint64_t v = 0;
        size_t digits = 0;
        for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i, ++digits) {
            v = v * 10 + static_cast<uint64_t>(line[i] - '0');
            // Checked after each digit, so v is at most 2^40 before the next multiplication and
            // cannot wrap, however long the number is.
            if (v > kMaxPlausibleKb) return false;
        }
        // The unit must end the line exactly: "VmRSS: 2048 kB" yields 2048, while a missing unit
        // or trailing text is refused.
        if (digits == 0 || line.substr(i) != " kB") return false;
        kb = v;
        return true;
    }
    return false;
}

}  // namespace

double seconds_since_start() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - kProgramStart).count();
}

ResidentMemory parse_resident_memory(std::string_view status_text) {
    ResidentMemory m;
    uint64_t rss = 0, hwm = 0;
    if (!field_kb(status_text, "VmRSS", rss) || !field_kb(status_text, "VmHWM", hwm)) return m;
    m.valid = true;
    m.now_mb = static_cast<double>(rss) / kKbPerMb;
    m.peak_mb = static_cast<double>(hwm) / kKbPerMb;
    return m;
}

ResidentMemory resident_memory() {
    std::FILE* f = std::fopen("/proc/self/status", "rb");
    if (f == nullptr) return {};
    char buf[kStatusReadCap];
    const size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    return parse_resident_memory(std::string_view(buf, n));
}

void release_free_heap() { malloc_trim(0); }

double free_heap_mb() {
    const struct mallinfo2 mi = mallinfo2();
    return static_cast<double>(mi.fordblks) / (1024.0 * 1024.0);
}

bool release_free_heap_when_due(FreeHeapRelease& r, double now_s) {
    // Written as a negation so that a NaN time also returns false instead of setting a NaN
    // deadline.
    if (!(now_s >= r.next_check_s)) return false;
    // Counted from now and not from the old deadline, so a long gap leads to one look, not a
    // burst. It moves even when too little is free to release.
    r.next_check_s = now_s + kFreeHeapCheckS;
    ++r.checks;
    if (free_heap_mb() <= kFreeHeapReleaseMb) return false;
    release_free_heap();
    ++r.releases;
    return true;
}

void map_large_blocks_apart() {
    constexpr int kMapApartBytes = 256 * 1024;
    // Setting the threshold explicitly also turns off glibc's automatic raising of it.
    mallopt(M_MMAP_THRESHOLD, kMapApartBytes);
}

bool startup_steps_asked() {
    // The environment is read on the first call only; later changes to the variable have no
    // effect.
    static const bool on = [] {
        const char* v = std::getenv("TW_STARTUP_STEPS");
        return v != nullptr && std::strcmp(v, "1") == 0;
    }();
    return on;
}

MemoryBreakdown memory_breakdown() {
    MemoryBreakdown m;
    std::FILE* f = std::fopen("/proc/self/smaps_rollup", "rb");
    if (f == nullptr) return m;
    char buf[kStatusReadCap];
    const size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    const std::string_view text(buf, n);
    uint64_t rss = 0, anon = 0, file = 0;
    if (!field_kb(text, "Rss", rss) || !field_kb(text, "Anonymous", anon)) return m;
    // Guarded because the values are unsigned, and a difference below zero would wrap to a huge
    // size.
    file = rss >= anon ? rss - anon : 0;
    const struct mallinfo2 mi = mallinfo2();
    constexpr double kBytesPerMb = 1024.0 * 1024.0;
    m.valid = true;
    m.rss_mb = static_cast<double>(rss) / kKbPerMb;
    m.anon_mb = static_cast<double>(anon) / kKbPerMb;
    m.file_mb = static_cast<double>(file) / kKbPerMb;
    m.heap_in_use_mb = static_cast<double>(mi.uordblks) / kBytesPerMb;
    m.mapped_apart_mb = static_cast<double>(mi.hblkhd) / kBytesPerMb;
    m.heap_free_mb = static_cast<double>(mi.fordblks) / kBytesPerMb;
    return m;
}

void note_startup_step(const char* step) {
    if (!startup_steps_asked()) return;
    const ResidentMemory m = resident_memory();
    // An unreadable status file shows as 0 MB; the step and time are still logged.
    std::printf("[startup] %-24s %7.3f s  resident %5.0f MB\n", step, seconds_since_start(), m.valid ? m.now_mb : 0.0);
    // Flushed at once so the line is out even if a later step ends the process abruptly.
    std::fflush(stdout);
}

}  // namespace tw::glue
