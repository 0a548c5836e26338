// Naval actions: the broadside brig's ordnance rack and cannons, cannon
// shots, winching flotsam aboard and moving a ship clear of the whale's maw.
#include <algorithm>
#include <cmath>

#include "shared/scene/sunken_wrecks.h"
#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/naval/naval_rules.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace naval {

const char* ordnance_name(uint8_t kind) {
    switch (kind) {
        case 1: return "Iron Cannonball";
        case 2: return "Chain-Shot";
        case 3: return "Pitch Fire-Pot";
        default: return "None";
    }
}

}  // namespace naval

namespace {

// The table below is indexed directly by ordnance kind, so entry 0 is only a filler. The 21 in its
// last entry has to equal kProjectileFirePot, or fire-pots would fly without their flag.
struct OrdnanceShot {
    uint8_t projectile_kind;
    float speed;
    float damage;
};
// Per ordnance kind 1-3.
constexpr OrdnanceShot kOrdnanceShots[4] = {{0, 0.0f, 0.0f}, {19, 46.0f, 85.0f}, {20, 44.0f, 65.0f},
                                            {21, 40.0f, 45.0f}};
constexpr float kCannonX_m = kBroadsideBrigCannonX_m;
// Muzzle offsets are in the ship's frame: this far out from the centre line, on the side the
// cannon faces.
constexpr float kMuzzleX_m = 3.15f;
constexpr float kMuzzleY_m = 0.44f;
// Upward part of a shot's direction against 1 sideways, a little over one degree.
constexpr float kMuzzleRise = 0.02f;
constexpr float kCannonReach_m = 1.55f;
constexpr float kRackReach_m = 1.65f;
// step_brig_cannons takes one off per call, so a fuse lit by hand fires on the 60th call.
constexpr uint8_t kActionsFuseTicks = 60;
constexpr float kRecoilPerShot = 0.48f;
// A squared distance, so the search reaches just under 100 m from the cannon.
constexpr float kShooterSearchSq = 9999.0f;
constexpr float kCannonGravity = 9.81f;
// A shot's flight lasts 4.5 s; the projectile pass spares the hull that fired
// it while more than 4.2 s remain (its first 0.3 s), so the two go together.
constexpr float kCannonShotLife_s = 4.5f;
constexpr uint8_t kFirePotFlag = 2;
constexpr uint8_t kProjectileFirePot = 21;

// Winch.
constexpr float kWinchReachSq = 156.25f;
// Crate variants 10 to 13 also yield an item: its subtype is the variant less one and its id adds
// that to the base. Variant 10 gives subtype 9 and id 0xF036.
constexpr uint8_t kIntakeCrateFirst = 10;
constexpr uint8_t kIntakeCrateLast = 13;
constexpr uint8_t kIntakeCategory = 4;
constexpr uint16_t kIntakeDefBase = 0xF02D;

// Salvage.
constexpr float kDiveDepthY_m = -1.2f;
constexpr float kSalvageReach_m = 3.25f;
constexpr uint8_t kBiomeCount = 5;

// The lowbias32 integer hash.
uint32_t salvage_hash(uint32_t h) {
    // Each step can be undone, so two different inputs never share a hash; an input of 0 stays 0.
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// The reward of a wreck for hash h, by h mod 6.
InventoryItem salvage_reward(uint32_t h) {
    InventoryItem it{};
    switch (h % 6) {
        // Bit 3 picks the kind and the bits from 4 up pick the slot. h = 24 gives kind 3 and slot
        // 1, hence 0x81 and id 0xF010 + 4 + 3 = 0xF017.
        case 0: {
            const uint8_t kind = (h & 0x8u) != 0 ? 3 : 2;
            const uint8_t slot = static_cast<uint8_t>((h >> 4) % 6);
            it = InventoryItem{3, kind, static_cast<uint8_t>(0x80 + slot), 0x81,
                               static_cast<uint16_t>(0xF010 + 4 * slot + kind), static_cast<uint16_t>(h)};
            break;
        }
        case 1: {
            // h = 19 has bit 4 set and gives kind 16 with id 0xF046; without that bit it is kind
            // 18 with 0xF048.
            const uint8_t kind = (h & 0x10u) != 0 ? 16 : 18;
            it = InventoryItem{1, kind, 0, 0x81, static_cast<uint16_t>(0xF036 + kind), static_cast<uint16_t>(h >> 8)};
            break;
        }
        case 2: it = InventoryItem{3, 2, 0x81, 0x81, 0xF050, static_cast<uint16_t>(h >> 12)}; break;
        case 3: it = InventoryItem{2, 4, 0, 0x81, 0xF00D, static_cast<uint16_t>(h)}; break;
        // This id and the next follow the winch's rule for category 4, 0xF02D plus the subtype, so
        // they depend on kIntakeDefBase keeping its value.
        case 4: it = InventoryItem{4, 1, 0, 1, 0xF02D + 1, static_cast<uint16_t>(h >> 6)}; break;
        default: it = InventoryItem{4, 0, 0, 3, 0xF02D, static_cast<uint16_t>(h >> 6)}; break;
    }
    return it;
}

// Maw.
constexpr float kMawClear_m = 25.0f;
// Larger than kMawClear_m, so a ship that has been staged passes the distance test on the next
// call and is not moved again.
constexpr float kMawStage_m = 30.0f;
constexpr float kMawTooClose_m = 0.25f;
constexpr float kMawSurfaceSide_m = 6.5f;

// Cannons 0-2 stand to port (negative x) and 3-5 to starboard, with the same three z positions on
// each side. The ship's ordnance and fuse arrays use this numbering.
Vec3 cannon_deck_point(int k) {
    return Vec3{k < 3 ? -kCannonX_m : kCannonX_m, 0.0f, naval::kBroadsideBrigCannonZ[k % 3]};
}

float actions_horizontal(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

// Returns true when the press was used up here, even if nothing changed, and false when neither
// the rack nor a cannon is in reach. The combatant's position is read in the ship's frame, so it
// has to be aboard this ship; the slot index is not checked.
bool ArenaSim::interact_brig_cannons(int i, ShipSlot& ship) {
    CombatantState& st = slots[static_cast<size_t>(i)].state;
    const Vec3 deck = st.pos;
    int nearest = -1;
    float nearest_d = 0.0f;
    for (int k = 0; k < 6; ++k) {
        const float d = length(deck - cannon_deck_point(k));
        if (nearest < 0 || d <= nearest_d) {  // the higher index on a tie
            nearest = k;
            nearest_d = d;
        }
    }
    const float rack = length(deck - Vec3{0.0f, 0.0f, 0.0f});
    // The rack stands at the ship's origin and wins only when strictly nearer than the nearest
    // cannon. Each press moves the carried kind on: 0 to 1, 1 to 2, 2 to 3, and 3 back to 1.
    if (rack <= kRackReach_m && rack < nearest_d) {
        uint8_t& carried = cf::carried_ordnance(st);
        carried = static_cast<uint8_t>(carried >= 1 && carried < 3 ? carried + 1 : 1);
        emit(CombatEventKind::EquipDone, st.entity_id, ship.net.ship_id, combatant_world_pos(st), carried, 1.0f,
             naval::ordnance_name(carried));
        return true;
    }
    if (nearest < 0 || nearest_d > kCannonReach_m) return false;
    uint8_t& loaded = shipf::ordnance(ship.net)[nearest];
    uint8_t& fuse = shipf::fuse(ship.net)[nearest];
    const Vec3 at = ship_world_transform(ship.net).transform_point(cannon_deck_point(nearest));
    // A loaded cannon is lit whatever the combatant carries, and the carried ordnance stays in
    // hand.
    if (loaded != 0) {
        if (fuse != 0) return true;  // already burning: the press does not restart it
        fuse = kActionsFuseTicks;
        emit(CombatEventKind::ShipCannon, st.entity_id, ship.net.ship_id, at, static_cast<uint8_t>(nearest), 1.0f,
             "Deck Cannon Fuse Lit!");
        return true;
    }
    uint8_t& carried = cf::carried_ordnance(st);
    // Empty hands at an empty cannon: the press is still consumed, without an event.
    if (carried == 0) return true;
    loaded = static_cast<uint8_t>(std::clamp<int>(carried, 1, 3));
    carried = 0;
    emit(CombatEventKind::WorldImpact, st.entity_id, ship.net.ship_id, at, static_cast<uint8_t>(nearest), 1.0f,
         "Loaded Deck Cannon!");
    return true;
}

// Ignition runs before the countdown, so a fuse lit in the first loop already loses a tick in the
// same call.
void ArenaSim::step_brig_cannons(ShipSlot& ship) {
    // Burning combatants, and those whose skull blazes, light touch-holes they stand by.
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& c = slots[static_cast<size_t>(i)];
        if (c.active != 1 || c.state.phase == CombatPhase::Shattered) continue;
        if (c.burn == 0 && sf::blazing_skull(c.state) == 0) continue;
        try_ignite_ship_cannon_touchhole(ship, combatant_world_pos(c.state) + Vec3{0.0f, 1.15f, 0.0f},
                                         c.state.entity_id);
    }
    for (int k = 0; k < 6; ++k) {
        uint8_t& fuse = shipf::fuse(ship.net)[k];
        if (fuse == 0) continue;
        if (--fuse != 0) continue;
        uint8_t& loaded = shipf::ordnance(ship.net)[k];
        // A fuse on an empty cannon burns out without a shot.
        if (loaded == 0) continue;
        // The shot is copied out before the next line empties the cannon, because loaded refers to
        // the ship's own byte.
        const OrdnanceShot shot = kOrdnanceShots[std::clamp<int>(loaded, 1, 3)];
        loaded = 0;
        const Vec3 deck_point = cannon_deck_point(k);
        // The shot is credited to the nearest unshattered combatant aboard, the lower slot on a
        // tie. With nobody in range the ship's own id stands in as the shooter.
        uint64_t shooter = ship.net.ship_id;
        float best = kShooterSearchSq;
        for (const CombatantSlot& c : slots) {
            if (c.active != 1 || c.state.parent_ship_id != ship.net.ship_id ||
                c.state.phase == CombatPhase::Shattered)
                continue;
            const Vec3 d = c.state.pos - deck_point;
            const float sq = dot(d, d);
            if (sq < best) {
                best = sq;
                shooter = c.state.entity_id;
            }
        }
        const float side = k < 3 ? -1.0f : 1.0f;
        const Transform xf = ship_world_transform(ship.net);
        const Vec3 muzzle = xf.transform_point(Vec3{side * kMuzzleX_m, kMuzzleY_m, deck_point.z});
        // The direction is only rotated, not moved, so it follows the ship's heading and tilt.
        const Vec3 dir = xf.transform_vector(normalize_or_zero(Vec3{side, kMuzzleRise, 0.0f}));
        spawn_cannon_projectile(shooter, ship.net.ship_id, shot.projectile_kind, muzzle, dir, shot.speed, shot.damage,
                                ship.net.vel);
        // The push is opposite to the shot: a port cannon adds 0.48, a starboard one takes it
        // away, and equal numbers fired from both sides cancel out.
        ship.recoil_impulse += side * -kRecoilPerShot;
        emit(CombatEventKind::ShipNotice, shooter, ship.net.ship_id, muzzle, static_cast<uint8_t>(k), shot.speed,
             "BOOM! Broadside Cannon Fired!");
    }
}

// Works for a shooter id that matches no active combatant, such as the ship's own: owner_slot then
// stays -1 and the owner state stays blank. Otherwise owner_state is a copy taken at firing, which
// later changes to the combatant do not reach.
uint64_t ArenaSim::spawn_cannon_projectile(uint64_t shooter_id, uint64_t ship_id, uint8_t kind, const Vec3& muzzle,
                                           const Vec3& direction, float speed, float damage,
                                           const Vec3& ship_velocity) {
    Vec3 dir = direction;
    const float len = length(dir);
    // A direction that is almost zero or not finite becomes -z, so the division cannot spread bad
    // values into the velocity.
    dir = len < 0.01f || !std::isfinite(len) ? Vec3{0.0f, 0.0f, -1.0f} : dir * (1.0f / len);
    ProjectileSlot p;
    p.net.id = next_id++;
    p.net.owner_id = shooter_id;
    p.net.kind = kind;
    p.net.flags = kind == kProjectileFirePot ? kFirePotFlag : 0;
    p.net.pos = muzzle;
    // The ship's velocity is added, so the shot leaves at its listed speed relative to the ship.
    p.net.vel = dir * speed + ship_velocity;
    p.damage = damage;
    p.gravity = kCannonGravity;
    p.life = kCannonShotLife_s;
    p.launch_ship_id = ship_id;
    p.owner_slot = -1;
    p.owner_state = CombatantState{};
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& c = slots[static_cast<size_t>(i)];
        if (c.active == 1 && c.state.entity_id == shooter_id) {
            p.owner_slot = i;
            p.owner_state = c.state;
            break;
        }
    }
    if (const ShipSlot* ship = find_ship(ship_id)) p.aux8 = shipf::side(ship->net);
    projectiles.push_back(p);
    return p.net.id;
}

// Uses the ship the player stands on, else the player's own. Each refusal comes before the first
// change, so false means that the crates and the ship are untouched.
bool ArenaSim::winch_nearest_flotsam(uint64_t player_id) {
    const int i = slot_of_player(player_id);
    if (i < 0) return false;
    const CombatantState& st = slots[static_cast<size_t>(i)].state;
    ShipSlot* ship = st.parent_ship_id != 0 ? find_ship(st.parent_ship_id) : find_player_ship(player_id);
    if (ship == nullptr || naval::is_sinking(ship->net) || flotsam.empty()) return false;
    const Vec3 me = combatant_world_pos(st);
    int best = -1;
    float best_sq = 0.0f;
    for (size_t k = 0; k < flotsam.size(); ++k) {
        const Vec3& p = flotsam[k].net.pos;
        const Vec3 a = p - ship->net.pos;
        const Vec3 b = p - me;
        // A crate counts when it lies within 12.5 m of either the ship's origin or the player,
        // whichever is nearer.
        const float sq = std::min(dot(a, a), dot(b, b));
        if (sq > kWinchReachSq) continue;
        if (best < 0 || sq <= best_sq) {  // the later crate on a tie
            best = static_cast<int>(k);
            best_sq = sq;
        }
    }
    if (best < 0) return false;
    // Copied, not referenced: the erase on the next line would leave a reference pointing at
    // another crate or past the end, and the values are needed down to the event.
    const FlotsamCrateNet crate = flotsam[static_cast<size_t>(best)].net;
    flotsam.erase(flotsam.begin() + best);
    // Added in 32 bits and capped, so 65530 + 10 stays at 65535 instead of wrapping to a small
    // cargo.
    ship->net.cargo_crates = static_cast<uint16_t>(std::min<uint32_t>(ship->net.cargo_crates + uint32_t{crate.crates}, 0xFFFF));
    ship->net.flags |= shipf::kFlagHeavyLoad;
    // Taking cargo aboard ends a wind warp: the ship drops to full sail and its warp target is
    // cleared.
    if (ship->net.sail_state == shipf::kSailWindWarp) {
        ship->net.sail_state = shipf::kSailFull;
        ship->warp_target_kind = 0;
    }
    if (crate.variant >= kIntakeCrateFirst && crate.variant <= kIntakeCrateLast) {
        const uint8_t kind = static_cast<uint8_t>(crate.variant - 1);
        InventoryItem item{};
        item.category = kIntakeCategory;
        item.subtype = kind;
        item.count = static_cast<uint8_t>(std::clamp<int>(crate.crates, 1, 16));
        item.itemDefId = static_cast<uint16_t>(kIntakeDefBase + kind);
        deliver_or_overflow_item(player_id, item);
    }
    emit(CombatEventKind::FlotsamWinched, st.entity_id, ship->net.ship_id, crate.pos, crate.variant,
         static_cast<float>(crate.crates), "");
    return true;
}

// Salvages at most one wreck per call, for a human player who is deep enough in one of the listed
// arenas. The wreck sites are generated anew on each call; what persists is salvaged_wrecks, whose
// ids keep a site from paying twice.
bool ArenaSim::try_salvage_sunken_wreck(int slot) {
    if (slot < 0 || slot >= kCombatantSlotCount) return false;
    const CombatantSlot& s = slots[static_cast<size_t>(slot)];
    const CombatantState& st = s.state;
    if (s.active != 1 || st.player_id == 0 || (cf::status_flags(st) & cf::kStatusBot) != 0) return false;
    if (arena != ArenaId::GraveyardHub && arena != ArenaId::OpenOcean && arena != ArenaId::BiomeIsland &&
        arena != ArenaId::GuildFortress && arena != ArenaId::PersonalIsland) {
        return false;
    }
    const Vec3 at = combatant_world_pos(st);
    // Written as a negated test so that a height that is not a number is refused too.
    if (!(at.y <= kDiveDepthY_m)) return false;
    // The modulo keeps the biome within 0-4; the other arenas pass biome 0.
    const IslandBiome biome = arena == ArenaId::BiomeIsland
                                  ? static_cast<IslandBiome>(static_cast<uint8_t>(active_island_biome()) % kBiomeCount)
                                  : static_cast<IslandBiome>(0);
    procgen::generate_sunken_wrecks(arena, biome, world_seed(), wreck_scratch_);
    for (const procgen::SunkenWreckSite& w : wreck_scratch_) {
        // Reach is from the salvage point, the cache the client draws beside the hull.
        if (salvaged_wrecks.count(w.id) != 0 || length(w.salvage_position - at) > kSalvageReach_m) continue;
        // The tick goes into the hash, so the reward depends on the moment of salvage as well as
        // on the wreck.
        const uint32_t h = salvage_hash(w.loot_seed ^ static_cast<uint32_t>((uint64_t{w.id} + tick) * 0x9E3779B9ull));
        // A full intake leaves the wreck for later and the walk goes on.
        if (!push_player_intake_item(st.player_id, salvage_reward(h))) continue;
        // Marked only after the item was accepted; marking it earlier would use up the wreck for a
        // player whose intake is full.
        salvaged_wrecks.emplace(w.id, 1.0f);
        emit(CombatEventKind::Harvest, st.entity_id, 0, w.position, 0, 1.0f, "Sunken Barnacle Salvage");
        return true;
    }
    return false;
}

// For items whose source is already gone, such as a winched crate. Salvage pushes to the intake
// directly instead, since a refused wreck can simply stay in place.
void ArenaSim::deliver_or_overflow_item(uint64_t player_id, const InventoryItem& item) {
    if (push_player_intake_item(player_id, item)) return;
    // A full intake sends the item down the overflow path; it never vanishes.
    const std::vector<InventoryItem> one{item};
    restore_player_intake_overflow(player_id, one, nullptr);
}

// Returns false only for an unknown ship, leaving out_surface unwritten. A ship already clear
// stays where it is, but its surface point is still given.
bool ArenaSim::stage_ship_clear_of_whale_maw(uint64_t ship_id, const Vec3& maw, Vec3* out_surface) {
    ShipSlot* ship = find_ship(ship_id);
    if (ship == nullptr) return false;
    ShipState& n = ship->net;
    const float d = actions_horizontal(n.pos, maw);
    if (d < kMawClear_m) {
        // Almost on top of the maw the offset gives no dependable direction, and at zero would
        // divide by zero, so the ship's starboard is used. Otherwise it moves straight outward:
        // from an offset of (6, 8), d is 10 and the new offset is (18, 24).
        Vec3 dir = d < kMawTooClose_m ? naval::starboard_of(n.yaw)
                                      : Vec3{(n.pos.x - maw.x) / d, 0.0f, (n.pos.z - maw.z) / d};
        n.pos = Vec3{maw.x + dir.x * kMawStage_m, n.pos.y, maw.z + dir.z * kMawStage_m};
        n.vel = Vec3{};
        n.flags |= shipf::kFlagAnchored;
        // The physics body has to follow the network state, or the two would disagree about where
        // the ship is. The last-sync pose below is set to the new place for the same reason.
        if (ship->body && phys::body_is_valid(ship->body)) {
            phys::body_set_transform(ship->body, n.pos, naval::ship_rotation(n.yaw, n.pitch, n.roll));
            phys::body_set_linear_velocity(ship->body, Vec3{});
        }
        ship->last_sync_pos = n.pos;
        ship->last_sync_yaw = n.yaw;
    }
    if (out_surface != nullptr) *out_surface = n.pos + naval::starboard_of(n.yaw) * kMawSurfaceSide_m;
    return true;
}

}  // namespace tw
