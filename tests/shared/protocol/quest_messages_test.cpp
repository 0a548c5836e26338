/*
 * Checks the quest action and quest sync codecs by encoding a record, decoding the bytes and
 * comparing the two records. Records come from goal, quest_ids and sync_with, which derive values
 * from an index, so a list cut by the writer can be compared with a shorter one built directly.
 * raw_sync bypasses the serializer and writes counts and lengths that the serializer would cut,
 * which is how the reader's refusals are reached. Truncated input, wrong headers and moves are
 * covered too, and the last two tests pass seeds and caps to shared helpers.
 */
#include "shared/protocol/quest_messages.h"

#include <gtest/gtest.h>

#include "support/cap_rows.h"
#include "support/fuzz.h"

namespace tw {
namespace {

// Keeps its values inside the ranges the codec accepts, so a round trip returns the goal
// unchanged. An id % 6 of 3 is replaced by 5, so status takes only 0, 1, 2, 4 and 5. For id 3 that
// gives status 5, step 3, stepCount 4, pinned true and progress 300 to 307.
QuestGoalNet goal(uint32_t id) {
    QuestGoalNet g;
    g.id = 1000 + id;
    g.status = static_cast<uint8_t>(id % 6 == 3 ? 5 : id % 6);
    g.step = static_cast<uint8_t>(id % 8);
    g.stepCount = static_cast<uint8_t>(1 + id % 8);
    g.pinned = id % 2 == 1;
    g.inkMask = static_cast<uint8_t>(0xA0 + id);
    for (size_t i = 0; i < g.progress.size(); ++i) g.progress[i] = static_cast<uint16_t>(id * 100 + i);
    return g;
}

// Steps by 0x01010101 so that neighbouring ids differ in each of their four bytes: base 10 gives
// 0x0000000A, then 0x0101010B. Element i does not depend on n, so a longer list begins with the
// whole of a shorter one.
std::vector<uint32_t> quest_ids(size_t n, uint32_t base) {
    std::vector<uint32_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = base + static_cast<uint32_t>(i) * 0x01010101u;
    return v;
}

// Sizes may go beyond the caps, since nothing here limits them. Two records built with different
// sizes still share their leading elements and fill characters, which WriterCutsEveryListAndText
// relies on.
QuestSyncMsg sync_with(size_t goals, size_t pinned, size_t completed, size_t offers,
                       size_t turn_ins, size_t name_len, size_t from_len) {
    QuestSyncMsg m;
    for (size_t i = 0; i < goals; ++i) m.goals.push_back(goal(static_cast<uint32_t>(i)));
    m.pinned = quest_ids(pinned, 10);
    m.completed = quest_ids(completed, 20);
    m.npc_id = 0x8877665544332211ull;
    m.npc_name = std::string(name_len, 'N');
    m.offers = quest_ids(offers, 30);
    m.turn_ins = quest_ids(turn_ins, 40);
    m.share_pending = true;
    m.share_quest_id = 0xDEADBEEF;
    m.share_from = std::string(from_len, 'F');
    return m;
}

QuestSyncMsg full_sync_quest_messages() { return sync_with(16, 5, 16, 8, 8, kQuestNpcNameMax, kQuestShareFromMax); }

TEST(QuestAction, RoundTripLengthAndRefusal) {
    EXPECT_EQ(QuestActionMsg{}.action, 6);
    const QuestActionMsg in{2, 0x01020304u, 0x1122334455667788ull, 3};
    std::vector<uint8_t> b = serialize_quest_action(in);
    ASSERT_EQ(b.size(), 21u);
    QuestActionMsg o;
    ASSERT_TRUE(deserialize_quest_action(b.data(), b.size(), o));
    EXPECT_EQ(o, in);

    // 20 bytes: refused with the record untouched.
    QuestActionMsg kept{1, 5, 6, 7};
    EXPECT_FALSE(deserialize_quest_action(b.data(), 20, kept));
    EXPECT_EQ(kept, (QuestActionMsg{1, 5, 6, 7}));

    // The action is the first byte after the header. 8 still decodes, while 9 fails the whole
    // message instead of being folded to another value.
    b[kMsgHeaderSize] = 8;
    EXPECT_TRUE(deserialize_quest_action(b.data(), b.size(), o));
    EXPECT_EQ(o.action, 8);
    b[kMsgHeaderSize] = 9;
    EXPECT_FALSE(deserialize_quest_action(b.data(), b.size(), o));
}

TEST(QuestSync, RoundTripEveryField) {
    const QuestSyncMsg in = full_sync_quest_messages();
    const std::vector<uint8_t> b = serialize_quest_sync(in);
    // The variable part is 16 goals, 37 ids of four bytes (148 bytes) and the characters of both
    // texts. Count and length bytes are already inside kQuestSyncEmptyBytes, because an empty
    // record writes them too.
    EXPECT_EQ(b.size(), kQuestSyncEmptyBytes + 16 * kQuestGoalWireBytes + 4 * (5 + 16 + 8 + 8) +
                            kQuestNpcNameMax + kQuestShareFromMax);
    QuestSyncMsg o;
    ASSERT_TRUE(deserialize_quest_sync(b.data(), b.size(), o));
    EXPECT_EQ(o, in);
}

TEST(QuestSync, EmptyRecordIsTwentyBytes) {
    const std::vector<uint8_t> b = serialize_quest_sync(QuestSyncMsg{});
    // The 20 bytes are five list counts, two text lengths, the 8-byte npc_id, the share_pending
    // byte and the 4-byte share_quest_id: 5 + 2 + 8 + 1 + 4.
    EXPECT_EQ(b.size(), kMsgHeaderSize + 20);
    QuestSyncMsg o = full_sync_quest_messages();  // a decode starts from an empty record
    ASSERT_TRUE(deserialize_quest_sync(b.data(), b.size(), o));
    EXPECT_EQ(o, QuestSyncMsg{});
}

TEST(QuestSync, WriterCutsEveryListAndText) {
    QuestSyncMsg in = sync_with(20, 7, 19, 12, 9, 60, 45);
    in.goals[0].stepCount = 12;
    const std::vector<uint8_t> b = serialize_quest_sync(in);
    QuestSyncMsg o;
    ASSERT_TRUE(deserialize_quest_sync(b.data(), b.size(), o));
    // Equality with a record built at the caps shows that cutting keeps the front of each list and
    // text. The stepCount of 12 comes back as 8, so it is folded and the goal is kept.
    QuestSyncMsg want = sync_with(16, 5, 16, 8, 8, kQuestNpcNameMax, kQuestShareFromMax);
    want.goals[0].stepCount = 8;
    EXPECT_EQ(o, want);
    // Reading the encoded counts directly ties the cut to the writer. The reader would not trim
    // the list: it refuses a count of 17.
    EXPECT_EQ(b[kMsgHeaderSize], 16);
    EXPECT_EQ(b[kMsgHeaderSize + 1 + 16 * kQuestGoalWireBytes], 5);  // 7 pinned go out as 5
}

// Writes a quest sync by hand, with any counts and text lengths.
struct Raw {
    // The defaults describe an accepted message with empty lists and texts, so a case that names
    // one count differs from a good message only there. status and step_count matter only when
    // goals is above 0, because they are written once per goal.
    uint8_t goals = 0, pinned = 0, completed = 0, offers = 0, turn_ins = 0;
    uint8_t status = 2, step_count = 3, name_len = 0, from_len = 0;
};

// The write order must match the reader's, or a refusal would come from misaligned bytes instead
// of the value under test. One goal takes 25 bytes: a 4-byte id, five single bytes and eight u16
// values. Bodies follow their counts here, so an oversized count is not also a short message.
std::vector<uint8_t> raw_sync(const Raw& c) {
    ByteWriter w;
    w.header(MsgType::QuestSync);
    w.u8(c.goals);
    for (int i = 0; i < c.goals; ++i) {
        w.u32(static_cast<uint32_t>(i));
        w.u8(c.status);
        w.u8(1);
        w.u8(c.step_count);
        w.u8(7);  // pinned: non-zero is true
        w.u8(0);
        for (int p = 0; p < 8; ++p) w.u16(static_cast<uint16_t>(p));
    }
    auto list = [&w](uint8_t n) {
        w.u8(n);
        for (int i = 0; i < n; ++i) w.u32(static_cast<uint32_t>(i + 1));
    };
    list(c.pinned);
    list(c.completed);
    w.u64(9);
    w.u8(c.name_len);
    for (int i = 0; i < c.name_len; ++i) w.u8('n');
    list(c.offers);
    list(c.turn_ins);
    w.u8(1);
    w.u32(77);
    w.u8(c.from_len);
    for (int i = 0; i < c.from_len; ++i) w.u8('f');
    return w.take();
}

TEST(QuestSync, CapsAndRefusals) {
    struct Case {
        const char* name;
        Raw raw;
        bool ok;
    };
    // The first row sits exactly on the caps and the refused lists and texts are one past them, so
    // an off-by-one in either direction fails. Status 5 passes in that first row, while 6 is
    // refused.
    const Case cases[] = {
        {"every list at its cap", {16, 5, 16, 8, 8, 5, 8, 40, 32}, true},
        {"17 goals", {.goals = 17}, false},
        {"status 4", {.goals = 1, .status = 4}, true},
        {"status 6", {.goals = 1, .status = 6}, false},
        {"6 pinned", {.pinned = 6}, false},
        {"17 completed", {.completed = 17}, false},
        {"9 offers", {.offers = 9}, false},
        {"9 turn-ins", {.turn_ins = 9}, false},
        {"npc name of 41", {.name_len = 41}, false},
        {"share from of 33", {.from_len = 33}, false},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> b = raw_sync(c.raw);
        QuestSyncMsg o;
        EXPECT_EQ(deserialize_quest_sync(b.data(), b.size(), o), c.ok) << c.name;
    }

    // The reader folds a step count of 12 to 8 as well, so the limit holds for bytes that did not
    // come from this serializer.
    Raw folds;
    folds.goals = 1;
    folds.step_count = 12;
    const std::vector<uint8_t> b = raw_sync(folds);
    QuestSyncMsg o;
    ASSERT_TRUE(deserialize_quest_sync(b.data(), b.size(), o));
    EXPECT_EQ(o.goals[0].stepCount, 8);
    EXPECT_TRUE(o.goals[0].pinned);
    EXPECT_TRUE(o.share_pending);
}

TEST(QuestSync, TruncationKeepsWhatWasRead) {
    const QuestSyncMsg in = full_sync_quest_messages();
    std::vector<uint8_t> b = serialize_quest_sync(in);

    // Cut inside share_from: false, every earlier field filled.
    std::vector<uint8_t> cut(b.begin(), b.end() - 3);
    QuestSyncMsg o;
    EXPECT_FALSE(deserialize_quest_sync(cut.data(), cut.size(), o));
    // The length byte promises three more characters than remain, so share_from stays empty
    // instead of holding a partial text.
    QuestSyncMsg want = in;
    want.share_from.clear();
    EXPECT_EQ(o, want);

    // Cut inside the third goal entry: that entry is the last one read.
    cut.assign(b.begin(), b.begin() + kMsgHeaderSize + 1 + 2 * kQuestGoalWireBytes + 10);
    // Starting from a full record makes leftovers visible. The cut leaves 10 bytes of the third
    // entry: the id, the five single bytes and half of progress[0]. The entry is already in the
    // list when its read fails, hence the size of 3.
    o = full_sync_quest_messages();
    EXPECT_FALSE(deserialize_quest_sync(cut.data(), cut.size(), o));
    ASSERT_EQ(o.goals.size(), 3u);
    EXPECT_EQ(o.goals[1], in.goals[1]);
    EXPECT_EQ(o.goals[2].id, in.goals[2].id);
    EXPECT_TRUE(o.pinned.empty());  // reset before reading

    // A wrong header leaves the record alone.
    b[6] = static_cast<uint8_t>(MsgType::QuestAction);
    // Refilled because the previous decode emptied it. The header has to be checked before the
    // record is reset, or a message of another type would wipe it.
    o = full_sync_quest_messages();
    EXPECT_FALSE(deserialize_quest_sync(b.data(), b.size(), o));
    EXPECT_EQ(o, full_sync_quest_messages());
}

TEST(QuestSync, MoveLeavesSourceEmpty) {
    QuestSyncMsg src = full_sync_quest_messages();
    QuestSyncMsg dst;
    dst = std::move(src);
    EXPECT_EQ(dst, full_sync_quest_messages());
    // The standard leaves a moved-from string valid but unspecified, so emptiness is a promise the
    // message type itself has to keep.
    EXPECT_TRUE(src.npc_name.empty());
    EXPECT_TRUE(src.share_from.empty());
    EXPECT_TRUE(src.goals.empty());
    QuestSyncMsg& self = dst;
    // self is another name for dst, so this moves the record onto itself. An assignment that
    // clears its source without checking for this would lose the contents.
    dst = std::move(self);
    EXPECT_EQ(dst, full_sync_quest_messages());
}

TEST(QuestMessages, HostileBytesNeverCrash) {
    QuestActionMsg a;
    testing::fuzz_decoder({serialize_quest_action(QuestActionMsg{2, 7, 9, 1})},
                          [&](const uint8_t* d, size_t n) { deserialize_quest_action(d, n, a); });
    QuestSyncMsg s;
    testing::fuzz_decoder(
        {serialize_quest_sync(full_sync_quest_messages()), serialize_quest_sync(sync_with(2, 1, 3, 1, 1, 5, 4))},
        [&](const uint8_t* d, size_t n) { deserialize_quest_sync(d, n, s); });
}

TEST(QuestCaps, EveryListAndTextAtAndOverItsCap) {
    using testing::list_row;
    using testing::text_row;
    using M = QuestSyncMsg;
    // The sample needs a status the reader accepts; otherwise the message would be refused at any
    // list length and the cap would not be what is measured.
    QuestGoalNet goal;
    goal.id = 7;
    goal.status = 2;
    testing::expect_cap_rows<M>(
        {list_row<M, QuestGoalNet>("goals", kQuestSyncGoalsMax, &M::goals, goal, serialize_quest_sync),
         list_row<M, uint32_t>("pinned", kQuestSyncPinnedMax, &M::pinned, 0x01020304u, serialize_quest_sync),
         list_row<M, uint32_t>("completed", kQuestSyncCompletedMax, &M::completed, 0x01020304u, serialize_quest_sync),
         list_row<M, uint32_t>("offers", kQuestSyncOffersMax, &M::offers, 0x01020304u, serialize_quest_sync),
         list_row<M, uint32_t>("turn-ins", kQuestSyncTurnInsMax, &M::turn_ins, 0x01020304u, serialize_quest_sync),
         text_row<M>("npc name", kQuestNpcNameMax, &M::npc_name, serialize_quest_sync),
         text_row<M>("share from", kQuestShareFromMax, &M::share_from, serialize_quest_sync)},
        deserialize_quest_sync);
}

}  // namespace
}  // namespace tw
