// Walks every kind of thing the interact key works on, each pressed through
// the region tick, and shows that its handler acts on the press.
#include <gtest/gtest.h>

#include <functional>

#include "server/sim/region_test_support.h"
#include "server/sim/movement/ropes_seats.h"
#include "server/sim/world/doors_lifts.h"
#include "shared/character/weapons.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// Runs a table of scenes through one shared loop: a setup callback arranges the world and puts the
// presser in slot 0, then the loop sets the press flag, steps the sim once and searches the
// emitted events for the expected kind. The event must also carry slot 0's entity id, so another
// actor's event can't satisfy a row. Most scenes stand on this one spot, dropped to floor height,
// and place their target at a small offset from the player's position.
constexpr Vec3 kWalkSpot = region_test::kQuietHubSpot;

// The floor under the quiet spot.
Vec3 on_floor(const ArenaSim& sim, const Vec3& p) { return Vec3{p.x, sim.eval_support_floor_y(p.x, p.y, p.z), p.z}; }

void walk_drop(ArenaSim& sim, PropKind kind, uint8_t bone, const Vec3& at) {
    // A return of zero counts as a failed spawn. The assertion leaves only this helper, so the
    // calling setup and the loop still carry on after a failure.
    ASSERT_NE(sim.spawn_prop(kind, Transform{at, Quat{}}, Vec3{0.05f, 0.05f, 0.05f}, Vec3{}, Vec3{}, 0, 0, 0, bone, 0,
                             0, 0),
              0u);
    // Relies on the spawn having just appended its prop, so this must directly follow it.
    sim.loose_props.back().pinned = 0;
}

// One row of the table. Several rows expect the same event kind, so the name is what identifies a
// failing scene.
struct Walk {
    const char* name;
    // Sets the scene up and places the presser in slot 0.
    std::function<void(ArenaSim&)> setup;
    CombatEventKind event;
};

TEST(InteractWalk, EveryInteractableKindActsOnThePress) {
    const std::vector<Walk> walks = {
        {"a hinged door",
         [](ArenaSim& sim) {
             const HingedDoorRuntime* door = nullptr;
             // There is no break, so the last door without the gate flag wins.
             for (const HingedDoorRuntime& d : sim.hinged_doors)
                 if ((d.flags & kDoorFlagGate) == 0) door = &d;
             ASSERT_NE(door, nullptr) << "the hub has toggle doors";
             // Stands at the middle of the door's width along x and one unit off the hinge along
             // z: with a width of 1.2, that is 0.6 along x from the hinge.
             place_player(sim, 0, door->def.hinge + Vec3{0.5f * door->def.width, 0.0f, 1.0f});
         },
         CombatEventKind::WorldImpact},
        {"the mausoleum lift", [](ArenaSim& sim) { place_player(sim, 0, Vec3{-72.0f, 34.0f, -9.5f}); },
         CombatEventKind::WorldImpact},
        {"a steed",
         [](ArenaSim& sim) {
             ArenaSim::CombatantSlot& s = place_player(sim, 0, on_floor(sim, kWalkSpot));
             SkeletalMountNet m;
             m.mount_id = 4242;
             m.position = s.state.pos + Vec3{1.0f, 0.0f, 0.0f};
             m.mount_value = 180.0f;
             sim.mounts.push_back(m);
         },
         CombatEventKind::MountToggle},
        {"a swing rope",
         [](ArenaSim& sim) {
             ArenaSim::CombatantSlot& s = place_player(sim, 0, on_floor(sim, kWalkSpot));
             ActionRopeNet r;
             r.id = 31;
             r.kind = kSwingRopeKind;
             r.payload = s.state.pos + Vec3{0.5f, 1.1f, 0.0f};
             // The anchor sits exactly the rope's length, 3.0, above the payload, so the rope
             // starts straight and vertical with no slack.
             r.anchor = r.payload + Vec3{0.0f, 3.0f, 0.0f};
             r.length = 3.0f;
             sim.action_ropes.push_back(r);
         },
         CombatEventKind::RopeSwingGrab},
        {"a raid boss to climb",
         [](ArenaSim& sim) {
             ArenaSim::CombatantSlot& s = place_player(sim, 0, on_floor(sim, kWalkSpot));
             ArenaSim::CombatantSlot& b = place_player(sim, 1, s.state.pos + Vec3{2.0f, 0.0f, 0.0f});
             b.state.player_id = 0;
             cf::status_flags(b.state) |= cf::kStatusBot;
             sf::mob_archetype(b.state) = 5;
             b.state.boss_phase = 1;
             // Five seconds is set so that the stagger is still running when the single step
             // handles the press.
             b.stagger_s = 5.0f;  // exposed for a while yet
         },
         CombatEventKind::BossClimbGrab},
        {"a severed limb to graft",
         [](ArenaSim& sim) {
             ArenaSim::CombatantSlot& s = place_player(sim, 0, on_floor(sim, kWalkSpot));
             // 0x0300 sets bits 8 and 9, and the limb dropped below is bone 8, so it matches one
             // of the missing ones.
             s.state.missing_bones = 0x0300;
             walk_drop(sim, kPropSeveredLimb, 8, s.state.pos + Vec3{1.0f, 0.2f, 0.0f});
         },
         CombatEventKind::LimbGrafted},
        {"a loose bone for a club",
         [](ArenaSim& sim) {
             ArenaSim::CombatantSlot& s = place_player(sim, 0, on_floor(sim, kWalkSpot));
             // The prop is the same as in the graft row; only the player differs. Here no bones
             // are marked missing and the hands are empty, which should turn the press into a club
             // pickup.
             cf::status_flags(s.state) |= cf::kStatusEmptyHanded;
             walk_drop(sim, kPropSeveredLimb, 8, s.state.pos + Vec3{1.0f, 0.2f, 0.0f});
         },
         CombatEventKind::BoneClubSnatched},
        {"an arrow bundle",
         [](ArenaSim& sim) {
             ArenaSim::CombatantSlot& s = place_player(sim, 0, on_floor(sim, kWalkSpot));
             walk_drop(sim, kPropArrowBundle, kNoBone, s.state.pos + Vec3{1.0f, 0.2f, 0.0f});
         },
         CombatEventKind::Harvest},
        {"an arrow stuck in oneself",
         [](ArenaSim& sim) { place_player(sim, 0, on_floor(sim, kWalkSpot)).state.stuck_arrow_count = 1; },
         CombatEventKind::ArrowYanked},
        {"sling stones on the ground",
         [](ArenaSim& sim) {
             ArenaSim::CombatantSlot& s = place_player(sim, 0, on_floor(sim, kWalkSpot));
             cf::custom_loadout(s.state) = 1;
             s.state.main_weapon = kWeaponBalearicBoneSling;
             // No prop is spawned here; the scene rests on the loadout, the sling and an empty
             // quiver.
             s.state.ranged_quiver_count = 0;
         },
         CombatEventKind::Harvest},
        {"a pet",
         [](ArenaSim& sim) {
             ArenaSim::CombatantSlot& s = place_player(sim, 0, on_floor(sim, kWalkSpot));
             GroundPetRoamerNet pet;
             // Ownership is tied to the presser's player id, read after placement.
             pet.owner_id = s.state.player_id;
             pet.position = s.state.pos + Vec3{1.0f, 0.0f, 0.0f};
             sim.pet_roamers = {pet};
         },
         CombatEventKind::FamiliarGreeted},
        {"the starter familiar's spot",
         [](ArenaSim& sim) { place_player(sim, 0, Vec3{-68.35f, 34.38f, -12.75f}); },
         CombatEventKind::FamiliarGreeted},
        {"a charred timber structure",
         [](ArenaSim& sim) {
             ArenaSim::CombatantSlot& s = place_player(sim, 0, on_floor(sim, kWalkSpot));
             s.resource_counts.timber = 1;
             FlammableStructure f;
             f.id = 5;
             // With a half extent of 1, the near face is one unit from the player although the
             // center is two away.
             f.center = s.state.pos + Vec3{2.0f, 0.0f, 0.0f};
             f.half_extents = Vec3{1.0f, 1.0f, 1.0f};
             f.scorched = 1;
             sim.fire.structures = {f};
         },
         CombatEventKind::TimberRepaired},
        {"the sealed tomb",
         [](ArenaSim& sim) {
             // Set before on_floor runs, since that queries the sim for the floor height.
             sim.arena = ArenaId::EmptyCryptCell;
             sim.sealed_tomb_a = "tomb";
             place_player(sim, 0, on_floor(sim, Vec3{0.0f, 1.0f, -8.35f})).tomb_eligible = 1;
         },
         CombatEventKind::Harvest},
    };
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.name);
        // A new region for each row keeps props, mounts and events of one scene out of the next.
        auto sim = make_region();
        w.setup(*sim);
        sim->slots[0].interact_pressed = 1;
        sim->step();
        // The step must consume the press, so one key press can't act again on a later tick.
        EXPECT_EQ(sim->slots[0].interact_pressed, 0);
        bool seen = false;
        for (const CombatEventMsg& e : sim->events) seen = seen || (e.kind == w.event && e.actor_id == sim->slots[0].state.entity_id);
        if (w.event == CombatEventKind::FamiliarGreeted && !seen) {
            // The starter grant answers with the familiar itself.
            seen = sim->menageries[sim->slots[0].state.player_id].any_perched();
        }
        EXPECT_TRUE(seen);
    }
}

}  // namespace
}  // namespace tw
