#pragma once
// The open ocean's elder whale and the delve inside its belly: the whale's
// loop, breathing and flotsam, and the belly's acid, heartbeat, stranded
// captain and 15-second reaction (elder_whale.cpp, whale_belly.cpp).
#include <cstdint>

#include "shared/base/math.h"
#include "shared/collision/whale_belly_mesh.h"
#include "shared/protocol/snapshot_flora_creatures.h"

namespace tw {

// Where every arena change puts the whale, and its loop about the origin.
inline constexpr Vec3 kElderWhaleHome{380.0f, 0.0f, -320.0f};
inline constexpr float kElderWhaleHomeHeading = -0.78f;
inline constexpr float kElderWhaleHomePhase = 0.85f;
inline constexpr float kElderWhaleOceanPhase = -0.6998929f;  // the open ocean's starting point on the loop
inline constexpr float kElderWhaleFirstDrop_s = 4.5f;
inline constexpr float kElderWhaleDropInterval_s = 14.0f;
inline constexpr float kElderWhaleLoopRate = 0.0085f;   // radians of loop per second
inline constexpr float kElderWhaleLoopRadius_m = 490.0f;
inline constexpr float kElderWhaleLoopSwell_m = 135.0f;  // × sin 2φ
inline constexpr float kElderWhaleFeedSpeed = 3.2f;      // m/s while the gape exceeds 0.4
inline constexpr float kElderWhaleCruiseSpeed = 5.8f;
inline constexpr float kElderWhaleFeedGape = 0.4f;
inline constexpr float kElderWhaleMinRadius_m = 144.0f;  // never closer to the origin
inline constexpr float kElderWhaleTurnRate = 1.6f;
inline constexpr float kElderWhaleBreathCycle_s = 26.0f;
inline constexpr float kElderWhaleTailDrop_m = 36.72f;   // flotsam falls this far along the heading
inline constexpr float kElderWhaleFeedJaw = 1.15f;       // jaw = 1.15 × gape while feeding
inline constexpr float kElderWhaleSpoutJaw = 0.45f;      // jaw = 0.45 × blow while spouting
inline constexpr float kElderWhaleRestJaw = -0.35f;

// Fixed places in the whale belly, interior metres (the blowhole deck centre
// comes with the belly mesh).
inline constexpr Vec3 kWhaleBellyStrandedCaptainPos{-0.8f, 8.42f, -13.2f};
inline constexpr Vec3 kWhaleBellyUvulaPos{0.0f, 12.25f, -24.2f};
inline constexpr Vec3 kWhaleBellyPowderBarrelLPos{-1.95f, 10.4f, -24.2f};
inline constexpr Vec3 kWhaleBellyPowderBarrelRPos{1.95f, 10.4f, -24.2f};

inline constexpr float kWhaleBellyUvulaMaxHp = 90.0f;
inline constexpr float kWhaleBellyReaction_s = 15.0f;
inline constexpr float kWhaleBellyHeavyBlow = 18.0f;     // a blow this strong arms the reaction
inline constexpr float kWhaleBellyHeartbeat_s = 2.8f;
inline constexpr float kWhaleBellyStomachCycle_s = 11.0f;
inline constexpr float kWhaleBellyAcidTilt = 0.055850536f;   // 3.2 degrees
inline constexpr float kWhaleBellyAcidRoll = 0.036651913f;   // 2.1 degrees

struct ElderWhaleOceanSim {
    uint8_t state = 0;                       // 0 inactive, 1 active
    uint8_t held = 0;                        // holds still, mouth open; cleared by every arena change
    Vec3 position = kElderWhaleHome;         // y stays 0
    float heading = kElderWhaleHomeHeading;  // yaw, radians
    float path_phase = kElderWhaleHomePhase; // angle along the loop
    float age_s = 0.0f;
    float gape = 0.0f;                       // mouth opening 0..1
    float jaw = 0.0f;
    float blow = 0.0f;                       // spout strength 0..1
    float drop_timer = kElderWhaleFirstDrop_s;

    // One step; true when a flotsam drop is due, its point then written to
    // drop_pos (without one a due drop is passed over).
    bool step(float dt, Vec3* drop_pos);
    // The loop point at phase φ, y 0.
    static Vec3 loop_point(float phase);
    // The record a viewer at vpos receives.
    ElderWhaleOceanNet build_net_for_viewer(const Vec3& vpos) const;
};

struct WhaleBellyDelveSim {
    uint8_t state = 0;                       // 1 while the delve runs
    float elapsed_s = 0.0f;
    float uvula_hp = kWhaleBellyUvulaMaxHp;
    float uvula_hp_max = kWhaleBellyUvulaMaxHp;
    uint8_t powder_lit = 0;                  // barrels or blowhole deck worked, barrels struck or set alight
    uint8_t captain_freed = 0;
    uint8_t reaction_armed = 0;              // the countdown has started
    float reaction_s = 0.0f;                 // seconds left of it
    uint8_t reaction_done = 0;               // the countdown has ended: the delve is finished
    float heartbeat = 0.0f;                  // fraction of the 2.8 s heartbeat
    uint64_t captain_id = 0;                 // the stranded captain's combatant id, 0 none
    uint16_t captain_rope_id = 0;            // the rope that binds him

    // Arms the 15 s reaction unless it is armed or done already; true when
    // this call armed it. Every trigger (uvula, powder, blowhole, shot, flame)
    // goes through here, so the reaction is armed once per delve.
    bool arm_reaction();
    // A blow on the uvula; true when this blow armed the reaction.
    bool strike_uvula(float damage);
    // Stomach fraction w of the 11 s cycle.
    float stomach_fraction() const;
    // The acid surface at (x, z) now.
    float acid_level_at(float x, float z) const;
    // The record every viewer in the belly receives.
    WhaleBellyStateNet build_net() const;
};

}  // namespace tw
