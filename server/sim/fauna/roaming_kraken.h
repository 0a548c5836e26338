#pragma once
// The open ocean's roaming kraken: it hunts ships by speed, cargo and
// grudge, follows the noise of naval combat and drifting crates, patrols a
// loop when nothing calls it, and attacks the nearest ship with its eight
// arms (sweep, clamp, grab and throw). Wounds cut its arms joint by joint;
// four maimed arms send it off to regrow, and a slain maw hides it for the
// calm-seas grace. The region turns each step's report into events
// (kraken_region.cpp).
#include <array>
#include <cstdint>
#include <vector>

#include "shared/base/math.h"
#include "shared/ecology/fauna_memory.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/snapshot_flora_creatures.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/scene/kraken_tentacles.h"

namespace tw {

struct ShipState;
struct CombatantState;

// Arm states.
inline constexpr uint8_t kKrakenArmIdle = 0;
inline constexpr uint8_t kKrakenArmSweep = 1;
inline constexpr uint8_t kKrakenArmClamp = 2;
inline constexpr uint8_t kKrakenArmHold = 3;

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

// What one step did; every field zero unless set. One sweep strike and one
// throw per record: a later arm of the same tick overwrites an earlier one.
struct KrakenStepEvents {
    uint8_t roared = 0;
    Vec3 roar_pos{};
    uint64_t clamped_ship = 0;
    uint64_t grabbed_entity = 0;
    uint64_t thrown_entity = 0;
    Vec3 throw_pos{};
    Vec3 throw_vel{};
    uint64_t swept_entity = 0;
    Vec3 sweep_impulse{};
    uint8_t slain = 0;                   // set only by damage_maw_body
    KrakenFlotsamDrop drops[3]{};
    uint8_t drop_count = 0;
};

// Mood codes.
inline constexpr uint8_t kKrakenMoodRoaming = 0;
inline constexpr uint8_t kKrakenMoodStalking = 1;
inline constexpr uint8_t kKrakenMoodClosing = 2;
inline constexpr uint8_t kKrakenMoodVengeful = 3;
inline constexpr uint8_t kKrakenMoodRetreat = 4;
inline constexpr uint8_t kKrakenMoodRepelled = 5;

inline constexpr float kKrakenReach_m = 28.5f;
inline constexpr uint8_t kKrakenWholeJoints = 8;
inline constexpr float kKrakenWholeJointHp = 68.0f;
inline constexpr int kKrakenMaimedToRetreat = 4;

struct KrakenMoodContext {
    uint8_t inside_zone = 0;
    int32_t wounded_tentacles = 0;       // arms with fewer than 8 joints
    uint8_t retreating = 0;
    uint8_t has_ship_target = 0;
    uint64_t target_key = 0;             // memory key of the target
    float target_distance = 0.0f;
    float reach = kKrakenReach_m;
};

struct KrakenMoodDecision {
    uint8_t mood = kKrakenMoodRoaming;
    uint64_t grudge_key = 0;             // key of the strongest grudge of at least 0.4, else 0
    float speed = 0.0f;                  // m/s
    float depth = 0.0f;
    uint8_t retreat = 0;
};

// Memory keys: a ship under its id with bit 62, a player under his with bit 63.
inline constexpr uint64_t kKrakenShipKeyBit = 1ull << 62;
inline constexpr uint64_t kKrakenPlayerKeyBit = 1ull << 63;
inline uint64_t kraken_ship_key(uint64_t ship_id) { return ship_id != 0 ? ship_id | kKrakenShipKeyBit : 0; }
inline uint64_t kraken_player_key(uint64_t player_id) {
    return player_id != 0 ? player_id | kKrakenPlayerKeyBit : 0;
}

// The first rule that applies wins: repelled, retreating, roaming without a
// target, vengeful, closing, stalking, roaming.
template <size_t N>
KrakenMoodDecision evaluate_kraken_mood(const FaunaMemoryBank<N>& memory, const KrakenMoodContext& c) {
    KrakenMoodDecision d;
    const FaunaMemoryEntry* strongest = memory.highest_grudge_entry(0.4f);
    d.grudge_key = strongest != nullptr ? strongest->subject_id : 0;
    if (c.inside_zone != 0) {
        d.mood = kKrakenMoodRepelled;
        d.speed = 13.5f;
        d.depth = -3.5f;
        return d;
    }
    if (c.retreating != 0 || c.wounded_tentacles > 3) {
        d.mood = kKrakenMoodRetreat;
        d.speed = 12.0f;
        d.depth = -14.0f;
        d.retreat = 1;
        return d;
    }
    if (c.has_ship_target == 0) {
        d.mood = kKrakenMoodRoaming;
        d.speed = 9.2f;
        return d;
    }
    float target_grudge = 0.0f;
    if (c.target_key != 0) {
        for (const FaunaMemoryEntry& e : memory.entries) {
            if (e.subject_id == c.target_key) target_grudge = e.grudge;
        }
    }
    if (target_grudge >= 0.45f || (c.target_key != 0 && c.target_key == d.grudge_key)) {
        d.mood = kKrakenMoodVengeful;
        d.speed = 16.2f;
        d.depth = c.target_distance > 48.0f ? -1.8f : 0.0f;
        return d;
    }
    if (c.target_distance <= c.reach + 6.0f) {
        d.mood = kKrakenMoodClosing;
        d.speed = 14.5f;
        return d;
    }
    if (c.target_distance <= 240.0f) {
        d.mood = kKrakenMoodStalking;
        d.speed = 12.2f;
        d.depth = -2.8f;
        return d;
    }
    d.mood = kKrakenMoodRoaming;
    d.speed = 9.2f;
    return d;
}

inline constexpr Vec3 kKrakenHome{-420.0f, 0.0f, -380.0f};
inline constexpr uint64_t kKrakenOceanSeed = 0x7E5EA1420001ull;

inline constexpr float kKrakenMinCalmSeasGraceS = 60.0f;
inline constexpr float kKrakenMaxCalmSeasGraceS = 604800.0f;   // seven days
inline constexpr size_t kKrakenMaxShipGrudges = 16;
inline constexpr size_t kKrakenMaxPlayerGrudges = 24;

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
    uint8_t state = 0;                   // 0 inactive, 1 active (open ocean)
    uint8_t staged = 0;                  // 1 while an admin scene holds it in place
    Vec3 pos = kKrakenHome;
    Vec3 vel{};
    float heading = 0.65f;
    float depth = 0.0f;                  // body below the surface, 0 surfaced, negative deeper
    float maw_hp = 1200.0f;
    float maw_hp_max = 1200.0f;
    float calm_seas_grace_s = 86400.0f;  // hiding time after a kill
    float hidden_s = 0.0f;               // above 0: hidden, no blow lands
    float wander_phase = 2.35f;          // angle along the patrol loop
    float roar_timer = 4.0f;             // seconds to the next roar
    float regrow_timer = 0.0f;           // seconds toward the next joint regrowth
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
    bool accepts_blows() const { return state == 1 && !(hidden_s > 0.0f); }
    // Arms with fewer than 8 joints; four of them send the kraken off to regrow.
    int wounded_tentacles() const;
    // One tick of the hunt, the movement and the arms. `time` is unused.
    KrakenStepEvents step(float dt, float time, std::vector<ShipState*>& ships,
                          const std::vector<FlotsamCrateNet>& flotsam, std::vector<CombatantState*>& combatants,
                          uint64_t seed);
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
