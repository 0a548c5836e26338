#pragma once
// Interim form of the roaming kraken (replaced when the sea-monster
// simulation is built): its placement, arms, maw and grudges, and the wound
// rules blades and shots reach it through. Nothing moves it yet: no mood, no
// hunt, no retreat travel or regrowth, no countdown of its hiding time.
#include <array>
#include <cstdint>
#include <vector>

#include "shared/base/math.h"
#include "shared/ecology/fauna_memory.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/snapshot_flora_creatures.h"
#include "shared/scene/kraken_tentacles.h"

namespace tw {

struct ShipState;

// One arm of the kraken: 0 idle, 1 sweep, 2 clamp, 3 hold.
struct KrakenTentacle {
    uint8_t joints = 8;                  // segments left, 8 when whole
    uint8_t state = 0;
    float timer = 0.0f;                  // seconds in the state
    float duration = 3.0f;               // seconds the state lasts
    float cooldown = 1.5f;
    float recoil = 0.0f;                 // flinch shown by clients
    uint64_t ship_id = 0;                // the ship it works on
    uint64_t held_id = 0;                // entity id of the warrior it holds
    uint8_t hit_done = 0;
    float joint_hp[8] = {68.0f, 68.0f, 68.0f, 68.0f, 68.0f, 68.0f, 68.0f, 68.0f};
};

// What one cut did; `severed` 0 and `tentacle` -1 when nothing was cut.
struct KrakenSeverResult {
    uint8_t severed = 0;
    int32_t tentacle = -1;
    uint8_t cut_joint = 0;               // joints left on the tentacle
    uint8_t removed = 0;                 // joints cut off
    Vec3 position{};                     // world position of the cut
    uint64_t released_ship = 0;          // ship it was clamping, else 0
    uint64_t released_warrior = 0;       // entity id of the warrior it held, else 0
    uint8_t crippled = 0;                // 1 when 5 or fewer joints are left
    uint8_t retreat_started = 0;         // 1 when this cut sent the kraken into retreat
};

// A noise of naval combat the kraken may follow.
struct KrakenNoiseImpulse {
    Vec3 pos{};
    float loudness = 0.0f;               // 0.2..8
    float age = 0.0f;                    // seconds
};
inline constexpr size_t kKrakenMaxNoises = 16;

struct KrakenFlotsamDrop {
    Vec3 pos{};
    uint8_t crate_kind = 0;
};

// The part of a step's report that the maw's death fills.
struct KrakenStepEvents {
    uint8_t slain = 0;
    KrakenFlotsamDrop drops[3]{};
    uint8_t drop_count = 0;
};

inline constexpr float kKrakenMinCalmSeasGraceS = 60.0f;
inline constexpr float kKrakenMaxCalmSeasGraceS = 604800.0f;   // seven days
inline constexpr size_t kKrakenMaxShipGrudges = 16;
inline constexpr size_t kKrakenMaxPlayerGrudges = 24;
inline constexpr uint8_t kKrakenMoodRetreat = 4;

// One arm's joint chain with everything it was solved from. Every shot of a
// tick asks the same arms; the chain is solved again only when an input differs.
struct KrakenArmChain {
    uint8_t valid = 0;
    Vec3 kraken_pos{};
    float heading = 0.0f;
    float depth = 0.0f;
    float time = 0.0f;
    KrakenTentacleNet arm{};
    uint8_t has_ship = 0;
    Vec3 ship_pos{};
    float ship_yaw = 0.0f;
    float ship_pitch = 0.0f;
    float ship_roll = 0.0f;
    uint8_t ship_hull = 0;
    std::array<Vec3, kKrakenMaxJoints> joints{};
    int count = 0;
    Vec3 centre{};                       // every joint lies within `extent` of it
    float extent = 0.0f;
};

struct RoamingKrakenSim {
    uint8_t active = 0;
    uint8_t staged = 0;                  // 1 while an admin scene holds it in place
    Vec3 pos{-420.0f, 0.0f, -380.0f};
    Vec3 vel{};
    float heading = 0.65f;
    float depth = 0.0f;                  // body below the surface, 0 surfaced, negative deeper
    float maw_hp = 1200.0f;
    float maw_hp_max = 1200.0f;
    float calm_seas_grace_s = 86400.0f;  // hiding time after a kill
    float hidden_s = 0.0f;               // above 0: hidden, no blow lands
    uint8_t retreating = 0;
    uint8_t mood = 0;
    float clamp_cooldown = 0.0f;         // seconds before an arm may clamp again
    KrakenTentacle tentacles[8]{};
    std::vector<uint64_t> ship_grudges;    // oldest first, at most kKrakenMaxShipGrudges
    std::vector<uint64_t> player_grudges;  // oldest first, at most kKrakenMaxPlayerGrudges
    FaunaMemoryBank16 memory{};
    uint8_t sighted = 0;
    uint8_t hidden_flag = 0;
    uint8_t drift_octant = 0;
    float sighting_x = 0.0f;
    float sighting_z = 0.0f;
    float seconds_since_sighting = 0.0f;
    float hidden_seconds = 0.0f;         // copy of hidden_s for the snapshot
    mutable KrakenArmChain chains[8]{};  // solved chains, see arm_chain
    std::vector<KrakenNoiseImpulse> noises;  // oldest first, at most kKrakenMaxNoises

    // Only while active: loudness clamped to 0.2..8, the oldest dropped at 16.
    void record_naval_noise(const Vec3& pos, float loudness);
    // A clamping arm (state 2) with at least 3 joints works on this ship.
    bool is_ship_clamped(uint64_t ship_id) const;

    // Active and whole at home, nothing staged, held, remembered or sighted;
    // the grace is kept.
    void reset_for_ocean(const Vec3& home);
    bool accepts_blows() const { return active == 1 && !(hidden_s > 0.0f); }
    // The arm as the joint chain and the snapshot read it (tip left 0).
    KrakenTentacleNet tentacle_net(int tentacle) const;
    // compute_kraken_tentacle_joints for arm `tentacle` (0-7) as it is now.
    const KrakenArmChain& arm_chain(int tentacle, const ShipState* ship, float time) const;

    // Ships are remembered under their id with bit 62, players with bit 63.
    void record_grudge(uint64_t ship_id, uint64_t player_id, FaunaInteractionKind kind, float amount);
    // A blow on joint `joint` of an arm; the axes deal double, an edged
    // weapon 1.15 times. Cuts at 0 health.
    KrakenSeverResult damage_tentacle_joint(int tentacle, int joint, WeaponKind weapon, bool edged,
                                            const ShipState* ship, uint64_t entity_id, uint64_t player_id,
                                            float damage, float time, uint64_t ship_id);
    KrakenSeverResult sever_tentacle_joint(int tentacle, int joint, float time, const ShipState* ship,
                                           uint64_t entity_id, uint64_t player_id, uint64_t ship_id);
    // True when this blow slew the kraken; the drops go into `events` when given.
    bool damage_maw_body(float damage, uint64_t ship_id, uint64_t player_id, KrakenStepEvents* events);
    RoamingKrakenNet build_net_for_viewer(const Vec3& viewer_pos, float time, const std::vector<ShipState>& ships,
                                          bool forced) const;
};

}  // namespace tw
