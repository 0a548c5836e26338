// The fixed hub scene (see hub_test_scene.h).
#include "tests/support/hub_test_scene.h"

#include "client/mesh/characters/martial_barrier_mesh.h"
#include "client/world/frame_uniforms.h"
#include "shared/world/arena_anchors.h"
#include "shared/scene/arena_floor.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/pet_perch_slot.h"
#include "shared/items/armor_slots.h"

#include <cmath>

namespace tw::hub_scene {
namespace {

// The fan's grid: twelve columns centred on the spawn's x, with rows going away from it along
// negative z.
constexpr int kPerRow = 12;
constexpr float kColumnGap_m = 2.2f;
constexpr float kRowGap_m = 4.5f;
constexpr float kFirstRow_m = 4.0f;
constexpr float kSway_m = 1.5f;
constexpr uint8_t kCarryLitFirePot = 3;  // carried ordnance: a lit Pitch Fire-Pot
constexpr uint8_t kHubPropSkull = 1;
constexpr uint8_t kHubPropAblaze = 0x01;


// Appends to lists that place() has just cleared, and runs after the warriors are dressed, so the
// values set here are the ones that stay. Both snapshots get the same extras, since nothing here
// depends on time.
void add_extras(const HubScene& s, WorldSnapshotMsg& snap) {
    // The second warrior carries a lit fire-pot.
    if (snap.combatants.size() > 1) snap.combatants[1].carry_kind = kCarryLitFirePot;
    // The third burns its skull.
    if (snap.combatants.size() > 2) snap.combatants[2].blazing_skull_s = 40;
    LoosePropNet skull;
    skull.id = 7001;
    skull.kind = kHubPropSkull;
    skull.flags = kHubPropAblaze;
    // The centre is raised by 0.12, the skull's half height, so it rests on the floor.
    skull.pos = {s.spawn.x + 1.6f, floor_at(s, s.spawn.x + 1.6f, s.spawn.z - 3.0f) + 0.12f, s.spawn.z - 3.0f};
    skull.half_extents = {0.11f, 0.12f, 0.13f};
    snap.loose_props.push_back(skull);
    // Without records only the carried pot, the burning skull and the loose skull are added.
    if (!s.records) return;
    ProjectileNet p;
    p.id = 8001;
    p.owner_id = 2;
    p.element = 0;
    p.kind = 1;
    p.pos = {s.spawn.x - 1.5f, floor_at(s, s.spawn.x - 1.5f, s.spawn.z - 6.0f) + 1.4f, s.spawn.z - 6.0f};
    // The velocity is data for the frame only: the position is the same at every call.
    p.vel = {4.0f, 0.0f, 0.0f};
    p.size = 0.12f;
    snap.projectiles.push_back(p);
    // A ring ward on the ground to the right, a little further on, and a
    // stone wall behind it that the ward's light throws a shadow from.
    TempBarrierNet ward;
    ward.id = 8101;
    ward.kind = vfx::kBarrierRingWard;
    ward.half_extents = {1.2f, 0.9f, 0.2f};
    // The ward's y is the floor itself, while the wall below is raised by its half height of 1.0.
    ward.pos = {s.spawn.x + 2.6f, floor_at(s, s.spawn.x + 2.6f, s.spawn.z - 8.0f), s.spawn.z - 8.0f};
    snap.barriers.push_back(ward);
    TempBarrierNet wall;
    wall.id = 8102;
    wall.kind = vfx::kBarrierStoneWall;
    wall.half_extents = {1.4f, 1.0f, 0.2f};
    wall.pos = {s.spawn.x + 2.6f, floor_at(s, s.spawn.x + 2.6f, s.spawn.z - 8.9f) + 1.0f, s.spawn.z - 8.9f};
    snap.barriers.push_back(wall);
}

}  // namespace

// The hub's five live timber buildings, whole, as the server seeds them.
static DestructibleBuildingNet whole_building(uint16_t id, uint8_t kind, uint8_t style, Vec3 at, Vec3 half, float yaw) {
    DestructibleBuildingNet b;
    b.id = id;
    b.kind = kind;
    b.spec_kind = style;
    b.position = at;
    b.half_extents = half;
    b.yaw = yaw;
    b.destructible_value = 0xFFFFFFFFu;  // every part whole
    b.destructible_word = b.hit_points = 1000;
    b.destructible_byte = 255;  // finished
    return b;
}

const std::vector<DestructibleBuildingNet>& hub_buildings() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const std::vector<DestructibleBuildingNet> kHub = {
        whole_building(1, 240, 0, kStarterTavernPos, {3.5f, 1.98f, 2.8f}, 0.0f),
        whole_building(2, 241, 2, {-19.5f, 0.8f, 58.0f}, {3.0f, 2.13f, 2.6f}, 0.0f),
        whole_building(3, 242, 3, kStarterTownhousePos, {3.2f, 1.95f, 2.6f}, 0.0f),
        whole_building(4, 243, 1, kPirateRefugeInnPos, {5.4f, 2.13f, 4.4f}, 0.0f),
        whole_building(5, 244, 1, {-44.6f, 0.8f, 45.4f}, {2.1f, 1.92f, 1.85f}, -0.35f),
    };
    return kHub;
}

// Each field cycles with its own period, so neighbours differ while a given k gives the same
// outfit every time. For k = 5: weapon 5, off-hand 0, crown 2, mantle 1, bling bits 5 and 12, and
// ordnance 3.
void dress_warrior(CombatantState& s, uint8_t k) {
    constexpr uint8_t kWeaponKinds = 24, kOffhandKinds = 5, kCrownKinds = 4, kMantleKinds = 2, kBlingPieces = 15;
    constexpr uint16_t kEveryBone = 0xFFF, kHeadBar = 1u << 2;
    // A custom build, as a player who picked the weapon: the loadout's
    // preset would put the same sword in every hand and take no off-hand.
    s.custom_class = 1;
    s.main_weapon = static_cast<uint8_t>(k % kWeaponKinds);
    s.offhand = static_cast<uint8_t>(k % kOffhandKinds);
    s.worn_armor = kEveryBone;
    // The added 1 keeps the id in 1 to 4, so no warrior gets a zero crown id.
    cf::crown_wire_id(s) = static_cast<uint8_t>(1 + k % kCrownKinds);
    cf::mantle_wire_id(s) = static_cast<uint8_t>(k % kMantleKinds);
    // Offsets 7 apart modulo 15 never meet, so two different bits are set; k = 10 gives bits 10
    // and 2.
    cf::bling_mask(s) = (1u << (k % kBlingPieces)) | (1u << ((k + 7) % kBlingPieces));  // two pieces each
    s.rune_stroke_count = static_cast<uint8_t>(k % 5);
    // The product is cut to its low byte: k = 10 gives 270, stored as 14.
    s.rune_strokes = static_cast<uint8_t>(0x1B * k);
    s.martial_flags = static_cast<uint16_t>(k % 2 == 0 ? kHeadBar : 0u);
    // The two perches are 3 apart modulo 6, so one warrior never has the same value on both.
    s.companion_bytes[2] = static_cast<uint8_t>(kPerchPresent | (k % 6));
    s.companion_bytes[4] = static_cast<uint8_t>(kPerchPresent | ((k + 3) % 6));
    // The remainder of k by 4 picks which one of these four fields is nonzero. The others are
    // written as 0, which clears what an earlier call left.
    cf::carried_cargo(s) = static_cast<uint8_t>(k % 4 == 0 ? 1 : 0);
    cf::carried_ordnance(s) = static_cast<uint8_t>(k % 4 == 1 ? 1 + k % 3 : 0);
    cf::shanty_instrument(s) = static_cast<uint8_t>(k % 4 == 2 ? 1 + k % 4 : 0);
    cf::grapple_whirl(s) = static_cast<uint8_t>(k % 4 == 3 ? 1 : 0);
}

float floor_at(const HubScene& s, float x, float z) {
    const float y = arena_floor_height_ext(s.arena, s.biome, 0, x, z);
    // Where the arena has no floor the height isn't finite; 0 keeps that out of the positions.
    return std::isfinite(y) ? y : 0.0f;
}

// Must run before inputs(), and again for each new time. Positions follow from t alone, so the
// same t gives the same scene.
void place(HubScene& s, double t) {
    for (TimedSnapshot* ts : {&s.previous, &s.drawn}) {
        // The previous snapshot is the scene one 60 Hz step earlier, the drawn one is at t.
        const float dt = ts == &s.previous ? -1.0f / 60.0f : 0.0f;
        WorldSnapshotMsg& snap = ts->snapshot;
        // At least one combatant exists even if warriors is 0, since index 0 is the own warrior.
        // Resizing keeps the other fields of those already there.
        snap.combatants.resize(static_cast<size_t>(std::max(s.warriors, 1)));
        // add_extras() appends, so without these clears the lists would grow with every call.
        snap.loose_props.clear();
        snap.projectiles.clear();
        snap.barriers.clear();
        for (int i = 0; i < static_cast<int>(snap.combatants.size()); ++i) {
            CombatantState& c = snap.combatants[static_cast<size_t>(i)];
            // Ids start at 1, which makes index 0 match kOwnEntity.
            c.entity_id = static_cast<uint64_t>(i + 1);
            c.player_id = c.entity_id;
            const float row = static_cast<float>(i / kPerRow), col = static_cast<float>(i % kPerRow) - 5.5f;
            const float sway = kSway_m * std::sin(static_cast<float>(t) + dt + static_cast<float>(i));
            // Index 0 stands at the spawn and leaves its grid place empty. Index 13 is row 1,
            // column 1 - 5.5 = -4.5, so before sway it stands 9.9 m to the side and 4 + 4.5 = 8.5
            // m ahead.
            Vec3 p = i == 0 ? s.spawn
                            : Vec3{s.spawn.x + col * kColumnGap_m + sway, 0.0f, s.spawn.z - kFirstRow_m - row * kRowGap_m};
            // Sampled after the sway is added, so the feet follow the ground as a warrior walks
            // across it.
            p.y = floor_at(s, p.x, p.z);
            c.pos = p;
            // The derivative of the sway, so the fan's speeds agree with its motion.
            c.vel = {kSway_m * std::cos(static_cast<float>(t) + static_cast<float>(i)), 0.0f, 0.0f};
            c.yaw = 0.3f * col;
            if (s.dressed) {
                dress_warrior(c, static_cast<uint8_t>(i));
                // A custom build wears the kinds its own record names: the
                // iron the loadout's preset put on every bone.
                for (BoneArmorKind& armour : c.bone_armor) armour = kArmorIronPlate;
            }
        }
        // Filled only when empty: later calls skip the copy, and buildings a caller put in first
        // are kept.
        if (s.arena == ArenaId::GraveyardHub && snap.destructible_buildings.empty())
            snap.destructible_buildings = hub_buildings();
        if (s.extras) add_extras(s, snap);
    }
    // These point into s itself, so after copying or moving a scene, call place() on the new one
    // before using its playout.
    s.playout.previous = &s.previous;
    s.playout.drawn = &s.drawn;
    s.playout.alpha = 0.5f;
}

// The result holds pointers into s, which must outlive it and stay in place while the frame is
// drawn.
WorldFrameInputs inputs(const HubScene& s, int tier, double t, int width, int height, int dynamic_capacity,
                        int sample_count) {
    WorldFrameInputs in;
    in.playout = &s.playout;
    in.latest = &s.drawn.snapshot;  // the scene's newest snapshot is the one it draws
    in.local_entity = kOwnEntity;
    in.arena = s.arena;
    // Elsewhere the biome fields keep their defaults.
    if (s.arena == ArenaId::BiomeIsland) {
        in.biome = s.biome;
        in.region_desc.palette = static_cast<uint8_t>(s.biome);
    }
    in.clock_s = t;
    // The same step as the gap between the two snapshots.
    in.dt = 1.0f / 60.0f;
    in.camera_pitch = -0.12f;
    in.tier = tier;
    in.high_and_above = tier >= 2;
    in.embers = tier >= 2;  // the High and Ultra profiles light the ember emitters
    in.render_scale = render_scale_for_tier(tier);
    // sample_count acts as a switch: at tier 2 a count of 8 gives 4 samples and a count of 1 gives
    // 1. Below tier 2 it is 1 regardless.
    in.msaa_samples = tier >= 2 && sample_count > 1 ? 4 : 1;
    in.window_w = width;
    in.window_h = height;
    in.dynamic_capacity = dynamic_capacity;
    return in;
}

}  // namespace tw::hub_scene
