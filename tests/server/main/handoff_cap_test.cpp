/*
 * Checks the choice of peers to cut off, and the log line about it, on plain in-memory queues
 * without network or threads. Each case builds a queue, lets cut_largest_backlogs weigh and
 * release commands through two callbacks, then compares the ids cut and what is left. A cut peer
 * loses all its waiting commands but still takes up one command of the cap, for its disconnect.
 */
#include "server/main/handoff_cap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tw {
namespace {

// seq is the position in the original queue, which lets the checks notice reordering.
struct Cmd {
    uint32_t conn = 0;
    size_t bytes = 0;
    int seq = 0;
};

std::vector<Cmd> queue_of(const std::vector<std::pair<uint32_t, size_t>>& items) {
    std::vector<Cmd> q;
    for (const auto& [conn, bytes] : items) q.push_back({conn, bytes, static_cast<int>(q.size())});
    return q;
}

// Who is cut, in which order, and that the commands kept stay in order and
// every removed one is released exactly once.
TEST(HandoffCap, CutsTheLargestBacklogsUntilWithinTheCap) {
    struct Case {
        const char* name;
        HandoffCap cap;
        std::vector<std::pair<uint32_t, size_t>> items;
        std::vector<uint32_t> cut;
    };
    // Second case: five commands against a cap of 4. Peers 1 and 2 tie at 2 bytes and 2 commands,
    // so the lower id goes; 3 commands remain, plus one disconnect, exactly 4.
    const std::vector<Case> cases = {
        {"within the cap: nothing", {4, 100}, {{1, 10}, {2, 10}, {1, 10}}, {}},
        {"exactly at the cap with the disconnect", {4, 100}, {{1, 1}, {2, 1}, {1, 1}, {3, 1}, {2, 1}}, {1}},
        {"bytes decide before counts", {100, 50}, {{1, 40}, {2, 5}, {2, 5}, {2, 5}, {1, 1}}, {1}},
        {"counts break a tie of bytes", {3, 100}, {{5, 2}, {6, 1}, {6, 1}, {7, 1}}, {6}},
        {"the lower id breaks a full tie", {4, 100}, {{9, 1}, {9, 1}, {4, 1}, {4, 1}, {8, 1}}, {4}},
        {"several until within", {3, 1000}, {{1, 9}, {2, 8}, {3, 7}, {1, 1}, {2, 1}, {3, 1}}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::vector<Cmd> q = queue_of(c.items);
        // The 99 is there beforehand to show that earlier entries survive.
        std::vector<uint32_t> cut = {99};  // ids cut are appended
        std::vector<int> released;
        cut_largest_backlogs(
            q, c.cap, cut, [](const Cmd& x) { return HandoffWeight{x.conn, x.bytes}; },
            [&](Cmd& x) { released.push_back(x.seq); });
        std::vector<uint32_t> want = {99};
        want.insert(want.end(), c.cut.begin(), c.cut.end());
        EXPECT_EQ(cut, want) << c.name;
        size_t bytes = 0;
        for (const Cmd& x : q) bytes += x.bytes;
        EXPECT_LE(q.size() + c.cut.size(), c.cap.max_commands) << c.name;
        EXPECT_LE(bytes, c.cap.max_bytes) << c.name;
        // Kept and released together must make up the input, so a command dropped without release
        // shows up.
        EXPECT_EQ(q.size() + released.size(), c.items.size()) << c.name;
        for (size_t i = 1; i < q.size(); ++i) EXPECT_LT(q[i - 1].seq, q[i].seq) << c.name;
        for (const Cmd& x : q) {
            for (uint32_t gone : c.cut) EXPECT_NE(x.conn, gone) << c.name;
        }
    }
}

// Every cut-off is counted; only the first is logged.
TEST(HandoffCap, FirstCutOffLoggedOnceAndEveryOneCounted) {
    FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    uint64_t count = 0;
    for (uint32_t conn : {7u, 8u, 9u}) note_handoff_cut_off(count, log, "network", "peer", HandoffCap{16, 1024}, conn);
    EXPECT_EQ(count, 3u);
    // Needed between writing and reading the same stream, and it returns to the start.
    std::rewind(log);
    std::string text;
    for (int ch; (ch = std::fgetc(log)) != EOF;) text.push_back(static_cast<char>(ch));
    std::fclose(log);
    // The whole log is compared, so a second line for peer 8 or 9 would fail.
    EXPECT_EQ(text, "[server] network hand-off queue over its cap (16 commands, 1024 bytes): peer 7 with the largest "
                    "backlog cut off; later cut-offs are only counted\n");
}

}  // namespace
}  // namespace tw
