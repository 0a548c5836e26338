// The test scenes away from the hub ring: the tunnel under the graveyard with
// its boulder primed, the whale belly, the kraken attack, the seabed duel,
// swimming with the giants and the pet menagerie. Like the other scenes they write fixed values
// straight into the region and run only in local sandbox mode.
#include <cmath>

#include "server/sim/admin/admin_actions.h"
#include "server/sim/core/arena_sim.h"
#include "server/sim/loadout/loadout_builds.h"
#include "server/sim/core/region_zones.h"
#include "server/sim/core/slot_fields.h"
#include "shared/base/float_math.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/marine_fauna.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

constexpr uint8_t kTripStoneTrapKind = 6;
// Distances along the tunnel in metres: the boulder starts 6.2 m from the player.
constexpr float kTunnelStand_s = 44.1f;
constexpr float kTunnelBoulder_s = 37.9f;

constexpr Vec3 kGiantMantaSearch{24.0f, -5.0f, 135.0f};
constexpr Vec3 kGreatWhaleSearch{36.0f, -7.5f, 150.0f};
constexpr Vec3 kDefaultManta{24.5f, -5.0f, 134.0f};
constexpr float kDefaultWhaleX = 38.0f;
constexpr float kDefaultWhaleZ = 151.0f;
// Starting heights handed to the sea floor lookup, one for each underwater scene.
constexpr float kGiantsFloorProbeY = -8.0f;
constexpr float kSeabedFloorProbeY = -10.0f;
constexpr uint8_t kMoveSubmerged = 16;
constexpr uint8_t kMoveSeabed = 32;

constexpr float kMenagerieRing_m = 0.78f;

constexpr Vec3 kKrakenStage{4.8f, 0.0f, 240.0f};
// Spare ships are parked here, far from the stage, so that they do not drift into the picture.
constexpr Vec3 kKrakenSceneOutOfTheWay{-480.0f, 0.0f, 480.0f};
constexpr uint8_t kKrakenTentacleClamp = 2;
constexpr uint8_t kKrakenTentacleSweep = 1;
constexpr uint8_t kKrakenTentacleHold = 3;
constexpr uint8_t kKrakenSceneDeckPropKind = 37;

}  // namespace

// Uses only x and z. For the default pair, manta (24.5, 134) and whale (38, 151), the offset
// (13.5, 17) is 21.7 m long and gives (0.62, 0, 0.78).
Vec3 giants_swim_direction(const Vec3& manta, const Vec3& whale) {
    const float dx = whale.x - manta.x;
    const float dz = whale.z - manta.z;
    const float d2 = dx * dx + dz * dz;
    // The limit is a distance of 1 cm. Written as a negated test, it also sends a NaN to the
    // fallback.
    if (!(d2 > 0.0001f)) return Vec3{0.65f, 0.0f, 0.76f};
    const float d = std::sqrt(d2);
    return Vec3{dx / d, 0.0f, dz / d};
}

// With the manta at -5 the wanted height is -6.65. A floor at -12 allows that, while a floor at -7
// raises the swimmer to -4.8.
float giants_swim_height(float manta_y, float floor_y) {
    const float h = manta_y - 1.65f;
    const float lowest = floor_y + 2.2f;
    if (h < lowest) return lowest;
    return h < -4.2f ? h : -4.2f;
}

// Stands the player in the tunnel and primes the trip-stone traps. Player and boulder use the same
// tunnel sampling, so both follow the tunnel if its shape changes.
void ArenaSim::scene_sub_graveyard_tunnel(int i) {
    const procgen::SubGraveyardTunnelSample stand = procgen::sample_sub_graveyard_tunnel_at_s(kTunnelStand_s);
    const procgen::SubGraveyardTunnelSample fall = procgen::sample_sub_graveyard_tunnel_at_s(kTunnelBoulder_s);
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    apply_preset_to_state(st, 0, true);
    st.offhand = 4;
    cf::gait_phase(st) = 1.65f;
    cf::status_flags(st) = 1;
    const Vec3 p = stand.point - stand.side_axis * 0.35f + Vec3{0.0f, 0.02f, 0.0f};
    // Negating both parts makes the player look along the tunnel's heading axis, the direction in
    // which the boulder is sent as well.
    const float yaw = atan2_f(-stand.heading_axis.x, -stand.heading_axis.z);
    scene_place(s, ScenePlace{p, yaw, 0.04f});

    // Every trap of this kind is primed with the same boulder position; the other kinds stay as
    // they are.
    for (size_t k = 0; k < traps.size(); ++k) {
        TrapSlot& t = traps[k];
        if (t.net.kind != kTripStoneTrapKind) continue;
        t.net.state = 1;
        t.net.linked = 1;
        t.net.trap_values[3] = 3.4f;
        t.net.link_pos = fall.point + Vec3{0.0f, 1.4f, 0.0f};
        // Velocity along the tunnel, with the same 4.2 m/s as roll_speed_mps below; change the two
        // together.
        t.net.trap_extra = fall.heading_axis * 4.2f;
        t.drop_time_s = 0.5f;
        t.spline_pos_m = kTunnelBoulder_s;
        t.roll_speed_mps = 4.2f;
        // trap_nets runs parallel to traps by index but may be shorter. The copy comes last so
        // that it holds all the values written above.
        if (k < trap_nets.size()) trap_nets[k] = t.net;
    }
}

// Works only while the region is the whale belly; elsewhere it returns false and changes nothing.
// Without a slot it also returns false, but the belly clock and the bots' mood are already set by
// then. Bots stay, and the player's health is not refilled.
bool ArenaSim::scene_whale_belly(uint64_t player_id) {
    if (arena != ArenaId::WhaleBelly) return false;
    bots_aggressive = 0;
    whale_belly.elapsed_s = 3.74f;
    const int i = admin_target_slot(player_id);
    if (i < 0) return false;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    s.has_pre_merchant_build = 1;
    scene_wield(st, 0, 18, 4);
    st.parent_ship_id = 0;
    cf::status_flags(st) = 1;
    scene_place(s, ScenePlace{{1.65f, 2.42f, 23.2f}, 0.06f, 0.05f});
    sf::first_rise_stage(st) = 5;
    repose_slot(i);
    return true;
}

// Passes the region's own arena, biome and seed, so the height belongs to the sea floor of this
// very world.
float ArenaSim::scene_sea_floor(float x, float z, float probe_y) const {
    return ocean_bathymetry_height(arena, active_island_biome(), procgen_desc.seed, x, z, probe_y, nullptr, nullptr);
}

// Puts the player and two foes on the sea floor, all walking nearly the same way, with the foes
// about 3.1 m from the player.
void ArenaSim::scene_seabed_duel(int i) {
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    scene_wield(st, 1, 16, 1);
    cf::status_flags(st) = 1;
    cf::gait_phase(st) = 1.45f;
    cf::stance_flags(st) = kMoveSeabed;
    const float floor = scene_sea_floor(8.2f, 126.8f, kSeabedFloorProbeY);
    // This is the heading of the velocity (1.1, 0, 1.55), about 1.9 m/s. Change both together, or
    // the player walks sideways.
    const float yaw = -2.524401f;
    scene_place(s, ScenePlace{{8.2f, floor, 126.8f}, yaw, 0.08f, {1.1f, 0.0f, 1.55f}});

    // Height is left out because it is looked up from the floor at x and z. The turn is added to
    // the player's yaw.
    struct Foe {
        const char* name;
        WeaponKind weapon;
        uint8_t offhand;
        float x, z, turn, gait;
    };
    for (const Foe& f : {Foe{"Cursed Bosun", 18, 4, 6.55f, 129.45f, -0.08f, 0.55f},
                         Foe{"Cursed Mariner", 0, 1, 10.95f, 128.35f, 0.06f, 2.2f}}) {
        // Sampled at the foe's own spot, since the floor need not be level with the player's.
        const Vec3 at{f.x, scene_sea_floor(f.x, f.z, kSeabedFloorProbeY), f.z};
        const uint64_t id = spawn_tethered_bot(0, at, 6.0f, f.name, 0.0f);
        // A foe that could not be spawned is skipped, and the other one still gets its place.
        if (id == 0) continue;
        const int b = admin_slot_of_id(id);
        if (b < 0) continue;
        CombatantSlot& bs = slots[static_cast<size_t>(b)];
        CombatantState& bot = bs.state;
        bot.main_weapon = f.weapon;
        bot.offhand = f.offhand;
        bot.custom_class = 1;
        cf::status_flags(bot) = 129;
        bot.phase = CombatPhase::Ready;
        cf::gait_phase(bot) = f.gait;
        cf::stance_flags(bot) = kMoveSeabed;
        // Wrapped because yaw plus turn may leave the normal angle range. The status flags are
        // already written, as scene_place reads them.
        scene_place(bs, ScenePlace{at, wrap_angle(yaw + f.turn), 0.0f, {1.05f, 0.0f, 1.48f}});
        repose_slot(b);
    }
}

// Finds where the animals are at this moment and puts the swimmer behind the manta, heading for
// the whale.
void ArenaSim::scene_swim_with_giants(int i) {
    // Ticks to seconds at 60 per second, so tick 600 is 10 s. The animals' places are worked out
    // from this time.
    const float clock = static_cast<float>(tick) / 60.0f;
    const IslandBiome biome = active_island_biome();
    std::vector<procgen::MantaRayInstance> mantas;
    std::vector<procgen::GreatWhaleInstance> whales;
    procgen::evaluate_giant_manta_rays(arena, biome, procgen_desc.seed, clock, kGiantMantaSearch,
                                       static_cast<GraphicsTier>(3), false, mantas);
    procgen::evaluate_great_whales(arena, biome, procgen_desc.seed, clock, kGreatWhaleSearch,
                                   static_cast<GraphicsTier>(3), false, whales, nullptr, nullptr, false);
    // The first animal found counts; with none, a fixed spot stands in. The default whale's height
    // of 0 does not matter, because the direction ignores y.
    const Vec3 M = mantas.empty() ? kDefaultManta : mantas.front().pos;
    const Vec3 W = whales.empty() ? Vec3{kDefaultWhaleX, 0.0f, kDefaultWhaleZ} : whales.front().pos;
    const Vec3 d = giants_swim_direction(M, W);
    // 7.8 m behind the manta along d and 1.35 m to the right of it, (-d.z, d.x) being the
    // right-hand side. The default pair gives about (18.6, 128.7).
    const float px = M.x - 7.8f * d.x + 1.35f * -d.z;
    const float pz = M.z - 7.8f * d.z + 1.35f * d.x;
    // The floor is looked up under the swimmer, not under the manta.
    const float py = giants_swim_height(M.y, scene_sea_floor(px, pz, kGiantsFloorProbeY));

    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    scene_wield(st, 0, 16, 0);
    cf::gait_phase(st) = 3.45f;
    cf::status_flags(st) = 0;
    cf::stance_flags(st) = kMoveSubmerged;
    scene_place(s, ScenePlace{{px, py, pz}, atan2_f(-d.x, -d.z), 0.3f, {2.8f * d.x, 0.55f, 2.8f * d.z}});
    // With status flags 0 scene_place skips its landing step, so both fall fields are set by hand.
    // The peak at the current height keeps an older one from counting as a fall.
    s.was_grounded = 0;
    s.fall_peak_y = py;
}

// Sets up the player with light armour, fills the pet record and arranges the roaming pets around
// the player. Variant 1 changes the weapon, variant 2 the place and the intake items.
void ArenaSim::scene_menagerie(int i, uint8_t variant) {
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    // The menagerie keeps a pending grapple toggle and a boss climb.
    const uint8_t toggle = s.grapple_toggle_request;
    const auto boss = sf::climbed_boss_id(st);
    const auto zone = sf::climb_zone(st);
    scene_slot_reset(s);
    s.grapple_toggle_request = toggle;
    sf::climbed_boss_id(st) = boss;
    sf::climb_zone(st) = zone;
    st.hp = scene_full_hp(*this, s);
    st.stamina = 100.0f;
    // Passing the current duration back in leaves it unchanged, unlike the prelude, which zeroes
    // it.
    scene_set_phase(st, 0, 0, 0.0f, st.phase_duration);
    sf::first_rise_stage(st) = 5;
    // A loadout change's resets; the conduit cadence is not one of them.
    const auto cadence = sf::cadence_beat(st);
    clear_build_scratch(st);
    sf::cadence_beat(st) = cadence;
    st.stuck_arrow_count = 0;
    st.aux_byte_t = 0;

    st.loadout = 0;
    st.main_weapon = variant == 1 ? 3 : 0;
    st.offhand = 0;
    st.custom_class = 1;
    // All armour comes off before two pieces go back on, so nothing from the earlier loadout
    // survives.
    for (uint8_t& k : st.bone_armor) k = 0;
    st.worn_armor = 0;
    for (int bone : {9, 11}) {
        // A missing bone gets no armour. For the others the entry and the bit are set together;
        // bones 9 and 11 give a worn_armor of 2560.
        if ((st.missing_bones & (1u << bone)) != 0) continue;
        st.bone_armor[bone] = 3;
        st.worn_armor = static_cast<uint16_t>(st.worn_armor | (1u << bone));
    }
    for (uint8_t& c : st.armor_condition) c = 100;
    cf::status_flags(st) = 1;
    const ScenePlace at = variant == 2 ? ScenePlace{{-14.8f, 0.8f, 55.6f}, 0.25f, 0.0f}
                                       : ScenePlace{{12.4f, 9.5f, 0.4f}, kPi / 4.0f, 0.0f};
    scene_place(s, at);

    // Players 0 and 1 share the scene's menagerie of key 1.
    const uint64_t key = st.player_id < 2 ? 1 : st.player_id;
    PlayerPetMenagerieState& m = ensure_player_menagerie(key).first;
    // Each perch value is stored low byte first, as the state carries it.
    const uint16_t perch_values[kPetPerchSocketCount] = {0x1109, 0x280C, 0x300D, 0x200B};
    for (int k = 0; k < kPetPerchSocketCount; ++k) {
        m.perches[static_cast<size_t>(k)] = PackedPerchSlot{static_cast<uint8_t>(perch_values[k] & 0xFF),
                                                            static_cast<uint8_t>(perch_values[k] >> 8)};
    }
    m.ground_roamers = {3, 3, 2};
    m.prime_spirit_until_s = 4102444800;
    m.sealed_feed_tins = 6;
    if (variant == 2) {
        // The six items differ in two fields: k itself and a number running from 61521 to 61526.
        for (uint8_t k = 0; k < 6; ++k) s.intake[k] = InventoryItem{5, k, 0, 1, static_cast<uint16_t>(61521 + k), 0};
        s.intake[6] = InventoryItem{4, 14, 0, 12, 61499, 0};
        s.intake[7] = InventoryItem{4, 15, 0, 6, 61500, 0};
        // The last two entries are emptied so that earlier items do not show up beside the
        // prepared ones.
        s.intake[8] = InventoryItem{};
        s.intake[9] = InventoryItem{};
    }
    // The perches are synced only after the pet record is filled, and the base build is saved only
    // after the gear is written; done earlier, both would pick up old values.
    sync_slot_pet_perches(s);
    save_slot_base_build(i);
    repose_slot(i);
    // Runs before the loop below, which then overwrites the roamers' places and poses with the
    // arranged ones.
    step_pet_menagerie(true);

    const float yaw = st.yaw;
    const Vec3 f{-sin_f(yaw), 0.0f, -cos_f(yaw)};
    // Points to the player's left: at yaw 0 forward is -z and this is -x.
    const Vec3 side{-cos_f(yaw), 0.0f, sin_f(yaw)};
    int order = 0;
    for (GroundPetRoamerNet& r : pet_roamers) {
        if (r.owner_id != key) continue;
        Vec3 off;
        float turn;
        uint8_t pose;
        if (order == 0) {
            // The first pet stands 0.78 m to the left and a little ahead. At yaw kPi / 4 that is
            // an offset of about (-0.72, 0.38) in x and z.
            off = f * 0.24f + side * kMenagerieRing_m;
            turn = 0.24f;
            pose = 0;
        } else if (order == 1) {
            off = f * 0.22f - side * kMenagerieRing_m;
            turn = -0.28f;
            pose = 3;
        } else {
            // The third pet, and any after it, stands further out on the left.
            off = f * 0.34f + side * 1.24f;
            turn = 0.18f;
            pose = 1;
        }
        ++order;
        r.position = st.pos + off;
        r.velocity = Vec3{};
        const float h = yaw + turn;
        // A heading that is not finite would spread into later angle sums, so it becomes 0.
        r.heading = std::isfinite(h) ? wrap_angle(h) : 0.0f;
        r.pet_state = pose;
    }
}

// Lays out galley, skiff, crewmate, kraken and player, in that order, because the later ones refer
// to the ids of the earlier ones. Bots are removed before the player lookup, so they go even if it
// fails.
void ArenaSim::scene_kraken_attack(uint64_t player_id) {
    remove_all_bots();
    bots_aggressive = 0;
    const int i = admin_target_slot(player_id);
    if (i < 0) return;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;

    uint64_t galley = 0, skiff = 0;
    for (ShipSlot& ship : ships) {
        const uint64_t id = ship.net.ship_id;
        // Keeps the first galley and the first skiff, wherever they are. A second ship of either
        // class goes out of the way like the rest.
        if (galley == 0 && ship.net.hull_class == 2) {
            galley = id;
        } else if (skiff == 0 && ship.net.hull_class == 1) {
            skiff = id;
        } else {
            ship.net.pos = kKrakenSceneOutOfTheWay;
            if (phys::body_is_valid(ship.body))
                phys::body_set_transform(ship.body, ship.net.pos, Quat::from_yaw_pitch_roll(ship.net.yaw, 0.0f, 0.0f));
        }
    }
    if (galley == 0)
        galley = spawn_ship_of_class(0, {-5.5f, 0.0f, 234.0f}, 1.08f, ShipHullClass::ArgonautGalley, "Argonaut");
    if (skiff == 0)
        skiff = spawn_ship_of_class(st.player_id, {0.0f, 0.0f, 260.0f}, 0.0f, ShipHullClass::OarSkiff, "Vanguard Skiff");
    // Looked up only after both spawns, so that the pointer refers to the ship list as it now
    // stands.
    ShipSlot* g = galley != 0 ? find_ship(galley) : nullptr;
    if (g != nullptr) set_scene_ship(*g, {-6.8f, 0.0f, 235.5f}, 0.92f, 2, 1, 26, 0.12f);
    if (ShipSlot* k = skiff != 0 ? find_ship(skiff) : nullptr) set_scene_ship(*k, {1.2f, 0.0f, 257.5f}, 0.62f, 1, 0, 24);
    // If the galley cannot be found its id is cleared, so that neither the crewmate nor the
    // tentacles refer to it.
    if (g == nullptr) galley = 0;

    const uint64_t crewmate = spawn_tethered_bot(0, {-6.8f, 4.0f, 235.5f}, 4.0f, "Snatched Crewmate", 0.0f);
    if (crewmate != 0 && galley != 0)
        set_combatant_ship_attachment(crewmate, galley, {2.4f, 6.3f, 0.0f}, Vec3{}, 0.0f, 0.0f, false);

    // The reset comes first, since the fields below are set on top of it.
    kraken.reset_for_ocean(kKrakenStage);
    kraken.staged = 1;
    // The record's sixth word (its two leading bytes fill the first), as a
    // tentacle's fifth is its recoil: the velocity's height, which the
    // staged kraken never moves by. Its heading stays the reset's.
    kraken.vel.y = 0.48f;
    // Tentacles 3 and 5 keep what the reset gave them. Tentacle 4 holds the crewmate, whose id is
    // 0 if the spawn failed.
    KrakenTentacle* t = kraken.tentacles;
    t[0].state = kKrakenTentacleClamp;
    t[1].state = kKrakenTentacleClamp;
    t[2].state = kKrakenTentacleSweep;
    t[2].timer = 0.85f;
    t[2].duration = 1.85f;
    t[4].state = kKrakenTentacleHold;
    t[4].timer = 1.1f;
    t[4].duration = 4.0f;
    t[4].held_id = crewmate;
    for (int k : {0, 1, 2, 4}) t[k].ship_id = galley;
    t[6].joints = 4;
    t[6].recoil = 0.55f;
    kraken.sighted = 1;
    kraken.drift_octant = 3;
    // The sighting is taken from the kraken's position after the reset, so it matches the stage.
    kraken.sighting_x = kraken.pos.x;
    kraken.sighting_z = kraken.pos.z;

    if (g != nullptr) {
        // The spot is given in the galley's own frame, so the prop moves along if the galley is
        // placed elsewhere.
        const Vec3 at = ship_world_transform(g->net).transform_point(Vec3{1.2f, 4.35f, -1.5f});
        spawn_prop(kKrakenSceneDeckPropKind, Transform{at, Quat{}}, {0.22f, 0.18f, 0.85f}, {0.0f, 0.1f, 0.0f}, Vec3{}, 0, 0,
                   0, kNoBone, 2, 0, 0);
    }
    spawn_megafauna_flotsam_crate({1.8f, 0.0f, 246.5f}, 10, 1);

    s.has_pre_merchant_build = 1;
    scene_wield(st, 1, 19, 0);
    st.missing_bones = 0;
    // A fixed value, not scene_full_hp as in most other scenes.
    st.hp = 100.0f;
    st.phase = CombatPhase::Ready;
    sf::first_rise_stage(st) = 5;
    // The player's place comes from this attachment, as there is no scene_place here. Without a
    // skiff the scene writes no new position.
    if (skiff != 0 && find_ship(skiff) != nullptr)
        set_combatant_ship_attachment(st.entity_id, skiff, {0.55f, -0.02f, -2.65f}, Vec3{}, 0.0f, 0.0f, false);
    repose_slot(i);
}

}  // namespace tw
