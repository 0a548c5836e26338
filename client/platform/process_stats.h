// What the client tells of its own process: the time since it started and
// its resident memory, for the start-up and exit log lines.
#pragma once

#include <string_view>

namespace tw::glue {

// Seconds since the program's static initialisation (its start, for the
// log's purposes).
double seconds_since_start();

struct ResidentMemory {
    bool valid = false;
    double now_mb = 0.0;   // VmRSS
    double peak_mb = 0.0;  // VmHWM
};

// Reads the resident and peak resident sizes from the text of a
// /proc/<pid>/status file. A missing, malformed or absurd field leaves the
// result invalid.
ResidentMemory parse_resident_memory(std::string_view status_text);

// This process's resident memory (bounded read of /proc/self/status).
ResidentMemory resident_memory();

// Gives the heap's free pages back to the system. The start-up's bakes and
// the first world frame's cache builds leave tens of megabytes of freed
// temporaries that the allocator would otherwise keep resident for good
// (their sizes have raised its threshold for mapping large blocks apart).
void release_free_heap();

// During play the same holds for every freed small block (below the 256 KB
// of blocks mapped apart): the world's rebuilds, the software renderer's
// per-draw records and the frame's temporaries free hundreds of megabytes
// between live blocks, which the allocator keeps resident, so the resident
// size kept every high-water mark of play (a fifth of it free heap after ten
// minutes in the hub). The frame therefore looks at the heap's free bytes
// every few seconds and gives them back once they pass a bound.
inline constexpr double kFreeHeapCheckS = 5.0;
inline constexpr double kFreeHeapReleaseMb = 48.0;
struct FreeHeapRelease {
    double next_check_s = 0.0;  // on the caller's clock
    unsigned long long checks = 0;    // times the free bytes were looked at
    unsigned long long releases = 0;  // times they were given back
};
// The heap's free bytes in all its arenas, MB.
double free_heap_mb();
// At most every kFreeHeapCheckS of `now_s` (real time: a clock that runs
// slow lets the free bytes pile up between looks): when the heap holds more
// than kFreeHeapReleaseMb free, gives it back (release_free_heap). True when
// it did.
bool release_free_heap_when_due(FreeHeapRelease& r, double now_s);

// At the program's start: blocks from 256 KB up are mapped apart and given
// back whole when freed, instead of the allocator's threshold rising to the
// size of the largest block freed so far (the start-up's bakes free blocks of
// many megabytes, and every later one of that size would then stay resident).
void map_large_blocks_apart();

// With TW_STARTUP_STEPS=1 in the environment, one "[startup]" line: the step
// just finished, the time since start and the memory resident now (the
// start-up's steps, to see where the time to the first world frame goes).
// Without it nothing happens.
void note_startup_step(const char* step);
// True when TW_STARTUP_STEPS=1 asks for the start-up's lines.
bool startup_steps_asked();

// Where the process's resident memory lies: from /proc/self/smaps_rollup
// (anonymous and file-backed resident kilobytes) and the allocator's own
// figures (bytes handed out from its heap and from blocks mapped apart).
struct MemoryBreakdown {
    bool valid = false;
    double rss_mb = 0.0, anon_mb = 0.0, file_mb = 0.0;
    double heap_in_use_mb = 0.0;   // the allocator's heap blocks in use
    double mapped_apart_mb = 0.0;  // its blocks mapped apart (all in use)
    double heap_free_mb = 0.0;     // free in its heap, not yet given back
};
MemoryBreakdown memory_breakdown();

}  // namespace tw::glue
