#pragma once
// The snapshot jitter buffer: accepted world snapshots in arrival order, each
// stamped with the local time at which it is due on screen, from a smoothed
// estimate of the offset between the server's tick clock and the local
// clock. The frame's playout reads it; this is its only writer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "shared/protocol/world_snapshot.h"

namespace tw {

// Tick time: a tick number times the single-precision 1/60, widened. Both the
// stamps and the input ticks use this one value.
inline constexpr double kTickS = static_cast<double>(1.0f / 60.0f);

inline constexpr size_t kJitterBufferMax = 24;
inline constexpr uint32_t kRewindTicks = 90;         // a tick this far behind the newest flushes the buffer
inline constexpr double kOffsetRebaseS = 0.35;       // offset error that re-bases instead of smoothing
inline constexpr double kJitterSampleCapS = 0.1;
inline constexpr double kJitterSeedS = 0.008;
inline constexpr double kDelayMinS = 0.052;          // also the delay at seeding
inline constexpr double kDelayBeforeSeedS = 0.048;   // the delay a client starts with, before any snapshot
inline constexpr double kDelayMaxS = 0.11;
inline constexpr double kStampSpacing = 0.85;        // of a tick interval per tick of gap

struct TimedSnapshot {
    double arrival_s = 0.0;  // application clock
    double stamp_s = 0.0;    // when it is due on screen, same clock
    WorldSnapshotMsg snapshot;
};

// The newest accepted snapshot, a full copy, read by everything but
// combatant motion.
struct CurrentSnapshot {
    WorldSnapshotMsg snapshot;
    bool held = false;
    // The mausoleum lift byte of the snapshot held before this one, which
    // the walker's lift carry compares against; this snapshot's own byte when
    // it is the first of its region.
    uint8_t lift_before = 0;
};

struct JitterBuffer {
    std::deque<TimedSnapshot> entries;  // ticks and stamps rise strictly front to back
    uint64_t region_id = 0;
    bool seeded = false;
    double offset_s = 0.0;   // local time minus tick time, smoothed
    double jitter_s = kJitterSeedS;     // arrival jitter estimate, at most 0.1
    double delay_s = kDelayBeforeSeedS;  // playout delay; the frame's playout moves it, the first snapshot seeds it
};

// The client's five saved-build name slots, shown by the command tome: each
// takes the first non-empty name the server sends for its armory stand
// (at most 23 characters) and keeps it; a later name never replaces it.
struct SavedBuildNames {
    std::array<std::array<char, kStandNameCapacity>, kArmoryStandCount> slots{};
};

enum class PushOutcome : uint8_t {
    DroppedStale,   // not newer than the newest entry; only delta completion ran
    Buffered,       // buffered; flora and buildings stay as they are
    BufferedAdopt,  // buffered; the caller adopts its flora and destructible buildings now
};

// Completes a delta snapshot from the current one, decides whether it enters
// the queue (flushing on a region change or a rewind of more than 90 ticks),
// copies it into the current snapshot, stamps it and appends it, keeping at
// most 24 entries. now is the application clock in seconds. A snapshot that
// carries the vault and the armory stands fills the empty name slots of
// `names` (when given) from its stands.
PushOutcome push_snapshot_to_jitter_buffer(JitterBuffer& jb, CurrentSnapshot& current, WorldSnapshotMsg&& snapshot,
                                           double now, SavedBuildNames* names = nullptr);

}  // namespace tw
