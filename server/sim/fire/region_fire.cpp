// The region's side of fire: the fire step of every tick (weather, wind, the
// grid, the flora and resource trees under burning cells, ship decks and the
// warriors who stand in flames or carry a blazing skull), the water bucket,
// and the arson handler.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/world/fire_lighting.h"
#include "shared/character/pose_state_fields.h"
#include "shared/martial/blazing_skull.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/support_floor.h"
#include "shared/world/great_isle.h"

namespace tw {

namespace {

// With t in seconds, the wind speed swings through one full cycle in about 330 seconds.
constexpr float kRfWindSpeedRate = 0.019f;
constexpr float kRfWindMeanSpeed = 11.5f;
// A burning cell burns the flora under it once its flame reaches this.
constexpr float kRfFloraFlame = 0.35f;
// Measured from the cell's centre. A cell is 2 m wide, so this reaches about 1.5 m beyond its
// sides and takes in plants of the neighbouring cells.
constexpr float kRfFloraBurnRadius_m = 2.5f;
constexpr uint32_t kRfFloraEveryTicks = 6;
constexpr uint32_t kRfTrunkResyncTicks = 300;
// Seconds a burnt-out resource node waits when a living plant still carries its id; with no such
// plant it gets the much longer time below.
constexpr float kRfNodeRegrow_s = 45.0f;
constexpr float kRfNodeGone_s = 86400.0f;
// Ship decks: up to 4 per 10 ticks in dry weather; rain takes 5 per 15 ticks,
// a rain quench anywhere 20 and a bucket 55.
constexpr float kRfDeckRainWetness = 0.45f;
constexpr uint32_t kRfDeckHeatEveryTicks = 10;
constexpr uint32_t kRfDeckCoolEveryTicks = 15;
constexpr uint8_t kRfDeckRainDrop = 5;
constexpr uint8_t kRfRainQuenchDrop = 20;
constexpr uint8_t kRfBucketDrop = 55;
// Deck fire level, on the scale of 0 to 100, from which a ship can no longer hold the wind warp.
constexpr uint8_t kRfWarpDropLevel = 25;
// Warriors in fire.
constexpr uint32_t kRfBurnRiseEveryTicks = 12;
constexpr uint32_t kRfBurnFallEveryTicks = 18;
constexpr uint32_t kRfBurnHurtEveryTicks = 30;
// Damages are per second: they are applied every 30 ticks at half their value, so a forced cell
// takes 5 hp per hit and a common one 3.
constexpr float kRfForcedCellDamage = 10.0f;
constexpr float kRfCellDamage = 6.0f;
constexpr float kRfStructureDamage = 4.5f;
constexpr float kRfWaterLine_m = -0.1f;
// Burn time that corresponds to the full level of 127.
constexpr float kRfSkullBurn_s = 180.0f;
// Head heights of a body of scale 1 by posture, and the scale's limits.
constexpr float kRfStandHead_m = 1.56f;
constexpr float kRfCrouchHead_m = 1.12f;
constexpr float kRfCrawlHead_m = 0.42f;
constexpr float kRfUnsetBodyScale = 0.1f;
constexpr float kRfMinBodyScale = 0.5f;
constexpr float kRfMaxBodyScale = 3.0f;
// The bucket.
constexpr uint8_t kRfBucketFull = 2;
constexpr float kRfBucketReach_m = 4.8f;
constexpr float kRfBucketBuildingReach_m = 5.4f;
constexpr float kRfBarrelReach_m = 2.6f;
constexpr float kRfOceanWaterLine_m = 0.35f;
constexpr float kRfShoreFloor_m = 0.05f;
constexpr float kRfTarnMargin_m = 1.5f;
// Stands in for the hull's own barrel position when the warrior's ship is not found; in the ship's
// frame.
constexpr Vec3 kRfCutterBarrel{-1.55f, 0.0f, 2.1f};

// Subtracts without wrapping below zero: 3 less 5 gives 0, where plain uint8_t arithmetic would
// give 254.
uint8_t rf_sub_floor(uint8_t v, uint8_t d) { return v > d ? static_cast<uint8_t>(v - d) : 0; }

// The flora no longer matches its seeded state: something was disturbed,
// evicted, left behind or born since.
bool rf_flora_changed(const LivingFloraSim& f) {
    return f.change_counter != 0 || !f.remnants.empty() || !f.daughters.empty() || f.eco_cells != f.seeded_eco_cells;
}

bool rf_burning_slot(const ArenaSim::CombatantSlot& s) {
    if (s.active != 1) return false;
    const uint8_t ph = sf::phase(s.state);
    return ph != combat_phase::kShattered && ph != sf::kPhaseRising;
}

}  // namespace

// The direction is the flora's wind for the same tick, so fire spreads the way the plants are
// blown. The strength is the speed over its mean: at tick 0 the sine is about 0.89, the speed
// about 13.7 and the factor about 1.19. The swing of 2.5 around 11.5 keeps the factor between
// about 0.78 and 1.22, inside the clamp.
FireWind region_fire_wind(uint32_t tick) {
    const float t = static_cast<float>(tick) / 60.0f;
    const Vec3 dir = flora_region_wind(tick);
    const float speed = sin_f(kRfWindSpeedRate * t + 1.1f) * 2.5f + kRfWindMeanSpeed;
    return FireWind{dir.x, dir.z, std::clamp(speed / kRfWindMeanSpeed, 0.55f, 1.45f)};
}

// The arsonist may no longer hold a slot; the report then goes out with actor 0.
void ArenaSim::handle_arson(const ArsonEvent& e) {
    const int slot = slot_of_player(e.arsonist_id);
    const uint64_t actor = slot >= 0 ? slots[static_cast<size_t>(slot)].state.entity_id : 0;
    // A crime is recorded only on a personal island, and not for the owner burning their own
    // property or for a fire with no player behind it.
    if (arena == ArenaId::PersonalIsland && e.arsonist_id != 0 && e.arsonist_id != personal_island.owner_id)
        record_personal_island_crime(e.arsonist_id, personal_island.owner_id, 2, e.position);
    // The full structure id travels as the target; the byte argument holds just its low 8 bits, so
    // id 259 gives 3 there.
    emit(CombatEventKind::ArsonReported, actor, e.structure_id, e.position + Vec3{0.0f, 2.0f, 0.0f},
         static_cast<uint8_t>(e.structure_id & 0xFFu), 1.0f, "");
}

// The weather has to be evaluated first: the grid step, the deck step and later calls such as
// igniting tar read fire.weather and fire.storm. The decks and warriors come after the grid step,
// so they react to the cells as they stand this tick.
void ArenaSim::step_fire_and_regrowth() {
    // 1. The weather of this tick.
    weather_now = evaluate_weather_state(static_cast<double>(tick) / 60.0, weather_mode, kRegionDt, weather_tracker);
    fire.weather = weather_now.wetness;
    fire.storm = weather_now.intensity;
    // 2-3. The wind, and the grid's step, timed for telemetry.
    const auto started = std::chrono::steady_clock::now();
    const FireGridSim::StepResult r =
        fire.step(fire_location(*this), tick, kRegionDt, region_fire_wind(tick), fire.weather, fire.storm);
    // Covers the grid step alone, in milliseconds; buildings, flora, decks and warriors are not in
    // this figure.
    fire_step_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // 4. Building parts.
    step_destructible_building_fires(kRegionDt);
    // 5-6. Fire against the flora and the resource trees.
    step_fire_against_flora();
    // 7. A rain quench anywhere cools every deck.
    if (r.quenched > 0) {
        // The drop is taken once per step, however many cells and structures went out: three
        // quenches still cost each deck 20, not 60. It comes before the deck step, which may
        // change the level again in the same tick.
        for (ShipSlot& s : ships) shipf::fire_level(s.net) = rf_sub_floor(shipf::fire_level(s.net), kRfRainQuenchDrop);
        if (!fire.cells.empty()) {
            // One event stands for all quenches of the step. It is placed at the oldest cell in
            // the list, which need not be one that went out; for a deck cell the position is in
            // the frame of the ship named as target.
            const FireCell& c = fire.cells.front();
            emit(CombatEventKind::FireDoused, 0, c.ship_id,
                 Vec3{fire_cell_centre(c.x), 0.0f, fire_cell_centre(c.z)}, 1, 1.0f, "");
        } else {
            // Structures count as quenched too, so the cell list can be empty here.
            emit(CombatEventKind::FireDoused, 0, 0, Vec3{0.0f, 1.0f, 0.0f}, 1, 1.0f, "");
        }
    }
    // 8. Ship decks.
    step_ship_deck_fires();
    // 9. Warriors.
    for (int i = 0; i < kCombatantSlotCount && i < static_cast<int>(slots.size()); ++i) {
        // Tested once for both steps below. The skull goes first, because the fire step may
        // shatter the warrior.
        if (!rf_burning_slot(slots[static_cast<size_t>(i)])) continue;
        step_blazing_skull(i);
        step_warrior_in_fire(i);
    }
}

// Each world cell gets one chance to burn the plants and resource nodes around it, marked by
// flora_scorched. Trunk bodies are rebuilt at once when something burnt, otherwise at the slow
// resync if the flora has changed.
void ArenaSim::step_fire_against_flora() {
    if (arena != ArenaId::GraveyardHub && arena != ArenaId::BiomeIsland) return;
    uint32_t burnt = 0;
    if (!fire.cells.empty() && tick % kRfFloraEveryTicks == 0) {
        const Vec3 wind = flora_region_wind(tick);
        const uint32_t flora_time = flora_time_from_tick(tick, static_cast<uint32_t>(flora_clock_offset));
        for (FireCell& c : fire.cells) {
            if (c.ship_id != 0 || c.flora_scorched != 0) continue;
            // Burnt-out cells count whatever their flame, so a cell that went out between two of
            // these checks, or before its flame grew to 0.35, still scorches its ground.
            if (c.state != kFireCellBurntOut && !(c.state == kFireCellBurning && c.flame >= kRfFloraFlame)) continue;
            c.flora_scorched = 1;
            const Vec3 centre{fire_cell_centre(c.x), 0.0f, fire_cell_centre(c.z)};
            burnt += flora.burn_plants_in_radius(centre, kRfFloraBurnRadius_m, flora_time, wind);
            for (ResourceNodeNet& n : island_nodes) {
                // A node with time remaining is already waiting to regrow; skipping it keeps a
                // second cell nearby from restarting its timer.
                if (n.kind != kNodeKindGeneric || n.remaining > 0.0f) continue;
                if (std::hypot(n.pos.x - centre.x, n.pos.z - centre.z) > kRfFloraBurnRadius_m) continue;
                // The long absence is set first and shortened only if the search below finds a
                // living plant with this node's id. The search runs after the burn, so it reads
                // the plants as the fire left them, and the node moves to the plant's position.
                n.remaining = kRfNodeGone_s;
                for (const FloraPlantSlot& p : flora.plants) {
                    if (p.alive == 0 || p.node_id != n.id) continue;
                    n.pos = p.position;
                    n.remaining = kRfNodeRegrow_s;
                    break;
                }
            }
        }
        if (burnt > 0) {
            sync_flora_trunk_bodies();
            // Every 300th tick is also a 6th tick, so without this return the trunks would be
            // synced twice in it.
            return;
        }
    }
    if (tick % kRfTrunkResyncTicks == 0 && rf_flora_changed(flora)) sync_flora_trunk_bodies();
}

// Levels run from 0 to 100. Three burning cells in dry weather add 3 every 10 ticks; four or more
// add 4, filling an untouched deck in 250 ticks. Rain takes 5 every 15 ticks even while cells
// still burn. A dry deck with no burning cells keeps its level.
void ArenaSim::step_ship_deck_fires() {
    const bool wet = fire.weather >= kRfDeckRainWetness;
    for (ShipSlot& s : ships) {
        uint8_t& level = shipf::fire_level(s.net);
        const size_t burning = fire.cells.empty() ? 0 : fire.burning_cells_on_ship(s.net.ship_id);
        shipf::burning_cells(s.net) = static_cast<uint8_t>(std::min<size_t>(burning, 255));
        if (burning > 0 && !wet) {
            if (tick % kRfDeckHeatEveryTicks != 0) continue;
            level = static_cast<uint8_t>(std::min<size_t>(level + std::min<size_t>(burning, 4), 100));
            // Checked only on the ticks that heat the deck. With four cells burning from level 0,
            // the seventh heating brings 28 and ends the warp.
            if (level >= kRfWarpDropLevel && s.net.sail_state == shipf::kSailWindWarp) {
                s.net.sail_state = shipf::kSailFull;
                shipf::sail_level(s.net) = 2;
            }
        } else if (wet && tick % kRfDeckCoolEveryTicks == 0) {
            level = rf_sub_floor(level, kRfDeckRainDrop);
        }
    }
}

// The seconds left are the real state and the level from 0 to 127 is derived from them each tick.
// The level is read back only when it is set while the timer is not running.
void ArenaSim::step_blazing_skull(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    uint8_t& level = sf::blazing_skull(st);
    if (!(s.blazing_skull_s > 0.0f) && level == 0) return;
    // Starts the timer from a level set elsewhere: 64 gives 64 / 127 * 180, about 90.7 seconds.
    if (!(s.blazing_skull_s > 0.0f))
        s.blazing_skull_s = static_cast<float>(std::min<uint8_t>(level, 127)) / 127.0f * kRfSkullBurn_s;
    // Tested before the countdown, so a quenched skull loses its timer and level together; leaving
    // either one set would keep it burning on the next tick.
    if (skull_quenched(slot)) {
        s.blazing_skull_s = 0.0f;
        level = 0;
        const Vec3 at = combatant_world_pos(st) + Vec3{0.0f, head_height_of(st), 0.0f};
        emit(CombatEventKind::BlazingSkullQuenched, st.entity_id, 0, at, 0, 1.0f, "");
        emit(CombatEventKind::FireDoused, st.entity_id, 0, at, 0, 1.0f, "");
        return;
    }
    s.blazing_skull_s = std::max(s.blazing_skull_s - kRegionDt, 0.0f);
    // Rounded up and held at 1 or more, so the level reaches 0 only when the time does: with 1
    // second left the result is 0.7, sent as 1. Times above 180 seconds stay at 127.
    level = s.blazing_skull_s <= 0.0f
                ? 0
                : static_cast<uint8_t>(std::clamp(
                      static_cast<int>(std::ceil(std::min(s.blazing_skull_s / kRfSkullBurn_s, 1.0f) * 127.0f)), 1,
                      127));
}

float ArenaSim::head_height_of(const CombatantState& st) const {
    // A big skeleton carries its head higher: the posture's height times the
    // body scale (unset, 0.1 or less, counts as 1), as the quench rule reads it.
    float scale = pose_fields::body_scale(st);
    // Written as a negated comparison so that a NaN scale also becomes 1.
    if (!(scale > kRfUnsetBodyScale)) scale = 1.0f;
    scale = std::clamp(scale, kRfMinBodyScale, kRfMaxBodyScale);
    const uint8_t flags = cf::status_flags(st);
    // Crawling wins when both flags are set. A crouched body of scale 2 has its head at 2.24 m.
    if ((flags & cf::kStatusCrawling) != 0) return kRfCrawlHead_m * scale;
    if ((flags & cf::kStatusCrouched) != 0) return kRfCrouchHead_m * scale;
    return kRfStandHead_m * scale;
}

// Finds whether the warrior stands in flames and the strongest damage there, then moves the burn
// level and the hit points at their own tick rates. The burn level does not affect the damage.
void ArenaSim::step_warrior_in_fire(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    bool in_fire = false;
    float damage = 0.0f;
    auto cell_under = [&](uint64_t ship_id, float x, float z) {
        // Positions must be in the same frame as the cells: the ship's for deck cells, the world's
        // when ship_id is 0. Heating and burnt-out cells do not hurt.
        const int16_t i = fire_cell_of(x), k = fire_cell_of(z);
        for (const FireCell& c : fire.cells) {
            if (c.ship_id != ship_id || c.x != i || c.z != k || c.state != kFireCellBurning) continue;
            in_fire = true;
            damage = c.forced != 0 ? kRfForcedCellDamage : kRfCellDamage;
            return;
        }
    };
    if (st.parent_ship_id != 0) {
        if (!fire.cells.empty()) cell_under(st.parent_ship_id, st.pos.x, st.pos.z);
    } else {
        const Vec3 p = st.pos;
        // Returns before any flame is looked at, so a burning cell or structure at the same spot
        // does no harm to a warrior in the water.
        if ((arena == ArenaId::OpenOcean || arena == ArenaId::BiomeIsland) && p.y <= kRfWaterLine_m) {
            // In the water: the flames go out and the bucket fills.
            s.burn = 0;
            s.bucket_charges = std::max(s.bucket_charges, kRfBucketFull);
            return;
        }
        if (!fire.cells.empty()) cell_under(0, p.x, p.z);
        for (const FlammableStructure& f : fire.structures) {
            if (f.burning == 0) continue;
            // The box is widened by 1.2 m on each side, so a half extent of 2.4 burns out to 3.6 m
            // from the centre. It reaches from 0.5 m below the centre to 3 m above the top.
            if (std::fabs(p.x - f.center.x) <= f.half_extents.x + 1.2f &&
                std::fabs(p.z - f.center.z) <= f.half_extents.z + 1.2f && p.y >= f.center.y - 0.5f &&
                p.y <= f.center.y + f.half_extents.y + 3.0f) {
                in_fire = true;
                // Sources do not add up: a forced cell beside a burning structure still deals 10.
                damage = std::max(damage, kRfStructureDamage);
            }
        }
    }
    if (!in_fire) {
        // Cools by 6 every 18 ticks, so a full burn of 100 takes 17 such steps to vanish.
        if (tick % kRfBurnFallEveryTicks == 0) s.burn = rf_sub_floor(s.burn, 6);
        return;
    }
    // Capping at 88 before adding 12 holds the level at 100 and keeps the sum from overflowing the
    // byte.
    if (tick % kRfBurnRiseEveryTicks == 0) s.burn = static_cast<uint8_t>(std::min<uint8_t>(s.burn, 88) + 12);
    if (tick % kRfBurnHurtEveryTicks == 0) {
        st.hp = std::max(st.hp - damage * 0.5f, 0.0f);
        if (st.hp <= 0.0f) shatter_skeleton(slot, combatant_world_pos(st), Vec3{0.0f, 1.0f, 0.0f}, 3.5f);
    }
}

// The event goes out only when the grid lit something. Wetness is the value left by the latest
// fire step.
bool ArenaSim::ignite_tar_patch_at(const Vec3& point, float radius, uint64_t igniter, uint64_t player) {
    const FireLocation at = fire_location(*this);
    if (!fire.ignite_tar_patch(arena, at.biome, at.seed, point, radius, tick, fire.weather, igniter, player))
        return false;
    emit(CombatEventKind::FireIgnited, igniter, 0, point, 1, radius, "");
    return true;
}

// One charge works on the cells in reach, then on the ship's deck level or the nearby building
// fires, then on the warrior's own burn. Both st.pos and the cells of a ship are in that ship's
// frame, so no conversion is made.
bool ArenaSim::douse_with_bucket(uint64_t player_id) {
    const int slot = slot_of_player(player_id);
    if (slot < 0) return false;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    if (sf::phase(st) == combat_phase::kShattered || s.bucket_charges == 0) return false;
    uint32_t count = fire.douse_area(st.pos, kRfBucketReach_m, st.parent_ship_id, tick);
    if (st.parent_ship_id != 0) {
        if (ShipSlot* ship = find_ship(st.parent_ship_id)) {
            uint8_t& level = shipf::fire_level(ship->net);
            if (level > 0) {
                // A level of 70 falls to 15 and keeps its burning count; 55 or less falls to 0 and
                // clears the count. The deck step counts the cells afresh, so those still burning
                // out of reach show again.
                level = rf_sub_floor(level, kRfBucketDrop);
                if (level == 0) shipf::burning_cells(ship->net) = 0;
                ++count;
            } else {
                shipf::burning_cells(ship->net) = 0;
            }
        }
    } else {
        // A negative result is raised to 0 first; cast to unsigned it would become a huge count.
        count += static_cast<uint32_t>(std::max(douse_building_fires_near(st.pos, kRfBucketBuildingReach_m), 0));
    }
    if (s.burn != 0) {
        s.burn = 0;
        ++count;
    }
    // The charge is spent even when nothing was put out. The event then still carries 1, while the
    // return value is false.
    --s.bucket_charges;
    emit(CombatEventKind::FireDoused, st.entity_id, st.parent_ship_id,
         combatant_world_pos(st) + Vec3{0.0f, 1.0f, 0.0f}, 0, static_cast<float>(std::max<uint32_t>(count, 1)), "");
    return count > 0;
}

bool ArenaSim::refill_bucket_at_barrel_or_water(uint64_t player_id) {
    const int slot = slot_of_player(player_id);
    if (slot < 0) return false;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    const CombatantState& st = s.state;
    if (sf::phase(st) == combat_phase::kShattered) return false;
    const Vec3 world = combatant_world_pos(st);
    bool water = false;
    if (st.parent_ship_id != 0) {
        const ShipSlot* ship = find_ship(st.parent_ship_id);
        const Vec3 barrel = ship != nullptr ? ship_hull_spec(ship->net.hull_class).water_barrel_position : kRfCutterBarrel;
        // Compares st.pos, not the world position, because the barrel is given in the ship's
        // frame.
        water = length(st.pos - barrel) <= kRfBarrelReach_m;
    } else if (arena == ArenaId::OpenOcean) {
        water = world.y <= kRfOceanWaterLine_m;
    } else if (arena == ArenaId::GraveyardHub || arena == ArenaId::BiomeIsland) {
        const FireLocation at = fire_location(*this);
        const float floor = arena_support_floor_y_raw_ext(arena, at.biome, at.seed, world.x, world.z, world.y,
                                                          nullptr, 0, &building_nets, 0, 0);
        // Ground at or below 0.05 m counts as the water's edge. In arenas without a branch here
        // water stays false and the bucket cannot be filled.
        water = floor <= kRfShoreFloor_m ||
                (arena == ArenaId::GraveyardHub && is_in_highland_tarn_or_stream(world.x, world.z, kRfTarnMargin_m));
    }
    // A full bucket is refused too, so no splash is sent for it.
    if (!water || s.bucket_charges >= kRfBucketFull) return false;
    s.bucket_charges = kRfBucketFull;
    emit(CombatEventKind::WaterSplash, st.entity_id, 0, world, 1, 0.5f, "");
    return true;
}

// Appends without looking for ids already present, so calling it again without a reset would list
// the pieces twice. The owning guild is read here, once; a later change of fortress.guild_id needs
// the structures updated as well.
void ArenaSim::add_fortress_flammable_structures() {
    struct Piece {
        uint16_t id;
        const char* name;
        uint8_t material;
        Vec3 center, half;
    };
    static constexpr Piece kPieces[] = {
        {1, "Timber Siege Workshop", 0, {-7.5f, 0.0f, -2.0f}, {2.4f, 1.8f, 2.4f}},
        {2, "Timber Mess Roof", 0, {7.5f, 0.0f, -2.0f}, {2.4f, 1.8f, 2.4f}},
        {3, "Cut-Stone Keep", 1, {0.0f, 0.0f, -15.5f}, {4.0f, 3.0f, 4.0f}},
    };
    for (const Piece& p : kPieces) {
        // Structures already in the list use up the cap, and the pieces that no longer fit are
        // left out in table order.
        if (fire.structures.size() >= kMaxFlammableStructures) break;
        FlammableStructure f;
        f.id = p.id;
        f.name = p.name;
        f.material = p.material;
        f.center = p.center;
        f.half_extents = p.half;
        f.owner_guild = fortress.guild_id;
        fire.structures.push_back(f);
    }
}

}  // namespace tw
