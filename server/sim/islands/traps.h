#pragma once
// The region's traps: kinds, states, footprints, the trap record beside its
// snapshot image, and the island's layout rule that keeps the dock joined to
// the bunker and the workshops.
#include <cstdint>
#include <string>
#include <vector>

#include "server/physics/physics.h"
#include "shared/base/math.h"
#include "shared/protocol/snapshot_wildlife_traps.h"

namespace tw {

struct ProcgenLayout;

enum class TrapKind : uint8_t {
    RollingBoulder = 0,
    HingedTrapdoor = 1,
    PendulumScythe = 2,
    WallBumper = 3,
    DropPortcullis = 4,
    BoilingTarGrate = 5,
    SpiralTunnelBoulder = 6,  // the graveyard hub's set piece
};
inline constexpr uint8_t kTrapKindTotal = 7;

enum class TrapState : uint8_t { Armed = 0, Sprung = 1, Resetting = 2, Spent = 3 };

inline constexpr size_t kMaxRegionTraps = 24;
inline constexpr uint16_t kSpiralBoulderTrapId = 901;
inline constexpr Vec3 kPersonalIslandDockPos{0.0f, 0.0f, 24.0f};
// The moving part rests this far above the trap's base.
inline constexpr float kTrapPartRestHeight_m = 1.25f;
// The pendulum's last struck slot when it struck nobody.
inline constexpr uint32_t kTrapNoStruckSlot = 0xFFFFFFFFu;
// Moving part states.
inline constexpr uint8_t kTrapPartAtRest = 0;
inline constexpr uint8_t kTrapPartMoving = 1;
inline constexpr uint8_t kTrapPartRising = 2;

// How each kind fires (a walker and a strike alike unless named).
inline constexpr float kTrapBoulderRideHeight_m = 0.92f;
inline constexpr float kTrapBoulderCooldown_s = 2.0f;
inline constexpr float kTrapdoorProgress = 0.25f;
inline constexpr float kTrapdoorCooldown_s = 1.5f;
inline constexpr float kTrapBumperProgress = 0.2f;
inline constexpr float kTrapBumperCooldown_s = 1.2f;
inline constexpr float kTrapPortcullisProgress = 0.1f;
inline constexpr float kTrapPortcullisHold_s = 6.0f;
inline constexpr float kTrapPortcullisBodyRaise_m = 1.4f;
inline constexpr Vec3 kTrapPortcullisHalf{1.35f, 1.4f, 0.25f};
inline constexpr uint16_t kTrapPortcullisFilterCategory = 1;
inline constexpr uint16_t kTrapPortcullisFilterMask = 13;

// Footprint half extents of a kind (only x and z reach the triggers; the yaw
// never turns them).
Vec3 trap_half_extents(TrapKind kind);
// The backend's name of a placeable kind; null for the hub set piece or a byte past the kinds.
const char* trap_backend_text(uint8_t kind);

// One trap. `net` holds the fields the snapshot carries (id, kind, state,
// position, yaw, half extents, progress, part position, part velocity, part
// state and the re-arm costs); the rest stays on the server.
struct TrapSlotRecord {
    TrapNet net{};
    std::string backend_id;             // empty: the backend never saw it
    uint64_t owner = 0;                 // the builder, or the island owner
    float cooldown_s = 0.0f;
    float hold_timer_s = 0.0f;          // how long the portcullis stays down
    phys::BodyId barrier_body{};        // the portcullis's body while it is down
    uint32_t last_struck_slot = kTrapNoStruckSlot;
    float drop_time_s = 0.0f;           // the spiral boulder's fall out of its cradle
    float spline_pos_m = 15.0f;         // the spiral boulder's arc length
    float roll_speed_mps = 0.0f;
    float rearm_timer_s = 0.0f;         // the spiral boulder's wait before re-arming itself

    TrapKind kind() const { return static_cast<TrapKind>(net.kind); }
    TrapState state() const { return static_cast<TrapState>(net.state); }
    void set_state(TrapState s) { net.state = static_cast<uint8_t>(s); }
};

// Which snapshot field carries which trap field.
namespace trapf {
inline Vec3 half_extents(const TrapNet& n) { return Vec3{n.trap_values[0], n.trap_values[1], n.trap_values[2]}; }
inline void set_half_extents(TrapNet& n, const Vec3& h) {
    n.trap_values[0] = h.x;
    n.trap_values[1] = h.y;
    n.trap_values[2] = h.z;
}
inline float& progress(TrapNet& n) { return n.trap_values[3]; }
inline float progress(const TrapNet& n) { return n.trap_values[3]; }
inline Vec3& part_pos(TrapNet& n) { return n.link_pos; }
inline const Vec3& part_pos(const TrapNet& n) { return n.link_pos; }
inline Vec3& part_vel(TrapNet& n) { return n.trap_extra; }
inline uint8_t& part_state(TrapNet& n) { return n.linked; }
inline uint8_t part_state(const TrapNet& n) { return n.linked; }
inline uint8_t& rearm_cost_base(TrapNet& n) { return n.trap_byte_a; }
inline uint8_t& rearm_cost_extra(TrapNet& n) { return n.trap_byte_b; }
}  // namespace trapf

// The island's layout rule: every trap finite and clear of the dock and the
// spawn plank, and a walk from the dock to the bunker and to each workshop
// that passes no trap but spent ones. `reason` (may be null) gets the refusal.
bool validate_island_trap_layout(const ProcgenLayout& layout, const std::vector<TrapNet>& traps, const Vec3& dock,
                                 const Vec3& bunker, const std::vector<Vec3>& workshops, std::string* reason);

}  // namespace tw
