// Fitting out a quest instance, and handing the region's quest interaction
// records to the hub.
#include "server/sim/quests/quest_instance.h"

#include <algorithm>
#include <utility>

#include "server/sim/core/arena_sim.h"

namespace tw {

namespace {

// Without a generated level the guardian stands here and the captive there.
constexpr Vec3 kQiOpenAnchor{0.0f, 0.08f, -14.0f};
constexpr Vec3 kQiOpenCaptive{-2.2f, 0.08f, -2.5f};
// The captive lies beside the level's first spawn point, on its floor.
constexpr float kQiCaptiveOffsetX_m = 1.4f;
constexpr float kQiCaptiveOffsetZ_m = 1.2f;
constexpr float kQiCaptiveProbeLift_m = 1.2f;
constexpr float kQiCaptiveLift_m = 0.05f;
// Without spawn points the Spiderlings stand in a row before the anchor.
constexpr float kQiRowSpacing_m = 2.6f;
constexpr float kQiRowAhead_m = 5.5f;

int qi_slot_of(const ArenaSim& sim, uint64_t entity_id) {
    if (entity_id == 0) return -1;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const ArenaSim::CombatantSlot& s = sim.slots[static_cast<size_t>(i)];
        if (s.active == 1 && s.state.entity_id == entity_id) return i;
    }
    return -1;
}

}  // namespace

void ArenaSim::configure_quest_instance(const QuestInstanceSpec& spec) {
    // 1. No bot of the region stays; its monsters stay dead once slain.
    remove_all_bots();
    quest_instance = 1;
    respawn_ai = 0;

    // 2. The anchor (the level's exit guard point) and the captive's point.
    const bool laid_out = layout_active == 1;
    const bool spawn_list = laid_out && !layout.mob_spawn_points.empty();
    const Vec3 anchor = laid_out ? layout.boss_spawn_pos : kQiOpenAnchor;
    Vec3 captive = kQiOpenCaptive;
    if (spawn_list) {
        const Vec3 first = layout.mob_spawn_points.front();
        const float x = first.x + kQiCaptiveOffsetX_m;
        const float z = first.z + kQiCaptiveOffsetZ_m;
        captive = Vec3{x, layout.support_floor_y(x, first.y + kQiCaptiveProbeLift_m, z, nullptr) + kQiCaptiveLift_m, z};
    }

    // 3. The captive.
    quest_cocoon.present = spec.captive;
    quest_cocoon.cut = 0;
    quest_cocoon.position = captive;
    // A null or empty text counts as missing and takes the default.
    const auto given = [](const char* t) { return t != nullptr && t[0] != '\0'; };
    quest_cocoon.captive_name = given(spec.captive_name) ? spec.captive_name : kDefaultCaptiveName;
    quest_cocoon.freeing_message = given(spec.thanks_text) ? spec.thanks_text : kDefaultCaptiveThanks;

    // 4. The Brood Spiderlings.
    if (spawn_list) {
        const size_t n = std::min<size_t>(spec.mob_count, layout.mob_spawn_points.size());
        for (size_t i = 0; i < n; ++i)
            spawn_dungeon_mob(spec.mob_archetype, 0, layout.mob_spawn_points[i], kBroodSpiderlingName);
    } else {
        for (int i = 0; i < spec.mob_count; ++i) {
            const Vec3 at{anchor.x + kQiRowSpacing_m * static_cast<float>(i - 1), anchor.y, anchor.z + kQiRowAhead_m};
            if (spawn_dungeon_mob(spec.mob_archetype, 0, at, kBroodSpiderlingName) == 0) break;
        }
    }

    // 5. The guardian, leashed to the exit.
    const int g = qi_slot_of(*this, spawn_dungeon_mob(spec.guardian_archetype, spec.guardian_loadout, anchor,
                                                      spec.guardian_name != nullptr ? spec.guardian_name : ""));
    if (g < 0) return;
    CombatantSlot& s = slots[static_cast<size_t>(g)];
    s.state.pose_rate = spec.guardian_scale;  // the body scale
    s.state.hp = spec.guardian_health;
    s.max_hp = spec.guardian_health;
    s.fixed_respawn = 1;
    s.fixed_respawn_pos = laid_out ? layout.exit_portal_pos : anchor;
    s.leash_radius = kQuestGuardianLeash_m;
    save_slot_base_build(g);
}

std::vector<ArenaSim::QuestInteractionEvent> ArenaSim::drain_quest_interactions() {
    return std::exchange(quest_interactions, {});
}

}  // namespace tw
