// The first-rise onboarding of the graveyard hub: a new warrior's stages
// end when the kick lesson has run its 12 s or when the guide is lost; each
// Risen Ferryman ages, and crumbles once nobody it guides is near or it has
// grown old.
#include <cmath>
#include <cstring>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/quests/quest_site.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {

namespace {

constexpr CombatEventKind kOnboardingStageEvent = CombatEventKind::Knockback;  // kind 61
constexpr uint8_t kFrStageByte = 5;

float fr_dist(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Both ends count as guided. These are the stages in which a warrior depends on its guide and
// keeps a Ferryman attended.
bool fr_guided(uint8_t stage) { return stage >= kRiseGuided && stage <= kRiseSecondLesson; }

}  // namespace

// Both endings pass through here and leave the same stage; only the event's strength tells them
// apart, 1 for a completed lesson and 0 for a lost guide.
void ArenaSim::end_onboarding(CombatantSlot& s, bool completed) {
    sf::first_rise_stage(s.state) = kRiseFinished;
    emit(kOnboardingStageEvent, s.state.entity_id, 0, combatant_world_pos(s.state), kFrStageByte,
         completed ? 1.0f : 0.0f, {});
}

// Warriors are handled before Ferrymen, so the second pass reads the stages as the first pass left
// them in this same step.
void ArenaSim::step_first_rise_onboarding(float dt) {
    if (first_rise_onboarding != 1 || arena != ArenaId::GraveyardHub) return;
    // 1. The rising warriors.
    for (CombatantSlot& s : slots) {
        if (s.active != 1 || sf::is_ai(s.state)) continue;
        const uint8_t stage = sf::first_rise_stage(s.state);
        if (stage == kRiseKicked) {
            // A warrior in the kicked stage only waits out this timer; the continue below keeps
            // the guide check from ending its lesson early.
            s.trial_timer_s -= dt;
            if (s.trial_timer_s <= 0.0f) end_onboarding(s, true);
            continue;
        }
        if (!fr_guided(stage)) continue;
        const Vec3 p = combatant_world_pos(s.state);
        bool guide_near = false;
        for (const CombatantSlot& g : slots) {
            // An escort_id of 0 means no guide and matches nobody. The warrior then counts as
            // having lost its guide, just as when the guide is gone, dead or beyond the leash.
            if (g.active != 1 || s.escort_id == 0 || g.state.entity_id != s.escort_id) continue;
            guide_near = sf::phase(g.state) != sf::kPhaseDead && fr_dist(combatant_world_pos(g.state), p) <= kGuideLeash_m;
            break;
        }
        if (!guide_near) end_onboarding(s, false);
    }
    // 2. The Ferrymen.
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& f = slots[static_cast<size_t>(i)];
        // reclaim_any marks the standing town NPCs, which must not age or crumble here even if one
        // bears the Ferryman's name.
        if (f.active != 1 || !sf::is_ai(f.state) || f.reclaim_any == 1) continue;
        if (std::strcmp(f.state.name, kFerrymanName) != 0 || sf::phase(f.state) == sf::kPhaseDead) continue;
        f.escort_age_s += dt;
        const Vec3 fp = combatant_world_pos(f.state);
        bool attended = false;
        for (const CombatantSlot& o : slots) {
            // Attendance comes from a living player in a guided stage within reach, whether or not
            // that player's escort_id names this Ferryman.
            if (o.active != 1 || sf::is_ai(o.state) || sf::phase(o.state) == sf::kPhaseDead) continue;
            if (!fr_guided(sf::first_rise_stage(o.state))) continue;
            if (fr_dist(combatant_world_pos(o.state), fp) <= kFerrymanAttend_m) {
                attended = true;
                break;
            }
        }
        // A positive escort_busy_s means the crumbling has begun. This branch ignores attendance,
        // so a warrior who comes back cannot stop it, and the skeleton shatters in the step that
        // brings the timer to zero or below.
        if (f.escort_busy_s > 0.0f) {
            f.escort_busy_s -= dt;
            if (f.escort_busy_s <= 0.0f) {
                shatter_skeleton(i, f.state.pos + Vec3{0.0f, 1.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f}, kFerrymanShatterForce);
            }
        } else if (f.escort_age_s >= kFerrymanMaxAge_s || !attended) {
            // Setting the timer sends the next step into the countdown branch above, so the
            // farewell is not repeated while the Ferryman crumbles.
            f.escort_busy_s = kFerrymanCrumble_s;
            emit(CombatEventKind::SpokenLine, f.state.entity_id, 0, fp + Vec3{0.0f, 1.85f, 0.0f}, 0, 1.0f,
                 kFerrymanFarewell);
        }
    }
}

}  // namespace tw
