#include "client/session/jitter_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "shared/protocol/snapshot_set_pieces.h"

namespace tw {

namespace {

constexpr double kJitterRiseRate = 0.18;
constexpr double kJitterFallRate = 0.035;
constexpr double kOffsetEarlyRate = 0.12;  // packets earlier than expected pull the offset fast
constexpr double kOffsetLateRate = 0.035;

// A name slot that is still empty takes the stand's name, cut to 23
// characters and terminated; a filled slot keeps its text.
void keep_saved_build_names(const WorldSnapshotMsg& s, SavedBuildNames& names) {
    for (size_t i = 0; i < names.slots.size(); ++i) {
        const char* from = s.armory_stands[i].standName;
        const size_t n = strnlen(from, kStandNameCapacity - 1);
        std::array<char, kStandNameCapacity>& slot = names.slots[i];
        if (n == 0 || slot[0] != '\0') continue;
        std::memcpy(slot.data(), from, n);
        slot[n] = '\0';
    }
}

// The server leaves out the slow sections that did not change; they carry
// over from the current snapshot. The vault travels with the armory stands
// under one presence flag, so both carry over together.
void complete_delta(WorldSnapshotMsg& s, const CurrentSnapshot& current, SavedBuildNames* names) {
    if (s.vault_included != 0 && names != nullptr) keep_saved_build_names(s, *names);
    if (!current.held) return;
    const WorldSnapshotMsg& c = current.snapshot;
    if (s.vault_included == 0) {
        s.vault = c.vault;
        s.armory_stands = c.armory_stands;
    }
    if (s.classes_included == 0) {
        s.active_class_actions = c.active_class_actions;
        s.custom_classes = c.custom_classes;
    }
}

void update_clock(JitterBuffer& jb, double raw) {
    if (!jb.seeded) {
        jb.offset_s = raw;
        jb.jitter_s = kJitterSeedS;
        jb.delay_s = kDelayMinS;
        jb.seeded = true;
        return;
    }
    const double e = std::fabs(raw - jb.offset_s);
    if (!(e <= kOffsetRebaseS)) {
        jb.offset_s = raw;  // a jump in the clock: re-base, keep the jitter
        return;
    }
    const double k = e > jb.jitter_s ? kJitterRiseRate : kJitterFallRate;
    jb.jitter_s += (std::min(e, kJitterSampleCapS) - jb.jitter_s) * k;
    const double m = raw < jb.offset_s ? kOffsetEarlyRate : kOffsetLateRate;
    jb.offset_s += (raw - jb.offset_s) * m;
}

}  // namespace

PushOutcome push_snapshot_to_jitter_buffer(JitterBuffer& jb, CurrentSnapshot& current, WorldSnapshotMsg&& snapshot,
                                           double now, SavedBuildNames* names) {
    complete_delta(snapshot, current, names);

    const bool changed = snapshot.region_id != jb.region_id || !jb.seeded;
    const uint32_t newest_tick = jb.entries.empty() ? 0 : jb.entries.back().snapshot.tick;
    const bool rewound =
        !jb.entries.empty() && static_cast<uint64_t>(snapshot.tick) + kRewindTicks < uint64_t{newest_tick};
    if (!changed && !rewound && !jb.entries.empty() && snapshot.tick <= newest_tick) return PushOutcome::DroppedStale;
    if (changed || rewound) {
        jb.entries.clear();
        jb.seeded = false;
        jb.region_id = snapshot.region_id;
    }

    const bool adopt = !current.held || changed || rewound || snapshot.tick >= current.snapshot.tick;
    const WorldSnapshotMsg& before = current.held && !changed ? current.snapshot : snapshot;
    current.lift_before = unpack_colosseum_view(before.structure_values).lift_level;
    current.snapshot = snapshot;
    current.held = true;

    const double t = static_cast<double>(snapshot.tick) * kTickS;
    update_clock(jb, now - t);
    double stamp = t + jb.offset_s;
    if (!jb.entries.empty()) {
        const TimedSnapshot& newest = jb.entries.back();
        const uint32_t gap = snapshot.tick > newest.snapshot.tick ? snapshot.tick - newest.snapshot.tick : 0;
        const double g = gap <= 1 ? 1.0 : static_cast<double>(gap);
        stamp = std::max(stamp, newest.stamp_s + g * kTickS * kStampSpacing);
    }
    jb.entries.push_back(TimedSnapshot{now, stamp, std::move(snapshot)});
    while (jb.entries.size() > kJitterBufferMax) jb.entries.pop_front();
    return adopt ? PushOutcome::BufferedAdopt : PushOutcome::Buffered;
}

}  // namespace tw
