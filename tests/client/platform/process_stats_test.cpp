#include "client/platform/process_stats.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(ProcessStats, ThisProcessHasResidentMemoryAndAnAge) {
    const ResidentMemory m = resident_memory();
    ASSERT_TRUE(m.valid);
    EXPECT_GT(m.now_mb, 0.0);
    EXPECT_GE(m.peak_mb, m.now_mb);
    EXPECT_GT(seconds_since_start(), 0.0);
}

}  // namespace
}  // namespace tw::glue
