/*
 * Answers whether a position is close enough to use a station and, where several compete, which
 * one wins. Constant tables hold the stations, and small private helpers apply a height band and a
 * squared or plain plan distance to them. The public queries pick the table for the arena and add
 * candidates from the caller's ship or building lists. The interact resolver at the end combines
 * the helm, chest and stand checks in a fixed priority. Nothing is kept between calls, so queries
 * may run in any order, but the order of rows and tests inside them decides ties and overlaps.
 */
#include "shared/scene/arena_stations.h"

#include <cmath>

#include "shared/collision/procgen_layout.h"
#include "shared/collision/ship_structural.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_island.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

// One fixed station: plan centre, reach, and a height band around ref_y.
struct StationZone {
    ArenaId arena;
    float cx, cz;
    float reach_m;       // horizontal distance, bound included
    float ref_y;
    float band_m;
    bool band_strict;    // |y - ref_y| < band_m rather than <=
};

// The reach is a parameter instead of being read from z, so one station can take its reach from
// the caller. Both distance tests are phrased so that a NaN coordinate fails them and yields
// false.
bool zone_holds(const StationZone& z, ArenaId arena, const Vec3& p, float reach_m) {
    if (arena != z.arena) return false;
    const float dy = std::fabs(p.y - z.ref_y);
    if (z.band_strict ? !(dy < z.band_m) : !(dy <= z.band_m)) return false;
    return hypot_f(p.x - z.cx, p.z - z.cz) <= reach_m;
}

constexpr ArenaId kHub = ArenaId::GraveyardHub;

// The reach here is zero because is_near_port_exchange_stall passes the caller's r to zone_holds.
// Through near_zone this station would hold only at its exact centre.
constexpr StationZone kPortExchange{kHub, -1.2f, 59.2f, 0.0f, 0.8f, 1.85f, true};
constexpr StationZone kSeaRegistrar{kHub, 13.25f, 57.85f, 2.55f, 0.8f, 1.65f, true};
constexpr StationZone kMegaLift{kHub, -52.2f, 12.2f, 3.1f, 1.5f, 1.8f, false};
constexpr StationZone kBloodLever{kHub, -63.2f, 12.2f, 2.6f, 1.5f, 1.8f, false};
// A strict band leaves out its ends: heights strictly between 32.2 and 35.8 pass, and the plan
// reach of 2.8 m still counts its own edge.
constexpr StationZone kAccountAltar{kHub, -86.0f, -24.0f, 2.8f, 34.0f, 1.8f, true};
constexpr StationZone kTourneyRack{kHub, 24.6f, 2.0f, 2.2f, 9.5f, 1.8f, false};
constexpr StationZone kTourneyBanner{kHub, 24.6f, 5.8f, 2.2f, 9.5f, 1.8f, false};
constexpr StationZone kSluiceWinch{kHub, 68.0f, 40.2f, 2.85f, 6.4f, 2.2f, false};
constexpr StationZone kWaveLever{kHub, 72.5f, 40.2f, 2.85f, 6.4f, 2.4f, false};
constexpr StationZone kRedStandard{kHub, 59.0f, 40.2f, 2.85f, 6.4f, 2.4f, false};
constexpr StationZone kBlueStandard{kHub, 63.5f, 40.2f, 2.85f, 6.4f, 2.4f, false};
constexpr StationZone kMatchBell{kHub, 77.0f, 40.2f, 2.85f, 6.4f, 2.4f, false};
constexpr StationZone kJoustRack{kHub, 46.5f, 51.2f, 2.6f, 6.4f, 2.0f, false};

bool near_zone(const StationZone& z, ArenaId arena, const Vec3& p) { return zone_holds(z, arena, p, z.reach_m); }

// Stays squared to save a root, so callers must compare it with a squared reach: a reach of 2 m is
// tested as 4.
float plan_dist_sq(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

float dist3_sq(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The default, a null pointer with size zero, stands for an arena without chests; loops over it
// run zero times.
struct ChestSpan {
    const FriendlyVaultChestDef* data = nullptr;
    size_t size = 0;
};
struct StandSpan {
    const Vec3* data = nullptr;
    size_t size = 0;
};

// Row order matters, because on equal distance the later row is chosen. The row count is repeated
// by hand in chest_span, so adding or removing a row means changing it there too. A chest that is
// not bindable still reports its bind_kind.
constexpr FriendlyVaultChestDef kHubChests[] = {
    {HearthBindKind::MidHillVault, false, kMidHillVaultChestPos, -kPi / 2.0f, "Mid-Hill Vault Chest"},
    {HearthBindKind::PortTavern, true, kPortTownInnChestPos, kPi, "Port Tavern Chest"},
    {HearthBindKind::SmugglerCove, true, kPiratesCoveInnChestPos, kPi, "Smuggler Cove Chest"},
};
constexpr FriendlyVaultChestDef kCryptChests[] = {
    {HearthBindKind::MidHillVault, true, kPersonalCryptChestPos, -kPi / 2.0f, "Personal Crypt Chest"},
};
constexpr FriendlyVaultChestDef kHomesteadChests[] = {
    {HearthBindKind::Homestead, true, kPersonalIslandVaultChestPos, -kPi / 2.0f, "Homestead Vault Chest"},
};
constexpr Vec3 kHubStands[] = {kMidHillArmorStandPos, kPortTownArmorStandPos, kPiratesCoveArmorStandPos};
constexpr Vec3 kHomesteadStands[] = {kPersonalIslandArmorStandPos};

ChestSpan chest_span(ArenaId arena) {
    switch (arena) {
        case ArenaId::GraveyardHub: return {kHubChests, 3};
        case ArenaId::PersonalCrypt: return {kCryptChests, 1};
        case ArenaId::PersonalIsland: return {kHomesteadChests, 1};
        default: return {};
    }
}

StandSpan stand_span(ArenaId arena) {
    switch (arena) {
        case ArenaId::GraveyardHub: return {kHubStands, 3};
        case ArenaId::PersonalIsland: return {kHomesteadStands, 1};
        // The crypt's loadout racks double as its armour stands, so moving a rack moves both. The
        // size comes from the array itself, unlike the hand-written counts above.
        case ArenaId::PersonalCrypt: return {kPersonalCryptRackPos.data(), kPersonalCryptRackPos.size()};
        default: return {};
    }
}

// Floor of the first chamber of a generated level, or 0.
float layout_floor_ref(const ProcgenLayout* layout) {
    // The empty check must come before front(), which is undefined on an empty container.
    if (layout == nullptr || layout->chambers.empty()) return 0.0f;
    return layout->chambers.front().floor_y;
}

// Best fixed chest; a later chest wins a tie.
const FriendlyVaultChestDef* nearest_fixed_chest(ArenaId arena, const Vec3& p, float& best) {
    // best carries data both ways: it enters as the squared reach and leaves as the squared
    // distance of the winner, or unchanged when there is none. The returned pointer refers to a
    // constant table, so it stays valid after the call.
    const ChestSpan list = chest_span(arena);
    const FriendlyVaultChestDef* found = nullptr;
    for (size_t i = 0; i < list.size; ++i) {
        const FriendlyVaultChestDef& c = list.data[i];
        // The band is measured from each chest's own height, so chests on different levels of one
        // arena are told apart before plan distance is looked at.
        if (std::fabs(p.y - c.position.y) > 2.2f) continue;
        const float d = plan_dist_sq(p, c.position);
        if (d <= best) {
            found = &c;
            best = d;
        }
    }
    return found;
}

// Caps before squaring. With r = 2.85 the result is 1.75 squared, 3.0625; with r = 1 it is 1.
float cabin_reach_sq(float r) {
    const float m = std::fmin(r, kShipCabinReachM);
    return m * m;
}

// Building test shared by the war-room table and the auction house.
bool nearest_island_building(ArenaId arena, const Vec3& p, const std::vector<IslandBuildingNet>& buildings,
                             uint8_t kind, bool auction, Vec3* table_out, float r) {
    if (arena != ArenaId::GuildFortress && arena != ArenaId::PersonalIsland) return false;
    const float rr = r * r;
    // Starts above any distance that can pass the reach test. The strict comparison further down
    // keeps the earlier building when two are equally near.
    float best = rr + 1.0f;
    bool found = false;
    Vec3 table{};
    for (const IslandBuildingNet& b : buildings) {
        // Three filters at once: the building must be at stage 1, have status bit 0x10 clear and
        // be of the requested kind.
        if (b.construction_stage != 1 || (b.status_flags & 0x10u) != 0 || b.kind != kind) continue;
        // The front point lies 0.45 m beyond the building's half depth, in the direction of its
        // yaw. With half_extents.z = 2 and yaw 0 it is 2.45 m along +z from the centre; at yaw
        // pi/2 it is the same distance along +x.
        const float d = b.half_extents.z + 0.45f;
        const Vec3 front{b.position.x + d * sin_f(b.yaw), b.position.y + 0.55f, b.position.z + d * cos_f(b.yaw)};
        const Vec3 raised{b.position.x, b.position.y + 0.55f, b.position.z};
        // Either point may satisfy the reach, so a player at the front of a deep building is not
        // refused for being far from its centre. The distance is three-dimensional and there is no
        // separate band, so a height difference uses up part of the reach.
        const float dd = std::fmin(dist3_sq(p, raised), dist3_sq(p, front));
        if (dd <= rr && (!found || dd < best)) {
            found = true;
            best = dd;
            // The heights differ slightly: the auction point ends up 0.55 + 1.25 = 1.80 m above
            // the building's base and in front of it, the war-room point 1.85 m above the base at
            // its centre.
            table = auction ? Vec3{front.x, front.y + 1.25f, front.z}
                            : Vec3{b.position.x, b.position.y + 1.85f, b.position.z};
        }
    }
    if (found && table_out != nullptr) *table_out = table;
    return found;
}

// One resource turn-in station; ref_y is resolved per call (H or F).
struct TurnInStation {
    float cx, cz, reach_m;
    const char* label;
};

// Leaves label_out alone on failure, so callers can try stations one after another and the label
// belongs to the one that held. The 2.85 m height band is shared by every station; only the plan
// reach varies.
bool try_turnin(const TurnInStation& s, const Vec3& p, float ref_y, const char** label_out) {
    if (!(std::fabs(p.y - ref_y) <= 2.85f)) return false;
    if (!(hypot_f(p.x - s.cx, p.z - s.cz) <= s.reach_m)) return false;
    if (label_out != nullptr) *label_out = s.label;
    return true;
}

constexpr TurnInStation kHubTurnIns[] = {
    {11.0f, 58.0f, 3.85f, "Port Quartermaster"},
    {-1.2f, 58.0f, 3.85f, "Harbor Exchange Storehouse"},
    {28.0f, -2.5f, 3.85f, "Mid-Hill Quartermaster"},
    {-48.5f, 34.5f, 3.85f, "Pirate's Cove Quartermaster"},
};
// Paired with kHubTurnIns by index, and the loop takes its bound from that table, so both need the
// same length and order. Only the Mid-Hill row sits on the upper level at 9.5.
constexpr float kHubTurnInRefY[] = {0.8f, 0.8f, 9.5f, 0.8f};
// Reaches overlap and the first row that holds wins, not the nearest. At x 1.5, z -6 the first
// station is about 2.91 m away, within 2.95, and answers although the second is only 2.5 m away.
constexpr TurnInStation kFortressTurnIns[] = {
    {3.4f, -8.2f, 2.95f, "Keep War-Table Quartermaster"},
    {0.0f, -4.0f, 3.25f, "Keep War-Standard Depot"},
    {0.0f, -15.5f, 4.25f, "Fortress Keep Storehouse"},
};
// The first row shares its plan position with the homestead vault chest, and the second with the
// homestead war table in is_near_rts_war_table, so one spot can satisfy several queries.
constexpr TurnInStation kHomesteadTurnIns[] = {
    {3.4f, 8.5f, 2.95f, "Homestead Storehouse Chest"},
    {-3.4f, 11.6f, 2.85f, "Command Table Depot"},
    {0.0f, 24.0f, 3.85f, "Harbor Dock Storehouse"},
};

}  // namespace

// Returns a reference to a namespace-level constant, so callers may hold on to it.
const ShipHullSpec& ship_hull_spec(uint8_t hull_class) {
    switch (hull_class) {
        case 1: return kOarSkiffSpec;
        case 2: return kArgonautGalleySpec;
        case 3: return kBroadsideBrigSpec;
        default: return kClassicCutterSpec;
    }
}

bool is_ship_sinking(const ShipState& ship) { return (ship.flags & 0x04u) != 0; }

std::vector<FriendlyVaultChestDef> arena_friendly_vault_chests(ArenaId arena) {
    // An empty span builds the vector from two null pointers, which is an empty range, so arenas
    // without chests need no special case.
    const ChestSpan s = chest_span(arena);
    return std::vector<FriendlyVaultChestDef>(s.data, s.data + s.size);
}

std::vector<Vec3> arena_armor_stand_positions(ArenaId arena) {
    const StandSpan s = stand_span(arena);
    return std::vector<Vec3>(s.data, s.data + s.size);
}

bool is_near_port_exchange_stall(ArenaId arena, const Vec3& p, float r) {
    return zone_holds(kPortExchange, arena, p, r);
}
bool is_near_sea_registrar_table(ArenaId arena, const Vec3& p) { return near_zone(kSeaRegistrar, arena, p); }
bool is_near_megadungeon_lift(ArenaId arena, const Vec3& p) { return near_zone(kMegaLift, arena, p); }
bool is_near_megadungeon_blood_lever(ArenaId arena, const Vec3& p) { return near_zone(kBloodLever, arena, p); }
bool is_near_account_altar(ArenaId arena, const Vec3& p) { return near_zone(kAccountAltar, arena, p); }
bool is_near_tourney_rack(ArenaId arena, const Vec3& p) { return near_zone(kTourneyRack, arena, p); }
bool is_near_tourney_banner(ArenaId arena, const Vec3& p) { return near_zone(kTourneyBanner, arena, p); }
bool is_near_colosseum_sluice_winch(ArenaId arena, const Vec3& p) { return near_zone(kSluiceWinch, arena, p); }
bool is_near_colosseum_wave_lever(ArenaId arena, const Vec3& p) { return near_zone(kWaveLever, arena, p); }
bool is_near_colosseum_red_standard(ArenaId arena, const Vec3& p) { return near_zone(kRedStandard, arena, p); }
bool is_near_colosseum_blue_standard(ArenaId arena, const Vec3& p) { return near_zone(kBlueStandard, arena, p); }
bool is_near_colosseum_match_bell(ArenaId arena, const Vec3& p) { return near_zone(kMatchBell, arena, p); }
bool is_near_joust_lance_rack(ArenaId arena, const Vec3& p) { return near_zone(kJoustRack, arena, p); }

// The zone is the union of three plan shapes inside one height band, 30 to 35.8 with both ends
// included. The additions below are subtractions of negative centre coordinates: the middle is at
// x -72.
bool is_in_mausoleum_interact_zone(ArenaId arena, const Vec3& p) {
    if (arena != ArenaId::GraveyardHub) return false;
    if (!(p.y >= 30.0f && p.y <= 35.8f)) return false;
    const float dx = p.x + 72.0f;
    if (std::fabs(dx) <= 1.75f && std::fabs(p.z + 9.5f) <= 1.75f) return true;   // lift square
    if (hypot_f(dx, p.z + 11.4f) <= 2.6f) return true;                            // landing circle
    // Approach strip; the lower bound is the float one step above -9.55.
    return std::fabs(dx) < 1.75f && p.z >= -9.5499992f && p.z <= -6.9f;
}

namespace {

// 1 Mid-Hill ring, 2 cove pit, 3 colosseum bowl; 0 none.
int home_isle_ring_of(const Vec3& p) {
    if (std::fabs(p.y - 9.5f) <= 3.2f && hypot_f(p.x - 16.0f, p.z - 4.0f) <= 8.5f) return 1;
    if (std::fabs(p.y - 0.8f) <= 3.2f && hypot_f(p.x + 59.0f, p.z - 31.5f) <= 7.5f) return 2;
    // Scaling each axis by its half-length turns the oval bowl into a unit circle. At x 80, z 30
    // the values are about 0.51 and 0.44, whose squares sum to 0.45, so the point is inside.
    const float ex = (p.x - 68.0f) / 23.6f;
    const float ez = (p.z - 24.0f) / 13.6f;
    if (ex * ex + ez * ez <= 1.0f && p.y >= -2.0f && p.y <= 8.2f) return 3;
    return 0;
}

}  // namespace

bool is_in_midhill_dueling_ring(const Vec3& p) {
    // Repeats the numbers of ring 1 in home_isle_ring_of; change both together or the two
    // functions will disagree about who is in the ring.
    return std::fabs(p.y - 9.5f) <= 3.2f && hypot_f(p.x - 16.0f, p.z - 4.0f) <= 8.5f;
}

bool same_home_isle_pvp_ring(const Vec3& a, const Vec3& b) {
    const int ra = home_isle_ring_of(a);
    // Without this exit, two points outside every ring would both give 0 and count as sharing one.
    if (ra == 0) return false;
    return home_isle_ring_of(b) == ra;
}

bool is_near_rts_war_table(ArenaId arena, const Vec3& p, const ProcgenLayout* layout) {
    float cx = 0.0f;
    float cz = 0.0f;
    if (arena == ArenaId::GuildFortress) {
        cx = 3.4f;
        cz = -8.2f;
    } else if (arena == ArenaId::PersonalIsland) {
        cx = -3.4f;
        cz = 11.6f;
    } else {
        return false;
    }
    // The floor of a generated level varies, so the height band follows the layout, while the plan
    // centre is fixed per arena.
    const float f = layout_floor_ref(layout);
    if (!(std::fabs(p.y - f) <= 2.2f)) return false;
    const float dx = p.x - cx;
    const float dz = p.z - cz;
    // The limit is 2.85 m squared.
    return dx * dx + dz * dz <= 8.1225f;
}

const HomeIsleMerchantDef* nearest_home_isle_merchant(ArenaId arena, const Vec3& p, bool outlaw, float r) {
    if (arena != ArenaId::GraveyardHub) return nullptr;
    const float rr = r * r;
    // Covers heights from -1.6 to 3.2, while the upper band around 9.5 covers 7.1 to 11.9. They
    // cannot overlap, so merchant 0 never competes with the other two. The bands are tied to fixed
    // indices here, not read from the merchants' positions.
    const bool low_band = std::fabs(p.y - 0.8f) <= 2.4f;
    if (outlaw) {
        // Index 2 is the black-market entry; reordering kHomeIsleMerchants would send outlaws to
        // another merchant.
        const HomeIsleMerchantDef& m = kHomeIsleMerchants[2];
        return low_band && plan_dist_sq(p, m.position) <= rr ? &m : nullptr;
    }
    float best = rr;
    const HomeIsleMerchantDef* found = nullptr;
    if (std::fabs(p.y - 9.5f) <= 2.4f) {
        const float d0 = plan_dist_sq(p, kHomeIsleMerchants[0].position);
        if (d0 <= best) {
            found = &kHomeIsleMerchants[0];
            best = d0;
        }
    }
    if (low_band) {
        const float d1 = plan_dist_sq(p, kHomeIsleMerchants[1].position);
        if (d1 <= best) {
            found = &kHomeIsleMerchants[1];
            best = d1;
        }
        const float d2 = plan_dist_sq(p, kHomeIsleMerchants[2].position);
        if (d2 <= best) found = &kHomeIsleMerchants[2];
    }
    return found;
}

const WorldTavernSeatDef* nearest_world_tavern_seat(ArenaId arena, const Vec3& p, float r) {
    if (arena != ArenaId::GraveyardHub) return nullptr;
    float best = r * r;
    const WorldTavernSeatDef* found = nullptr;
    for (const WorldTavernSeatDef& s : kWorldTavernSeats) {
        if (std::fabs(p.y - s.position.y) > 1.4f) continue;
        const float d = plan_dist_sq(p, s.position);
        // Equality lets the later seat win. At the centre of the first cove table, seats 1 and 2
        // are both exactly 1 m away, so seat 2 is returned.
        if (d <= best) {
            found = &s;
            best = d;
        }
    }
    return found;
}

bool nearest_crypt_loadout_rack(ArenaId arena, const Vec3& p, LoadoutId& out) {
    if (arena != ArenaId::PersonalCrypt || !(std::fabs(p.y) <= 1.5f)) return false;
    float best = 5.0625f;  // 2.25 m squared
    int found = -1;
    // The rack's index becomes the LoadoutId, so the order of kPersonalCryptRackPos must follow
    // the enum's values.
    for (size_t i = 0; i < kPersonalCryptRackPos.size(); ++i) {
        const float d = plan_dist_sq(p, kPersonalCryptRackPos[i]);
        if (d <= best) {
            found = static_cast<int>(i);
            best = d;
        }
    }
    if (found < 0) return false;
    out = static_cast<LoadoutId>(found);
    return true;
}

bool nearest_friendly_vault_chest(ArenaId arena, const Vec3& p, const std::vector<ShipState>* ships,
                                  uint64_t player_id, HearthBindKind& kind_out, bool& bindable_out,
                                  const char** label_out, Vec3* position_out, float r) {
    float best = r * r;
    // Shrinks best to the winner's squared distance, which the ship pass below then has to match
    // or beat.
    const FriendlyVaultChestDef* fixed = nearest_fixed_chest(arena, p, best);
    bool found = fixed != nullptr;
    HearthBindKind kind = found ? fixed->bind_kind : HearthBindKind::MidHillVault;
    bool bindable = found && fixed->bindable;
    const char* label = found ? fixed->label : nullptr;
    Vec3 pos = found ? fixed->position : Vec3{};
    if (ships != nullptr) {
        // A cabin chest must be within its own short reach and no further than the fixed chest.
        // With r = 2.85 and a fixed chest at 1.5 m, the limit is the smaller of 3.0625 and 2.25,
        // so a cabin chest at 1.6 m loses and one at 1.5 m takes over.
        float c = std::fmin(cabin_reach_sq(r), best);
        for (const ShipState& s : *ships) {
            if (is_ship_sinking(s)) continue;
            const ShipHullSpec& hull = ship_hull_spec(s.hull_class);
            if (!hull.has_cabin) continue;
            // Hull positions are deck-local, so the chest is carried into the world with its ship
            // before being compared with p.
            const Vec3 w = ship_world_transform(s).transform_point(hull.cabin_chest_position);
            if (std::fabs(p.y - w.y) > 1.35f) continue;
            const float j = plan_dist_sq(p, w);
            if (j <= c) {
                found = true;
                kind = HearthBindKind::ShipCabin;
                // Only the ship's owner may bind here; others still find the chest. Ruling out
                // player 0 keeps it from matching a ship whose owner_id is 0.
                bindable = player_id != 0 && player_id == s.owner_id;
                label = kShipCabinChestLabel;
                pos = w;
                c = j;
            }
        }
    }
    if (!found) return false;
    kind_out = kind;
    bindable_out = bindable;
    if (label_out != nullptr) *label_out = label;
    if (position_out != nullptr) *position_out = pos;
    return true;
}

// Returns at the first stand in reach, since callers learn only that one exists, so no nearest is
// tracked.
bool is_near_armor_stand(ArenaId arena, const Vec3& p, const std::vector<ShipState>* ships, float r) {
    const float rr = r * r;
    const StandSpan stands = stand_span(arena);
    for (size_t i = 0; i < stands.size; ++i) {
        const Vec3& s = stands.data[i];
        if (std::fabs(p.y - s.y) <= 2.2f && plan_dist_sq(p, s) <= rr) return true;
    }
    if (ships == nullptr) return false;
    const float c = cabin_reach_sq(r);
    for (const ShipState& s : *ships) {
        if (is_ship_sinking(s)) continue;
        const ShipHullSpec& hull = ship_hull_spec(s.hull_class);
        if (!hull.has_cabin) continue;
        const Vec3 w = ship_world_transform(s).transform_point(hull.armor_stand_position);
        if (std::fabs(p.y - w.y) <= 1.35f && plan_dist_sq(p, w) <= c) return true;
    }
    return false;
}

bool is_near_resource_turnin_station_ext(ArenaId arena, IslandBiome biome, uint64_t /*seed*/, const Vec3& p,
                                         const ProcgenLayout* layout, const char** label_out) {
    switch (arena) {
        case ArenaId::GraveyardHub:
            for (size_t i = 0; i < std::size(kHubTurnIns); ++i) {
                if (try_turnin(kHubTurnIns[i], p, kHubTurnInRefY[i], label_out)) return true;
            }
            return false;
        case ArenaId::BiomeIsland: {
            // Callers pass the biome reduced already; reduce again so that any
            // byte finds its row and biome 0 its fjord pier.
            const uint8_t b = static_cast<uint8_t>(static_cast<uint8_t>(biome) % 5u);
            const float pier_z = b == 0 ? -40.5f : island_biome_config(static_cast<IslandBiome>(b)).trail_end_z;
            const float ref_y = b == 0 ? 0.05f : 0.65f;
            const TurnInStation pier{0.0f, pier_z, 4.4f, "Harbor Pier Storehouse"};
            // Only about 3.44 m from the pier point, so the two zones overlap; the pier is tried
            // first and supplies the label in the shared part.
            const TurnInStation chest{2.8f, pier_z - 2.0f, 4.0f, "Settlement Pier Chest"};
            return try_turnin(pier, p, ref_y, label_out) || try_turnin(chest, p, ref_y, label_out);
        }
        case ArenaId::GuildFortress:
        case ArenaId::PersonalIsland: {
            const float f = layout_floor_ref(layout);
            const bool fortress = arena == ArenaId::GuildFortress;
            const TurnInStation* list = fortress ? kFortressTurnIns : kHomesteadTurnIns;
            // The count is written by hand because list is a bare pointer; both tables must keep
            // three rows.
            for (size_t i = 0; i < 3; ++i) {
                if (try_turnin(list[i], p, f, label_out)) return true;
            }
            return false;
        }
        default: return false;
    }
}

bool is_near_constructed_war_room_table(ArenaId arena, const Vec3& p, const std::vector<IslandBuildingNet>& buildings,
                                        Vec3* table_out, float r) {
    return nearest_island_building(arena, p, buildings, 24, false, table_out, r);
}

bool is_near_constructed_island_auction_house(ArenaId arena, const Vec3& p,
                                              const std::vector<IslandBuildingNet>& buildings, Vec3* table_out,
                                              float r) {
    return nearest_island_building(arena, p, buildings, 21, true, table_out, r);
}

namespace {

// A warrior on no ship reaches a helm when it stands on that ship's deck
// within the helm's reach.
bool reaches_helm_from_outside(const ShipState& s, const ShipHullSpec& hull, const Vec3& world_pos) {
    // The cheap world-space band and distance checks run first, so the inverse transform and the
    // collision grid are needed only for warriors already close to the helm.
    const Transform t = ship_world_transform(s);
    const Vec3 w = t.transform_point(hull.helm_position);
    if (!(std::fabs(world_pos.y - w.y) <= 1.15f)) return false;
    if (!(plan_dist_sq(world_pos, w) <= hull.helm_radius * hull.helm_radius)) return false;
    const Vec3 l = t.inverse().transform_point(world_pos);
    // Being near the helm is not enough: the position must also fall within the deck's rectangle,
    // which turns away someone alongside the hull.
    if (!(std::fabs(l.x) <= hull.half_width) || !(std::fabs(l.z) <= hull.half_length)) return false;
    float floor_y = -20.0f;
    const procgen::TriColliderGrid& grid = procgen::ship_structural_asset(s.hull_class).grid;
    if (!grid.sample_floor_and_ceiling(l.x, l.z, l.y, kHelmFloorProbeReachM, floor_y, nullptr, 0.52f)) return false;
    // The feet must be within 0.45 m of the sampled floor, so a warrior well above the deck in
    // mid-jump does not qualify.
    return std::fabs(l.y - floor_y) <= 0.45f;
}

}  // namespace

int resolve_ship_or_vault_interact(ArenaId arena, const CombatantState& state, const Vec3& world_pos,
                                   const std::vector<ShipState>* ships, uint64_t player_id, bool at_helm,
                                   HearthBindKind* kind_out, bool* bindable_out, const char** label_out) {
    // Comes before everything else, so a warrior already steering gets the helm even with a chest
    // in reach.
    if (at_helm) return static_cast<int>(InteractTarget::Helm);
    const uint64_t deck = state.parent_ship_id;
    if (ships != nullptr) {
        for (const ShipState& s : *ships) {
            if (is_ship_sinking(s)) continue;
            // Tested before the deck filter, so the recorded helmsman is recognised whichever deck
            // parent_ship_id names. The zero check stops an entity without an id from matching a
            // ship with helmsman_id 0.
            if (state.entity_id != 0 && state.entity_id == s.helmsman_id) return static_cast<int>(InteractTarget::Helm);
            if (deck != 0 && deck != s.ship_id) continue;
            const ShipHullSpec& hull = ship_hull_spec(s.hull_class);
            if (deck != 0) {
                // On a deck, state.pos is already in the hull's frame and is compared directly,
                // without a transform; world_pos serves the checks for everyone else.
                const Vec3& h = hull.helm_position;
                if (hypot_f(state.pos.x - h.x, state.pos.z - h.z) <= hull.helm_radius &&
                    std::fabs(state.pos.y - h.y) < 1.35f) {
                    return static_cast<int>(InteractTarget::Helm);
                }
                // A warrior on this deck but away from its helm must not fall through to the test
                // for those on no ship.
                continue;
            }
            if (reaches_helm_from_outside(s, hull, world_pos)) return static_cast<int>(InteractTarget::Helm);
        }
    } else if (deck != 0) {
        // No ship list: the classic cutter's helm in deck-local terms.
        if (hypot_f(state.pos.x - 0.0f, state.pos.z - 4.45f) <= 2.25f && std::fabs(state.pos.y - 0.72f) < 1.35f) {
            return static_cast<int>(InteractTarget::Helm);
        }
    }

    HearthBindKind kind = HearthBindKind::MidHillVault;
    bool bindable = false;
    const char* label = nullptr;
    bool chest = false;
    if (ships != nullptr) {
        chest = nearest_friendly_vault_chest(arena, world_pos, ships, player_id, kind, bindable, &label, nullptr,
                                             kVaultChestReachM);
    } else {
        // Equals kVaultChestReachM squared, so fixed chests have the same reach with or without a
        // ship list.
        float best = 8.1225f;  // 2.85 m squared
        if (const FriendlyVaultChestDef* c = nearest_fixed_chest(arena, world_pos, best)) {
            chest = true;
            kind = c->bind_kind;
            bindable = c->bindable;
            label = c->label;
        }
    }
    if (chest) {
        if (kind_out != nullptr) *kind_out = kind;
        if (bindable_out != nullptr) *bindable_out = bindable;
        if (label_out != nullptr) *label_out = label;
        return static_cast<int>(InteractTarget::VaultChest);
    }
    // Stands come last, so a chest wins wherever both are in reach. The Mid-Hill chest and stand
    // are about 2.41 m apart and both reach 2.85 m, so the space between them resolves to the
    // chest.
    if (is_near_armor_stand(arena, world_pos, ships, kArmorStandReachM)) return static_cast<int>(InteractTarget::ArmorStand);
    return static_cast<int>(InteractTarget::Nothing);
}

}  // namespace tw
