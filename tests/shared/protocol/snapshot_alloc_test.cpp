// Once warm, encoding into a reused buffer and decoding into a reused message
// allocate nothing. Counts every operator new of this test program.
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

#include <gtest/gtest.h>

#include "shared/protocol/world_snapshot.h"
#include "snapshot_test_util.h"

// The replacements below pair malloc with free; GCC cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> g_news{0};
}  // namespace

void* operator new(size_t n) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace tw {
namespace {

TEST(SnapshotAllocation, NoneOnceWarm) {
    std::mt19937 rng(21);
    const WorldSnapshotMsg busy = testing::canonical(testing::random_snapshot(rng, 0));
    const WorldSnapshotMsg light = testing::canonical(testing::random_snapshot(rng, -1, 10));
    std::vector<uint8_t> buf;
    WorldSnapshotMsg out;
    const size_t n_busy = encode_snapshot(busy, buf);
    const std::vector<uint8_t> busy_bytes(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n_busy));
    ASSERT_TRUE(deserialize_snapshot(busy_bytes.data(), busy_bytes.size(), out));
    const long before = g_news.load();
    for (int i = 0; i < 3; ++i) {
        const size_t n = encode_snapshot(light, buf);  // shorter lists after longer ones
        ASSERT_TRUE(deserialize_snapshot(buf.data(), n, out));
        encode_snapshot(busy, buf);
        ASSERT_TRUE(deserialize_snapshot(busy_bytes.data(), busy_bytes.size(), out));
    }
    EXPECT_EQ(g_news.load(), before);
    EXPECT_EQ(out, busy);
}

}  // namespace
}  // namespace tw
