/*
 * Packs quest requests and the full quest state into bytes and unpacks them again. Reader and
 * writer list the fields in the same order, and that order is the wire format, so a change to one
 * needs the same change in the other. Writers cut lists that are too long, while readers refuse
 * counts above the same caps. The id lists of a sync share one pair of helpers, and a decoded
 * message counts only when the function returns true.
 */
#include "shared/protocol/quest_messages.h"

#include <algorithm>
#include <utility>

namespace tw {

QuestSyncMsg& QuestSyncMsg::operator=(QuestSyncMsg&& o) noexcept {
    // Without this check, the clears at the end would wipe the message when it is assigned to
    // itself.
    if (this == &o) return *this;
    goals = std::move(o.goals);
    pinned = std::move(o.pinned);
    completed = std::move(o.completed);
    // Numbers and the share flag are plain copies, so the source still holds them afterwards; only
    // its strings and vectors are emptied.
    npc_id = o.npc_id;
    npc_name = std::move(o.npc_name);
    offers = std::move(o.offers);
    turn_ins = std::move(o.turn_ins);
    share_pending = o.share_pending;
    share_quest_id = o.share_quest_id;
    share_from = std::move(o.share_from);
    // A moved-from string or vector is only "valid"; leave it empty for certain.
    o.goals.clear();
    o.pinned.clear();
    o.completed.clear();
    o.npc_name.clear();
    o.offers.clear();
    o.turn_ins.clear();
    o.share_from.clear();
    return *this;
}

std::vector<uint8_t> serialize_quest_action(const QuestActionMsg& m) {
    ByteWriter w(kQuestActionBytes);
    w.header(MsgType::QuestAction);
    w.u8(m.action);
    w.u32(m.quest_id);
    w.u64(m.npc_id);
    w.u8(m.reward_choice);
    return w.take();
}

bool deserialize_quest_action(const uint8_t* data, size_t len, QuestActionMsg& out) {
    if (len < kQuestActionBytes) return false;
    ByteReader r(data, len);
    if (!r.header(MsgType::QuestAction)) return false;
    const uint8_t action = r.u8();
    // Checked before anything is stored, so a refused action leaves `out` as it was.
    if (action > kQuestActionMax) return false;
    out.action = action;
    out.quest_id = r.u32();
    out.npc_id = r.u64();
    out.reward_choice = r.u8();
    return r.ok;
}

namespace {

// Ids past the cap are dropped without notice: seven pinned ids with a cap of 5 travel as the
// count 5 and the first five ids. The caps are at most 16, so the count fits its byte.
void write_ids(ByteWriter& w, const std::vector<uint32_t>& ids, size_t cap) {
    const size_t n = std::min(ids.size(), cap);
    w.u8(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) w.u32(ids[i]);
}

// False when the count is missing or above cap; a missing id reads 0 and
// clears r.ok.
bool read_ids(ByteReader& r, std::vector<uint32_t>& ids, size_t cap) {
    if (!r.has(1)) return false;
    const uint8_t n = r.u8();
    if (n > cap) return false;
    // The cap check above bounds this resize. True does not mean that every id was present, so
    // callers still have to look at r.ok.
    ids.resize(n);
    for (uint32_t& id : ids) id = r.u32();
    return true;
}

}  // namespace

std::vector<uint8_t> serialize_quest_sync(const QuestSyncMsg& m) {
    const size_t goals = std::min(m.goals.size(), kQuestSyncGoalsMax);
    // An upper bound for the body: 20 fixed bytes, 25 per goal, 148 for the 37 possible list ids
    // and 72 for the two texts.
    ByteWriter w(kQuestSyncEmptyBytes + goals * kQuestGoalWireBytes +
                 4 * (kQuestSyncPinnedMax + kQuestSyncCompletedMax + kQuestSyncOffersMax +
                      kQuestSyncTurnInsMax) +
                 kQuestNpcNameMax + kQuestShareFromMax);
    w.header(MsgType::QuestSync);
    w.u8(static_cast<uint8_t>(goals));
    for (size_t i = 0; i < goals; ++i) {
        const QuestGoalNet& g = m.goals[i];
        w.u32(g.id);
        w.u8(g.status);
        w.u8(g.step);
        w.u8(std::min(g.stepCount, kQuestStepsMax));
        w.boolean(g.pinned);
        w.u8(g.inkMask);
        // All eight progress slots travel whatever stepCount says, which keeps each goal at 4 + 5
        // + 16 = 25 bytes.
        for (uint16_t p : g.progress) w.u16(p);
    }
    write_ids(w, m.pinned, kQuestSyncPinnedMax);
    write_ids(w, m.completed, kQuestSyncCompletedMax);
    w.u64(m.npc_id);
    w.str(m.npc_name, kQuestNpcNameMax);
    write_ids(w, m.offers, kQuestSyncOffersMax);
    write_ids(w, m.turn_ins, kQuestSyncTurnInsMax);
    w.boolean(m.share_pending);
    w.u32(m.share_quest_id);
    w.str(m.share_from, kQuestShareFromMax);
    return w.take();
}

bool deserialize_quest_sync(const uint8_t* data, size_t len, QuestSyncMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::QuestSync)) return false;
    // Drops what a reused message held before. A failure further down leaves `out` partly filled,
    // while a wrong header leaves it untouched.
    out = QuestSyncMsg{};

    if (!r.has(1)) return false;
    const uint8_t goals = r.u8();
    if (goals > kQuestSyncGoalsMax) return false;
    out.goals.reserve(goals);
    for (uint8_t i = 0; i < goals; ++i) {
        QuestGoalNet g;
        g.id = r.u32();
        const uint8_t status = r.u8();
        // An unknown status refuses the whole sync, whereas a step count above 8 is merely lowered
        // to 8, so it cannot exceed the progress array.
        if (status > kGoalStatusMax) return false;
        g.status = status;
        g.step = r.u8();
        g.stepCount = std::min(r.u8(), kQuestStepsMax);
        g.pinned = r.u8() != 0;
        g.inkMask = r.u8();
        for (uint16_t& p : g.progress) p = r.u16();
        out.goals.push_back(g);
        if (!r.ok) return false;  // a cut entry ends the decode after it
    }

    if (!read_ids(r, out.pinned, kQuestSyncPinnedMax)) return false;
    if (!read_ids(r, out.completed, kQuestSyncCompletedMax)) return false;
    out.npc_id = r.u64();
    out.npc_name = r.str(kQuestNpcNameMax);
    if (r.refused) return false;
    if (!read_ids(r, out.offers, kQuestSyncOffersMax)) return false;
    if (!read_ids(r, out.turn_ins, kQuestSyncTurnInsMax)) return false;
    out.share_pending = r.u8() != 0;
    out.share_quest_id = r.u32();
    out.share_from = r.str(kQuestShareFromMax);
    return r.ok;
}

}  // namespace tw
