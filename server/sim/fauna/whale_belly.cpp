// The whale-belly delve in its region: the start (monsters, the stranded
// captain and his ropes) and the tick (heartbeat, reaction countdown, the
// captain's release, the powder barrels and blowhole deck, stomach acid).
#include <algorithm>
#include <array>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/fauna/elder_whale.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {

namespace {

constexpr float kWbDt = 1.0f / 60.0f;
constexpr float kWbCaptainLeash_m = 1.6f;
constexpr float kWbCaptainHealth = 180.0f;
constexpr char kWbCaptainName[] = "Capt. Jonas (Stranded)";
constexpr uint8_t kWbRopePayloadKind = 4;
constexpr Vec3 kWbCaptainRopeAnchor{-0.8f, 11.82f, -13.2f};
constexpr float kWbCaptainRopeLength_m = 3.2f;
constexpr Vec3 kWbSecondRopeAnchor{0.8f, 11.6f, 4.2f};
constexpr float kWbSecondRopeLength_m = 6.4f;
constexpr float kWbCaptainReach_m = 3.4f;
constexpr float kWbBarrelReach_m = 3.2f;
constexpr float kWbBlowholeReach_m = 2.8f;
constexpr float kWbAcidBurnPerTick = 0.14166668f;   // 8.5 health per second
constexpr float kWbAcidDeath_s = 3.0f;
constexpr Vec3 kWbHeartbeatCuePos{0.0f, 4.0f, 0.0f};
constexpr uint8_t kWbPowderCue = 1;

struct WbMonster {
    LoadoutId loadout;
    const char* name;
};
constexpr std::array<WbMonster, 4> kWbMonsters{{{0, "Abyssal Parasite"},
                                                {2, "Barnacle Horror"},
                                                {1, "Calcified Husk"},
                                                {2, "Brood Warden"}}};

bool wb_living(const CombatantState& st) {
    const uint8_t ph = sf::phase(st);
    return ph != sf::kPhaseDead && ph != sf::kPhaseRising;
}

bool wb_within(const Vec3& a, const Vec3& b, float r) { return length_sq(a - b) <= r * r; }

// 4. The captain is free once his rope is gone or cut, or once no hostile bot
// but him is left standing.
bool wb_captain_released(const ArenaSim& sim, const WhaleBellyDelveSim& wb) {
    if (wb.captain_rope_id != 0) {
        const bool intact = std::any_of(sim.action_ropes.begin(), sim.action_ropes.end(), [&](const ActionRopeNet& r) {
            return r.id == wb.captain_rope_id && r.released == 0;
        });
        if (!intact) return true;
    }
    for (const ArenaSim::CombatantSlot& s : sim.slots) {
        if (s.active != 1 || !sf::is_ai(s.state) || sf::owner_player_id(s.state) != 0) continue;
        if (s.state.entity_id == wb.captain_id || sf::phase(s.state) == sf::kPhaseDead) continue;
        return false;
    }
    return true;
}

}  // namespace

void ArenaSim::init_whale_belly_encounter() {
    WhaleBellyDelveSim& wb = whale_belly;
    // 1. A fresh delve.
    wb = WhaleBellyDelveSim{};
    wb.state = 1;
    // 2. One monster per spawn point of the level, at most four.
    const size_t n = layout_active == 1 ? std::min(kWbMonsters.size(), layout.mob_spawn_points.size()) : 0;
    for (size_t k = 0; k < n; ++k)
        spawn_dungeon_mob(MobArchetype::BasaltGolem, kWbMonsters[k].loadout, layout.mob_spawn_points[k],
                          kWbMonsters[k].name);
    // 3. The captain, tethered where he hangs (the name field keeps 19 characters).
    wb.captain_id = spawn_tethered_bot(0, kWhaleBellyStrandedCaptainPos, kWbCaptainLeash_m, kWbCaptainName,
                                       kWbCaptainHealth);
    // 4. His rope and a second one.
    wb.captain_rope_id = spawn_action_rope(kWbRopePayloadKind, kWbCaptainRopeAnchor, kWbCaptainRopeLength_m, 0, 0,
                                         0.0f);
    spawn_action_rope(kWbRopePayloadKind, kWbSecondRopeAnchor, kWbSecondRopeLength_m, 0, 0, 0.0f);
}

void ArenaSim::step_whale_belly_hazards() {
    WhaleBellyDelveSim& wb = whale_belly;
    // 1-3. Clock, heartbeat (a cue each time it wraps) and the countdown.
    const float beat_before = wb.heartbeat;
    wb.elapsed_s += kWbDt;
    wb.heartbeat = std::min(std::fmod(wb.elapsed_s, kWhaleBellyHeartbeat_s) / kWhaleBellyHeartbeat_s, 1.0f);
    if (wb.reaction_armed != 0 && wb.reaction_done == 0) {
        // Less than half a tick left is the end, so 15 s are 900 ticks
        // whatever the float sum of the steps.
        wb.reaction_s = std::max(wb.reaction_s - kWbDt, 0.0f);
        if (!(wb.reaction_s >= 0.5f * kWbDt)) {
            wb.reaction_s = 0.0f;
            wb.reaction_done = 1;
        }
    }
    if (wb.heartbeat < beat_before) emit(CombatEventKind::WhaleBellyHazard, 0, 0, kWbHeartbeatCuePos, 0, 1.0f, "");
    // 4. The captain's release by rope or by the last monster falling.
    if (wb.captain_freed == 0 && wb_captain_released(*this, wb)) wb.captain_freed = 1;
    const CombatantState* captain = wb.captain_id != 0 ? find_combatant(wb.captain_id) : nullptr;
    // 5. Warriors asking to interact: free the captain, else work the powder.
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || s.interact_pressed == 0 || sf::is_ai(s.state) || !wb_living(s.state)) continue;
        const Vec3 at = combatant_world_pos(s.state);
        if (wb.captain_freed == 0 && captain != nullptr && wb_within(at, captain->pos, kWbCaptainReach_m)) {
            s.interact_pressed = 0;
            wb.captain_freed = 1;
            sever_action_rope(wb.captain_rope_id, s.state.entity_id);
            continue;
        }
        if (wb.reaction_armed != 0) continue;
        if (!wb_within(at, kWhaleBellyPowderBarrelLPos, kWbBarrelReach_m) &&
            !wb_within(at, kWhaleBellyPowderBarrelRPos, kWbBarrelReach_m) &&
            !wb_within(at, kWhaleBellyBlowholeDeckCenter, kWbBlowholeReach_m))
            continue;
        s.interact_pressed = 0;
        wb.powder_lit = 1;
        if (wb.arm_reaction())
            emit(CombatEventKind::FireBurst, s.state.entity_id, 0, kWhaleBellyBlowholeDeckCenter, kWbPowderCue,
                 kWhaleBellyReaction_s, "");
    }
    // 6. Stomach acid burns the warriors below its surface.
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        CombatantState& st = s.state;
        if (s.active != 1 || sf::is_ai(st) || st.entity_id == wb.captain_id || !wb_living(st)) continue;
        const Vec3 at = combatant_world_pos(st);
        if (!(at.y < wb.acid_level_at(at.x, at.z))) continue;
        st.hp = std::max(st.hp - kWbAcidBurnPerTick, 0.0f);
        if (st.hp > 0.0f) continue;
        cf::enter_phase(st, sf::kPhaseDead, 0.0f);
        s.respawn_timer_s = kWbAcidDeath_s;
        emit(CombatEventKind::Shattered, 0, st.entity_id, at, 0, 1.0f, "");
    }
}

}  // namespace tw
