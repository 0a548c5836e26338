// The region's side of the developer panel and the game-master tools: combat
// tuning, bots, arena reset, teleport, the tourney law and the starter familiar. The hub chooses
// the region and says whether the sender is privileged; the region checks the
// gate again itself, so a region never acts for a sender nobody vouched for.
#include <cmath>

#include "server/sim/admin/admin_actions.h"

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {

namespace {

constexpr uint8_t kAdminActionCount = 15;
constexpr uint8_t kArenaIdCount = 16;
// Teleport targets are kept inside this box; the largest arena (the open
// ocean) lies well within it, and the kill plane lies above its floor.
constexpr float kTeleportHalfSpanM = 8192.0f;
constexpr float kTeleportLowestM = -256.0f;
constexpr float kTeleportHighestM = 2048.0f;

bool finite_tuning(const ReraTuning& t) {
    for (float v : {t.cadence_fps, t.turn_cap_deg_s, t.spine_pitch, t.parry_window_s, t.tuning_scalar_a,
                    t.defence_cone_cos, t.feint_stamina_cost, t.jump_stamina_cost, t.tuning_scalar_b,
                    t.stamina_regen_per_s})
        if (!std::isfinite(v)) return false;
    return true;
}

bool finite_anatomy(const AnatomyProfile& a) {
    for (float v : {a.anatomy_scalar_a, a.anatomy_scalar_b, a.anatomy_scalar_c, a.fall_break_fraction,
                    a.anatomy_scalar_d})
        if (!std::isfinite(v)) return false;
    return true;
}

// The ranges the game plays with. The developer panel's sliders set the
// first four; the rest are bounded by what they mean (a cosine, a share of
// health, a stamina bar of 100) with room around their defaults. A finite
// but absurd value from a tuning message is brought into range before the
// region keeps it or tells its clients.
template <typename Record>
struct FieldRange {
    float Record::*field;
    float lo, hi;
};

constexpr FieldRange<ReraTuning> kTuningRanges[] = {
    {&ReraTuning::cadence_fps, 0.0f, 30.0f},
    {&ReraTuning::turn_cap_deg_s, 90.0f, 320.0f},
    {&ReraTuning::spine_pitch, 0.3f, 1.05f},
    {&ReraTuning::parry_window_s, 0.2f, 0.65f},
    {&ReraTuning::tuning_scalar_a, 0.0f, 2.0f},        // a further combat time (0.42 s)
    {&ReraTuning::defence_cone_cos, -1.0f, 1.0f},      // a cosine
    {&ReraTuning::feint_stamina_cost, 0.0f, 100.0f},   // stamina amounts: the bar holds 100
    {&ReraTuning::jump_stamina_cost, 0.0f, 100.0f},
    {&ReraTuning::tuning_scalar_b, 0.0f, 100.0f},
    {&ReraTuning::stamina_regen_per_s, 0.0f, 100.0f},
};

constexpr FieldRange<AnatomyProfile> kAnatomyRanges[] = {
    {&AnatomyProfile::anatomy_scalar_a, 1.0f, 1000.0f},   // default maximum health (100)
    {&AnatomyProfile::anatomy_scalar_b, 0.0f, 1000.0f},   // damage that severs (22)
    {&AnatomyProfile::anatomy_scalar_c, 0.0f, 1.0f},      // a share of health
    {&AnatomyProfile::fall_break_fraction, 0.0f, 1.0f},
    {&AnatomyProfile::anatomy_scalar_d, 0.0f, 60.0f},     // seconds (2.5)
};

template <typename Record, size_t N>
void clamp_fields(Record& r, const FieldRange<Record> (&ranges)[N]) {
    for (const FieldRange<Record>& f : ranges) r.*f.field = clampf(r.*f.field, f.lo, f.hi);
}

}  // namespace

void release_ropes_and_climb(ArenaSim::CombatantSlot& s) {
    CombatantState& st = s.state;
    st.attached_rope_id = 0;
    st.tethered_rope_id = 0;
    st.grapple_whirl_u8 = 0;
    s.verlet_grapple.reset_to_stowed();
    s.grapple_toggle_request = 0;
    sf::climbed_boss_id(st) = 0;
    sf::climb_zone(st) = 0;
}

int ArenaSim::admin_target_slot(uint64_t player_id) const {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || sf::is_ai(s.state)) continue;
        if (player_id != 0 && s.state.player_id != player_id) continue;
        return i;
    }
    return -1;
}

bool ArenaSim::admin_teleport(uint64_t player_id, const Vec3& target, float yaw) {
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z) || !std::isfinite(yaw))
        return false;
    const int i = admin_target_slot(player_id);
    if (i < 0) return false;
    const Vec3 to{clampf(target.x, -kTeleportHalfSpanM, kTeleportHalfSpanM),
                  clampf(target.y, kTeleportLowestM, kTeleportHighestM),
                  clampf(target.z, -kTeleportHalfSpanM, kTeleportHalfSpanM)};
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    if (st.parent_ship_id != 0) {
        if (const ShipSlot* ship = find_ship(st.parent_ship_id)) {
            detach_from_ship_to_world(st, *ship);
        } else {
            st.parent_ship_id = 0;
        }
    }
    release_ropes_and_climb(s);
    st.pos = to;
    st.vel = Vec3{};
    st.yaw = wrap_angle(yaw);
    cf::status_flags(st) |= cf::kStatusGrounded;
    s.was_grounded = 1;
    s.fall_peak_y = to.y;
    if (st.phase == CombatPhase::RisingFromGrave) {
        st.phase = CombatPhase::Ready;
        st.phase_timer = 0.0f;
        st.phase_duration = 0.0f;
        cf::rise_flags(st) &= static_cast<uint8_t>(~cf::kRiseLong);
    }
    repose_slot(i);
    return true;
}

void ArenaSim::apply_admin(const AdminTuningMsg& msg, uint64_t player_id, bool privileged) {
    const bool sandbox = local_sandbox == 1;
    if (!sandbox && !privileged) return;
    const uint8_t action = static_cast<uint8_t>(msg.command % kAdminActionCount);
    switch (action) {
        case 0: {
            // Refused whole: an unknown arena or a non-finite value would leave the region half retuned.
            if (static_cast<uint8_t>(msg.tuning.arena) >= kArenaIdCount) return;
            if (!finite_tuning(msg.tuning) || !finite_anatomy(msg.anatomy)) return;
            const ArenaId before = arena;
            tuning = msg.tuning;
            clamp_fields(tuning, kTuningRanges);
            arena = msg.tuning.arena;
            arena_aux = static_cast<uint8_t>(msg.tuning.biome);
            anatomy = msg.anatomy;
            clamp_fields(anatomy, kAnatomyRanges);
            bots_aggressive = msg.bots_aggressive ? 1 : 0;
            melee_ring.enabled = tuning.tuning_flag_c ? 1 : 0;
            if (arena != before) {
                rebuild_static_world();
                reset_fire_and_wildlife();
                respawn_all();
            }
            return;
        }
        case 1: {
            int bots = 0;
            for (const CombatantSlot& s : slots)
                if (s.active == 1 && sf::is_ai(s.state)) ++bots;
            if (bots >= kRegionBotCap) return;  // the rest of the region is for players
            spawn_bot(static_cast<LoadoutId>(bots % 5));
            return;
        }
        case 2:
            remove_all_bots();
            return;
        case 3:
            bots_aggressive = static_cast<uint8_t>(bots_aggressive ^ 1u);
            return;
        case 4:
            respawn_all();
            return;
        case 5:
            admin_teleport(player_id, msg.teleport_pos, msg.teleport_yaw);
            return;
        case 8:
            if (sandbox) toggle_midhill_ring_law(0);
            return;
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
            if (sandbox) run_admin_scene(action, msg.param, player_id);
            return;
        case 14: {
            if (!sandbox) return;
            uint64_t player = player_id;
            for (size_t k = 0; player == 0 && k < slots.size(); ++k) {
                const CombatantSlot& s = slots[k];
                if (s.active == 1 && !sf::is_ai(s.state)) player = s.state.player_id;
            }
            if (player != 0) grant_player_starter_familiar(player, msg.param == 1 ? 1 : 0, true);
            return;
        }
        default:
            // 6 and 7 are the hub's travel.
            return;
    }
}

}  // namespace tw
