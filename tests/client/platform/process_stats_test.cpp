#include "client/platform/process_stats.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tw::glue {
namespace {

TEST(ProcessStats, ResidentMemoryFromAStatusText) {
    struct Row {
        const char* text;
        bool valid;
        double now_mb, peak_mb;
    };
    const Row rows[] = {
        {"Name:\ttarnwick\nVmHWM:\t  409600 kB\nVmRSS:\t  204800 kB\nThreads:\t9\n", true, 200.0, 400.0},
        {"VmRSS:\t1024 kB\nVmHWM:\t2048 kB", true, 1.0, 2.0},            // no final newline
        {"VmRSS:\t1024 kB\n", false, 0, 0},                             // the peak is missing
        {"VmRSS:\t kB\nVmHWM:\t2048 kB\n", false, 0, 0},                // no digits
        {"VmRSS:\t12x4 kB\nVmHWM:\t2048 kB\n", false, 0, 0},            // junk inside the number
        {"VmRSS:\t1024 MB\nVmHWM:\t2048 kB\n", false, 0, 0},            // a unit we do not read
        {"VmRSS:\t99999999999999999999 kB\nVmHWM:\t2048 kB\n", false, 0, 0},  // would overflow
        {"XVmRSS:\t1024 kB\nVmHWM:\t2048 kB\n", false, 0, 0},           // the key only at a line start
        {"", false, 0, 0},
    };
    for (const Row& r : rows) {
        const ResidentMemory m = parse_resident_memory(r.text);
        EXPECT_EQ(m.valid, r.valid) << r.text;
        if (!r.valid) continue;
        EXPECT_DOUBLE_EQ(m.now_mb, r.now_mb) << r.text;
        EXPECT_DOUBLE_EQ(m.peak_mb, r.peak_mb) << r.text;
    }
}

// Freed small blocks between live ones stay resident until they are given
// back: 96 MB of 4 KB blocks, every eighth kept live, are freed; the due
// release gives at least half of them back to the system, and a check
// before its time (or with little free) gives back nothing.
#if defined(__SANITIZE_ADDRESS__)
#define TW_HEAP_IS_MALLOCS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_HEAP_IS_MALLOCS 0
#endif
#endif
#ifndef TW_HEAP_IS_MALLOCS
#define TW_HEAP_IS_MALLOCS 1
#endif

TEST(ProcessStats, TheFreedHeapBetweenLiveBlocksIsGivenBackWhenDue) {
    if (!TW_HEAP_IS_MALLOCS) GTEST_SKIP() << "the address sanitizer's allocator stands in for the C library's heap";
    constexpr size_t kBlock = 4096, kBlocks = 96 * 256;  // 96 MB
    std::vector<std::unique_ptr<char[]>> blocks(kBlocks);
    for (auto& b : blocks) {
        b.reset(new char[kBlock]);
        for (size_t i = 0; i < kBlock; i += 512) b[i] = 1;  // resident, not only reserved
    }
    for (size_t i = 0; i < kBlocks; ++i)
        if (i % 8 != 0) blocks[i].reset();
    FreeHeapRelease r;
    ASSERT_GT(free_heap_mb(), kFreeHeapReleaseMb);
    const ResidentMemory before = resident_memory();
    ASSERT_TRUE(release_free_heap_when_due(r, 100.0));
    const ResidentMemory after = resident_memory();
    ASSERT_TRUE(before.valid && after.valid);
    EXPECT_GT(before.now_mb - after.now_mb, 0.5 * 96.0 * 7.0 / 8.0) << before.now_mb << " -> " << after.now_mb;
    EXPECT_EQ(r.releases, 1u);
    // Not again before its time, and not while little is free.
    for (size_t i = 0; i < kBlocks; i += 8) blocks[i].reset();
    EXPECT_FALSE(release_free_heap_when_due(r, 100.0 + kFreeHeapCheckS / 2.0));
    release_free_heap();
    EXPECT_FALSE(release_free_heap_when_due(r, 100.0 + kFreeHeapCheckS));
    EXPECT_EQ(r.releases, 1u);
}

TEST(ProcessStats, ThisProcessHasResidentMemoryAndAnAge) {
    const ResidentMemory m = resident_memory();
    ASSERT_TRUE(m.valid);
    EXPECT_GT(m.now_mb, 0.0);
    EXPECT_GE(m.peak_mb, m.now_mb);
    EXPECT_GT(seconds_since_start(), 0.0);
}

}  // namespace
}  // namespace tw::glue
