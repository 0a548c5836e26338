/*
 * Answers what the interact key, the boarding and mantle checks and the grapple tap can reach from
 * where the warrior is. interact_view gathers pointers into the session, and each finder scans one
 * list of the held snapshot, or a fixed table of the arena, against that view. Reach is compared
 * as squared distance, mostly from the own position carried through the ship it stands on. Nothing
 * is remembered between calls, and the records returned point into the snapshot, so they last no
 * longer than it does.
 */
#include "client/hud/world_finders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "client/hud/interaction_prompts.h"
#include "shared/items/item_identity.h"
#include "shared/base/float_math.h"
#include "shared/character/equipment.h"
#include "shared/character/weapons.h"
#include "client/session/reconcile.h"
#include "client/session/session.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/pet_perch_slot.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/ladders_doors.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/support_floor.h"
#include "shared/scene/water_column.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

// Tested against the own warrior only. Two of these phases, Downed and Reassembling, are the very
// ones the ally finder looks for in others.
constexpr CombatPhase kNoInteractPhases[] = {CombatPhase::Shattered, CombatPhase::RisingFromGrave, CombatPhase::Downed,
                                             CombatPhase::Reassembling};
// Indexed by familiar kind, so the order matters: entries 0 and 1 are also the kinds that the
// fixed spider and mouse anchors report.
constexpr const char* kFamiliarNames[] = {"Tomb Spider", "Crypt Mouse", "Wharf Rat",
                                          "Ribcage Cat", "Pirate Parrot", "Graveyard Raven"};
// Matched against the whole combatant name, so a giver whose role is outside 1-4 is found only
// while its spelling here is exact.
constexpr const char* kQuestGiverNames[] = {"Rizezir Bones", "Risen Ferryman", "Dockmaster Briggs",
                                            "Cartographer Morrow", "Harbor Master Vance"};
// Building kinds whose door is an island command point.
constexpr uint8_t kStewardTableKinds[] = {16, 8};
constexpr uint8_t kBuildingConstructed = 1;
constexpr uint8_t kBuildingRuinedFlag = 1u << 4;
constexpr float kCommandDoorLift_m = 0.44f, kCommandDoorOut_m = 0.55f;
// A steed with this bit set is passed over by the mount finder even when its rider id is 0.
constexpr uint8_t kMountRiderlessFlag = 1u << 6;
// The steed record carries its owner and its vigor in its two carried
// fields: the region writes the owning player's id into the word (0 for
// the arena's own steeds) and the steed's hit points into the value.
uint64_t steed_owner_player(const SkeletalMountNet& m) { return m.mount_word; }
float steed_hit_points(const SkeletalMountNet& m) { return m.mount_value; }
constexpr uint8_t kLootableFlag = 1u << 0;
// The NPC byte of a combatant (its HUD bits): disposition in bits 0-1, role in bits 2-4.
constexpr uint8_t kNpcDispositionBits = 0x03;
constexpr uint8_t kNpcRoleShift = 2, kNpcRoleMask = 0x07;
constexpr uint8_t kNpcRoleFirstGiver = 1, kNpcRoleLastGiver = 4;
// Arenas with ridable mounts.
constexpr ArenaId kMountArenas[] = {ArenaId::TempleCourtyard, ArenaId::ForestVoid,  ArenaId::GraveyardHub,
                                    ArenaId::OpenOcean,       ArenaId::BiomeIsland,    ArenaId::GuildFortress,
                                    ArenaId::PersonalIsland};

// Arenas where any downed combatant may be revived: the crypts always, the
// dungeons and the raid sanctum once welcomed.
constexpr ArenaId kCryptArenas[] = {ArenaId::EmptyCryptCell, ArenaId::PersonalCrypt};
constexpr ArenaId kPartyArenas[] = {ArenaId::DungeonEarth, ArenaId::DungeonWind, ArenaId::DungeonFire,
                                    ArenaId::DungeonAether, ArenaId::RaidSanctum};

struct FixedAnchor {
    Vec3 pos;
    float yaw;
};
struct ArenaAnchors {
    ArenaId arena;
    FixedAnchor spider, mouse;  // kinds 0 and 1
};
// An arena without a row here has no fixed familiars; there only the player's own roaming one can
// be found.
const ArenaAnchors kFixedAnchors[] = {
    {ArenaId::GraveyardHub, {{-75.65f, 34.38f, -12.75f}, 0.45f}, {{-68.35f, 34.38f, -12.75f}, -0.45f}},
    {ArenaId::EmptyCryptCell, {{-1.65f, 0.38f, -0.85f}, 0.95f}, {{1.25f, 0.86f, -0.35f}, -0.75f}},
    {ArenaId::PersonalCrypt, {{1.85f, 0.42f, 3.55f}, -0.55f}, {{-1.85f, 0.42f, 3.55f}, 0.55f}},
    {ArenaId::OpenOcean, {{-75.65f, 34.38f, -12.75f}, 0.45f}, {{-68.35f, 34.38f, -12.75f}, -0.45f}},
};

// T is deduced from the list and from the value alike, so both must have exactly the same type.
// The list is taken by reference to keep its length.
template <typename T, size_t N>
bool contains(const T (&list)[N], T v) {
    return std::find(std::begin(list), std::end(list), v) != std::end(list);
}

// Squared, to spare the root: callers compare it with a reach multiplied by itself.
float dist_sq(const Vec3& a, const Vec3& b) {
    const Vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}
// Leaves height out, so callers pair it with a height band of their own.
float flat_dist_sq(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

bool busy_phase(const CombatantState& c) { return contains(kNoInteractPhases, c.phase); }

// A combatant's position in the world: through its ship when listed.
Vec3 world_pos_of(const InteractView& v, const CombatantState& c) {
    // Ship id 0 means not aboard, and then the stored position already is the world position.
    if (v.snapshot == nullptr || cf::ship_id(c) == 0) return c.pos;
    const ShipState* ship = find_ship(&v.snapshot->ships, cf::ship_id(c));
    // A ship id the snapshot does not list leaves the position as it is stored.
    return ship != nullptr ? ship_world_transform(*ship).transform_point(c.pos) : c.pos;
}

// Who a downed combatant may be revived by (see find_nearby_downed_ally_client).
bool revivable_by(const InteractView& v, const CombatantState& self, const CombatantState& other) {
    // An id of 0 means no team, crew or guild. Without the tests against 0, two warriors who both
    // belong to none would count as allies.
    if ((self.team != 0 && self.team == other.team) || (self.crew_id != 0 && self.crew_id == other.crew_id) ||
        (self.guild_id != 0 && self.guild_id == other.guild_id)) {
        return true;
    }
    if (v.pocket_mode) return true;
    // In the hub this answer is final: someone outside the own team, crew and guild may be revived
    // unless both positions lie in the same ring.
    if (v.arena == ArenaId::GraveyardHub) return !same_home_isle_pvp_ring(self.pos, other.pos);
    if (contains(kCryptArenas, v.arena)) return true;
    return v.welcomed && contains(kPartyArenas, v.arena);
}

}  // namespace

// The view borrows from the session and copies only the small fields, so it must not be kept past
// a change of the session's snapshot or prediction. Pocket mode overrides the session's arena.
InteractView interact_view(const ClientSession& s, bool pocket_mode) {
    InteractView v;
    v.snapshot = s.current.held ? &s.current.snapshot : nullptr;
    v.self = s.pred.valid ? &s.pred.state : nullptr;
    v.arena = pocket_mode ? ArenaId::PersonalCrypt : session_current_arena(s);
    v.pocket_mode = pocket_mode;
    v.welcomed = s.welcomed;
    v.player_id = s.player_id;
    return v;
}

// The origin is a real place too, so the finders test for a warrior before they measure from this
// position.
Vec3 interact_world_pos(const InteractView& v) { return v.self != nullptr ? world_pos_of(v, *v.self) : Vec3{}; }

bool interaction_allowed(const InteractView& v) { return v.self != nullptr && !busy_phase(*v.self); }

// Measures both warriors in world space, so an ally on a deck and one on the shore compare
// correctly.
const CombatantState* find_nearby_downed_ally_client(const InteractView& v) {
    if (v.snapshot == nullptr || v.self == nullptr || busy_phase(*v.self)) return nullptr;
    const CombatantState& self = *v.self;
    const Vec3 me = interact_world_pos(v);
    const CombatantState* best = nullptr;
    // Starting from the squared reach (2.8 m gives 7.84) lets one comparison serve both as the
    // range limit and as the search for the nearest.
    float best_d = kDownedAllyReach_m * kDownedAllyReach_m;
    for (const CombatantState& c : v.snapshot->combatants) {
        // The own warrior can be in the snapshot's list as well and must not be offered to itself.
        if (c.entity_id == self.entity_id) continue;
        if (c.phase != CombatPhase::Downed && c.phase != CombatPhase::Reassembling) continue;
        if (!revivable_by(v, self, c)) continue;
        const float d = dist_sq(me, world_pos_of(v, c));
        if (d <= best_d) {
            best_d = d;
            best = &c;
        }
    }
    return best;
}

const char* familiar_kind_name(uint8_t kind) {
    // The size test guards the table read: kinds from 6 up get the general name.
    return kind < std::size(kFamiliarNames) ? kFamiliarNames[kind] : "Crypt Familiar";
}

namespace {

// Reagents 14 and 15 are what a familiar eats.
constexpr uint8_t kFamiliarFoodReagentA = 14, kFamiliarFoodReagentB = 15;

// Food in any of the own item stores the snapshot carries: the hotbar, the
// twelve carried places and the intake.
bool carries_familiar_food(const WorldSnapshotMsg& m) {
    const auto food = [](const InventoryItem& it) {
        // The count is tested too, so a reagent entry with nothing left in it is not food.
        return it.category == kItemCategoryReagent && it.count != 0 &&
               (it.subtype == kFamiliarFoodReagentA || it.subtype == kFamiliarFoodReagentB);
    };
    return std::any_of(m.hotbar.begin(), m.hotbar.end(), food) ||
           std::any_of(m.equipped_items.begin(), m.equipped_items.end(), food) ||
           std::any_of(m.intake.begin(), m.intake.end(), food);
}

// One of the warrior's perch bytes holds a familiar (the empty codes 6
// and 7 have both bits 1 and 2 set).
bool keeps_a_perched_familiar(const CombatantState& self) {
    for (int k = 0; k < kPetPerchSocketCount; ++k) {
        // Each perch takes two bytes and the first holds the code, hence the step of two: perch 3
        // is read at index 6.
        if (perch_holds_pet(self.companion_bytes[2 * k])) return true;
    }
    return false;
}

}  // namespace

// The own roaming familiar is looked for first, and the fixed anchors only when none is in reach.
// Both out and the prompt are written only when the result is true.
bool find_nearby_starter_familiar_client(const InteractView& v, StarterFamiliarAnchor& out, std::string* prompt) {
    if (v.self == nullptr || busy_phase(*v.self) || cf::ship_id(*v.self) != 0) return false;
    const Vec3 me = interact_world_pos(v);
    bool found = false;
    bool owned = false;
    if (v.snapshot != nullptr) {
        float best = kFamiliarReach_m * kFamiliarReach_m;
        for (const GroundPetRoamerNet& p : v.snapshot->pet_roamers) {
            // The test for player id 0 keeps roamers without an owner from passing as the player's
            // own before an id is known.
            if (p.owner_id != v.player_id || v.player_id == 0) continue;
            const float d = dist_sq(me, p.position);
            if (d <= best) {
                best = d;
                out = StarterFamiliarAnchor{p.species, p.position, p.heading};
                found = owned = true;
            }
        }
    }
    // An own familiar in reach wins even when a fixed anchor is nearer.
    if (!found) {
        for (const ArenaAnchors& a : kFixedAnchors) {
            if (a.arena != v.arena) continue;
            // The spider, when found, shrinks this to its own distance, so the mouse must be at
            // least as near to replace it. With the spider 2 m away the limit drops from 10.24 to
            // 4, and a mouse at 3 m (9) loses.
            float reach = kFamiliarReach_m * kFamiliarReach_m;
            if (std::fabs(a.spider.pos.y - me.y) <= kFamiliarAnchorBand_m && flat_dist_sq(me, a.spider.pos) <= reach) {
                out = StarterFamiliarAnchor{0, a.spider.pos, a.spider.yaw};
                reach = flat_dist_sq(me, a.spider.pos);
                found = true;
            }
            if (std::fabs(a.mouse.pos.y - me.y) <= kFamiliarAnchorBand_m && flat_dist_sq(me, a.mouse.pos) <= reach) {
                out = StarterFamiliarAnchor{1, a.mouse.pos, a.mouse.yaw};
                found = true;
            }
        }
    }
    // Food carried (the snapshot's own stores; none without a snapshot). At
    // the own familiar that is enough; at the arena's fixed anchors the
    // warrior must also keep a familiar on one of its four perches.
    const bool food = v.snapshot != nullptr && carries_familiar_food(*v.snapshot);
    const bool feed = food && (owned || keeps_a_perched_familiar(*v.self));
    // The kind is read only after something was found; before that, out still holds whatever the
    // caller passed in.
    if (found && prompt != nullptr) *prompt = std::string(feed ? "[E] Feed " : "[E] Greet ") + familiar_kind_name(out.kind);
    return found;
}

bool is_near_interactable_mount_client(const InteractView& v) {
    if (v.self == nullptr) return false;
    const CombatantState& self = *v.self;
    // Tested before the snapshot and the arena, so that a rider can dismount in any place, even
    // with no snapshot held.
    if (self.mount_id != 0) return true;
    if (v.snapshot == nullptr || v.pocket_mode || !contains(kMountArenas, v.arena)) return false;
    // Not aboard, not climbing a raid boss (the record's link names the
    // climbed boss), not on a rope, legs whole.
    if (cf::ship_id(self) != 0 || cf::riding_object_id(self) != 0 || self.attached_rope_id != 0 ||
        (cf::status_flags(self) & cf::kStatusCrawling) != 0) {
        return false;
    }
    const Vec3 me = interact_world_pos(v);
    for (const SkeletalMountNet& m : v.snapshot->mounts) {
        // Written as a negated "greater than" so that a value that is not a number is refused
        // along with zero and below.
        if (m.rider_id != 0 || !(steed_hit_points(m) > 0.0f) || (m.mount_flags & kMountRiderlessFlag) != 0) continue;
        // Another player's steed is not for the taking.
        const uint64_t owner = steed_owner_player(m);
        // Owner 0 marks the arena's own steeds, which are open to all. While the local player id
        // is still 0, an owned steed is refused.
        if (owner != 0 && owner != v.player_id) continue;
        // The caller only needs a yes or no, so the first steed in reach ends the search.
        if (dist_sq(me, m.position) <= kMountReach_m * kMountReach_m) return true;
    }
    return false;
}

// Works without a snapshot, taking the doors as shut. is_open is written only when a door is
// found, and each nearer door overwrites it, so it ends as the state of the nearest.
bool find_nearby_action_door_client(const InteractView& v, bool& is_open) {
    if (v.self == nullptr || cf::ship_id(*v.self) != 0 || v.self->mount_id != 0) return false;
    const Vec3 me = interact_world_pos(v);
    float best = kDoorReach_m * kDoorReach_m;
    bool found = false;
    const std::vector<HingedDoorDef> doors = arena_hinged_doors(v.arena);
    for (size_t i = 0; i < doors.size(); ++i) {
        const HingedDoorDef& d = doors[i];
        // Doors that open by themselves need no key. The height band grows with the door: one 2.2
        // m high is in range up to 2.75 m above or below its hinge.
        if (d.auto_open || std::fabs(d.hinge.y - me.y) > d.height + kDoorHeightSlack_m) continue;
        // The snapshot's angles are matched to the arena's doors by index, so the two lists must
        // keep the same order. A door past the snapshot's count reads as angle 0.
        const float angle = v.snapshot != nullptr && i < kSnapshotDoorCount ? v.snapshot->door_angles[i] : 0.0f;
        float s = 0.0f, c = 1.0f;
        sincos_f(d.yaw - angle, s, c);
        const float half = 0.5f * d.width;
        // The middle of the leaf as it now stands, half a width from the hinge. For a leaf 1 m
        // wide, a turn of 0 puts it 0.5 m along +x, and a quarter turn 0.5 m along -z.
        const Vec3 leaf{d.hinge.x + c * half, d.hinge.y, d.hinge.z - s * half};
        const Vec3 closed{d.hinge.x + half, d.hinge.y, d.hinge.z};
        const float dist = std::min(flat_dist_sq(me, leaf), flat_dist_sq(me, closed));
        if (dist <= best) {
            best = dist;
            // The absolute value counts a door swung either way as open.
            is_open = std::fabs(angle) > kDoorOpenAngle_rad;
            found = true;
        }
    }
    return found;
}

// Measures from the position passed in and from the stored positions, without going through a
// ship.
const CombatantState* find_nearby_quest_npc_client(const InteractView& v, const Vec3& pos) {
    if (v.snapshot == nullptr) return nullptr;
    const CombatantState* best = nullptr;
    float best_d = kQuestNpcReach_m * kQuestNpcReach_m;
    for (const CombatantState& c : v.snapshot->combatants) {
        if ((cf::status_flags(c) & cf::kStatusBot) == 0 || c.phase == CombatPhase::Shattered) continue;
        // The NPC byte: bits 0-1 clear (friendly), then a quest role 1-4 qualifies
        // at once; any other role only for the named givers.
        const uint8_t npc = cf::hud_bits(c);
        if ((npc & kNpcDispositionBits) != 0) continue;
        // The shift binds tighter than the mask. A byte of 0x0C has disposition 0 and gives 12 >>
        // 2 = 3, which is a giver's role.
        const uint8_t role = static_cast<uint8_t>(npc >> kNpcRoleShift & kNpcRoleMask);
        bool giver = role >= kNpcRoleFirstGiver && role <= kNpcRoleLastGiver;
        // The comparison is bounded by the size of the name field, so a name that fills it without
        // a terminator is not read past its end.
        for (const char* n : kQuestGiverNames) giver |= std::strncmp(c.name, n, sizeof c.name) == 0;
        if (!giver) continue;
        if (flat_dist_sq(pos, c.pos) > kQuestNpcReach_m * kQuestNpcReach_m || std::fabs(c.pos.y - pos.y) > kQuestNpcBand_m) {
            continue;
        }
        // The full distance must also beat the starting limit of 16. A giver 3.9 m across and 2 m
        // up passes the test above but measures 15.21 + 4 = 19.21 and is not taken.
        const float d = dist_sq(pos, c.pos);
        if (d < best_d) {
            best_d = d;
            best = &c;
        }
    }
    return best;
}

namespace {

// Severed-part bits a loose prop can fill: limb bones (parts 4-11), the skull
// (part 2), the jaw (part 3); the pelvis and the ribcage never come loose.
constexpr uint16_t kGraftablePartsMask = 0x0FFC;
// Part n is bit n of the severed mask: parts 4-11 give 0x0FF0, the skull 0x0004 and the jaw
// 0x0008, which together make the 0x0FFC above.
constexpr uint16_t kLimbPartsMask = 0x0FF0, kSkullPart = 1u << 2, kJawPart = 1u << 3;
constexpr uint8_t kPropLooseLimb = 0, kPropLooseSkull = 1, kPropLooseJaw = 2;
constexpr uint8_t kOffhandSoulLantern = 4;
constexpr LoadoutId kBoneMenderLoadout = 4;
// The raid sanctum is left out because graft_ally puts a different condition on it.
constexpr ArenaId kDungeonArenas[] = {ArenaId::DungeonEarth, ArenaId::DungeonWind, ArenaId::DungeonFire,
                                      ArenaId::DungeonAether};

// A limb prop fits any missing limb, whichever bone it was. Kinds other than these three give 0
// and so never match a wanted part.
uint16_t parts_a_prop_fills(uint8_t kind) {
    return kind == kPropLooseLimb ? kLimbPartsMask : kind == kPropLooseSkull ? kSkullPart
                                                 : kind == kPropLooseJaw     ? kJawPart
                                                                             : 0;
}

// The warrior mends others with a censer's mending flag, a one-handed weapon
// over the soul lantern, or the bone-mender loadout.
bool mends_others(const CombatantState& self) {
    const uint8_t w = effective_weapon(self);
    if (weapon_row(w).ward_focus != 0 || self.loadout == kBoneMenderLoadout) return true;
    // The lantern counts only with a custom loadout; under a standard one it is the weapon's ward
    // focus or the bone-mender loadout that decides.
    return cf::custom_loadout(self) != 0 && weapon_row(w).two_handed == 0 && self.offhand == kOffhandSoulLantern;
}

// The caller must have checked that a snapshot is held, since the raid test reads its flags.
// Owner, team and guild ids of 0 are kept from matching each other.
bool graft_ally(const InteractView& v, const CombatantState& self, const CombatantState& c) {
    if ((c.player_id != 0 && c.player_id == self.owner_id) || (c.owner_id != 0 && c.owner_id == self.owner_id) ||
        (c.owner_id != 0 && c.owner_id == self.player_id) || (self.team != 0 && c.team == self.team) ||
        (self.guild_id != 0 && c.guild_id == self.guild_id))
        return true;
    const bool party = (v.welcomed && contains(kDungeonArenas, v.arena)) ||
                       (v.arena == ArenaId::RaidSanctum && (v.snapshot->fortress_flags & kSnapshotFortressCoopRaid) != 0);
    // In a party arena each combatant with an owner counts, and of those without one only the ones
    // that are not bots.
    return party && (c.owner_id != 0 || (cf::status_flags(c) & cf::kStatusBot) == 0);
}

}  // namespace

// Collects the missing parts into one mask, then looks for a prop that fills at least one bit of
// it. With part 5 gone the mask is 0x0020, and a loose limb (0x0FF0) overlaps it.
bool has_graftable_limb_nearby(const InteractView& v) {
    if (v.snapshot == nullptr || v.self == nullptr) return false;
    const CombatantState& self = *v.self;
    const Vec3 me = interact_world_pos(v);
    // 1-2. The parts wanted: the own, then an ally's when the warrior mends others.
    uint16_t wanted = cf::severed_mask(self) & kGraftablePartsMask;
    if (mends_others(self)) {
        for (const CombatantState& c : v.snapshot->combatants) {
            if (c.entity_id == self.entity_id || c.phase == CombatPhase::Shattered ||
                c.phase == CombatPhase::RisingFromGrave || cf::severed_mask(c) == 0)
                continue;
            if (dist_sq(me, world_pos_of(v, c)) > kGraftAllyReach_m * kGraftAllyReach_m) continue;
            if (graft_ally(v, self, c)) wanted |= cf::severed_mask(c) & kGraftablePartsMask;
        }
    }
    // With nothing missing there is no need to go through the props.
    if (wanted == 0) return false;
    // 3. A loose prop in reach that fills one of them.
    for (const LoosePropNet& p : v.snapshot->loose_props)
        if ((parts_a_prop_fills(p.kind) & wanted) != 0 && dist_sq(me, p.pos) <= kGraftPropReach_m * kGraftPropReach_m)
            return true;
    return false;
}

bool is_near_afloat_ship_to_board(const InteractView& v) {
    if (v.snapshot == nullptr || v.self == nullptr || v.pocket_mode || !arena_has_ships(v.arena)) return false;
    const CombatantState& self = *v.self;
    // The ship test comes first, so the height read after it is a world height and not one
    // relative to a deck.
    if (cf::ship_id(self) != 0 || self.pos.y > kBoardFromWaterMaxY_m) return false;
    const Vec3 me = interact_world_pos(v);
    for (const ShipState& ship : v.snapshot->ships) {
        if ((ship.flags & shipf::kFlagSinking) != 0) continue;
        // Longer hulls can be boarded from further off: a half-length of 12 m gives 17.5 m,
        // measured from the ship's position.
        const float reach = ship_hull_spec(ship.hull_class).half_length + kBoardFromWaterMargin_m;
        if (dist_sq(me, ship.pos) <= reach * reach) return true;
    }
    return false;
}

namespace {

constexpr float kLedgeDepthMin_m = 0.25f, kLedgeDepthMax_m = 1.85f;
constexpr float kLedgeProbes_m[] = {0.7f, 1.05f, 1.42f};
constexpr float kLedgeQueryAboveSurface_m = 1.8f;
constexpr float kLedgeMin_m = 0.18f, kLedgeMax_m = 1.65f;
constexpr float kLedgeAboveFeet_m = 0.32f, kLedgeHeadroom_m = 1.75f;
// Stands in where a floor query reports no ceiling, so that the head room test passes there.
constexpr float kNoCeiling_m = 1000.0f;
constexpr uint8_t kWaterMedium = 1;

}  // namespace

// Samples the water at the warrior, then tries three points ahead and accepts the first whose
// support is a fitting ledge.
bool is_near_water_mantle_ledge(const InteractView& v, const MantleWorld& w) {
    if (v.self == nullptr) return false;
    const CombatantState& self = *v.self;
    if (cf::ship_id(self) != 0 || self.mount_id != 0 || (cf::status_flags(self) & cf::kStatusCrawling) != 0) return false;
    CombatantState probe;  // a default skeleton at the warrior's place
    probe.pos = self.pos;
    const AquaticEnvSample env = evaluate_aquatic_environment(v.arena, w.biome, w.seed, probe, w.layout, w.flood);
    if (env.medium != kWaterMedium || env.depth < kLedgeDepthMin_m || env.depth > kLedgeDepthMax_m) return false;
    const float surface = env.water_surface_y;
    float s = 0.0f, c = 0.0f;
    sincos_f(self.yaw, s, c);
    for (const float d : kLedgeProbes_m) {
        // The facing is (-sin yaw, -cos yaw): at yaw 0 the first probe lies 0.7 m along -z.
        const float x = self.pos.x - s * d, z = self.pos.z - c * d;
        // Set anew for each probe, since only the last of the three branches can write the
        // ceiling.
        float h = 0.0f, ceiling = kNoCeiling_m;
        if (v.arena == ArenaId::OpenOcean) {
            h = ocean_floor_height(x, z, w.ocean_seed);
        } else if (w.layout != nullptr) {
            // The query height, 1.8 m over the surface, lies above the highest ledge accepted
            // (1.65 m).
            h = w.layout->support_floor_y(x, surface + kLedgeQueryAboveSurface_m, z, w.buildings);
        } else {
            h = arena_support_floor_y_raw_ext(v.arena, w.biome, w.seed, x, z, surface + kLedgeQueryAboveSurface_m,
                                              &ceiling, w.lift, w.buildings, w.pit, w.flood);
        }
        const float ledge = h - surface;
        // With the surface at 0, the feet at -1 and support at 0.5, the ledge is 0.5 m high and
        // 1.5 m above the feet, so it passes if the ceiling is at 2.25 or higher.
        if (ledge >= kLedgeMin_m && ledge <= kLedgeMax_m && h - self.pos.y >= kLedgeAboveFeet_m &&
            ceiling - h >= kLedgeHeadroom_m)
            return true;
    }
    return false;
}

// Both the loot capacity test and the grapple plan rely on this list. A weapon kind missing from
// it is refused whenever only a hotbar slot or free hands would have made room.
bool prop_kind_is_weapon(uint8_t k) {
    return (k >= 4 && k <= 6) || (k >= 10 && k <= 13) || (k >= 21 && k <= 26) || (k >= 28 && k <= 30) ||
           (k >= 32 && k <= 36) || k == 38 || k == 39;
}

bool client_has_ground_loot_capacity(const InteractView& v, uint8_t prop_kind) {
    if (v.self == nullptr) return false;
    const bool weapon = prop_kind_is_weapon(prop_kind);
    const bool hands_free =
        (v.self->flags & cf::kStatusEmptyHanded) != 0 || effective_weapon(*v.self) == kWeaponLooseBoneClub;
    // Comes before the snapshot test because a weapon can go straight into free hands, with no
    // store to look at.
    if (weapon && hands_free) return true;
    if (v.snapshot == nullptr) return false;
    const auto empty = [](const InventoryItem& it) { return it.category == kItemCategoryEmpty; };
    const WorldSnapshotMsg& m = *v.snapshot;
    if (std::any_of(m.equipped_items.begin(), m.equipped_items.end(), empty) ||
        std::any_of(m.intake.begin(), m.intake.end(), empty))
        return true;
    // The hotbar gives room to weapons only; other items need an empty place among the carried
    // ones or in the intake.
    return weapon && std::any_of(m.hotbar.begin(), m.hotbar.end(), empty);
}

GrappleTapPlan plan_grapple_tap(const InteractView& v, const InventoryItem* hotbar, size_t hotbar_count) {
    GrappleTapPlan p;
    // The plan as constructed is Toggle, which is what the caller gets when there is nothing to
    // decide from.
    if (v.self == nullptr || v.snapshot == nullptr) return p;
    bool bag_full = true;
    for (const InventoryItem& item : v.snapshot->intake) bag_full = bag_full && item.category != kItemCategoryEmpty;
    const CombatantState& self = *v.self;
    const WeaponKind held = effective_weapon(self);
    const bool hands_free = (self.flags & cf::kStatusEmptyHanded) != 0 || held == kWeaponLooseBoneClub;
    for (const LoosePropNet& lp : v.snapshot->loose_props) {
        const float d = dist_sq(lp.pos, self.pos);
        const bool grabbable = lp.kind == kPropGrabbable && d < kGrabbableReach_m * kGrabbableReach_m;
        // A reagent pouch's fill is not on the wire: it reads as empty here as in the prompt.
        bool gear = hud::prop_kind_can_be_picked_up(lp.kind, 0.0f) && d < kGearGrabReach_m * kGearGrabReach_m;
        // A full bag limits ordinary gear only; the grabbable kind tested above is taken
        // regardless.
        if (gear && bag_full) gear = prop_kind_is_weapon(lp.kind) && hands_free;
        // One prop in reach settles the action. The plan does not say which prop it was, so the
        // search need not find the nearest.
        if (grabbable || gear) {
            p.action = GrappleTap::Grab;
            return p;
        }
    }
    p.action = GrappleTap::Hotbar;
    if (held == kWeaponGrapplingHook) return p;  // slot index 0
    // Stays in force when the search finds no hook, and also for an empty hotbar, whose pointer is
    // then never read.
    p.hotbar_slot = kGrappleHookFallbackSlot;
    for (size_t i = 0; i < hotbar_count; ++i) {
        if (hotbar[i].category == kItemCategoryWeapon && hotbar[i].subtype == kWeaponGrapplingHook) {
            p.hotbar_slot = static_cast<uint8_t>(i);
            break;
        }
    }
    return p;
}

// Returns a pointer into the snapshot, or null when no lootable container is in reach. Of two at
// equal distance the later one wins.
const LootCorpseSummaryNet* find_nearby_loot_corpse_client(const InteractView& v, const Vec3& pos) {
    if (v.snapshot == nullptr) return nullptr;
    const LootCorpseSummaryNet* best = nullptr;
    float best_d = kLootCorpseReach_m * kLootCorpseReach_m;
    for (const LootCorpseSummaryNet& c : v.snapshot->loot_corpses) {
        if ((c.loot_flags & kLootableFlag) == 0) continue;
        const float d = dist_sq(pos, c.position);
        if (d <= best_d) {
            best_d = d;
            best = &c;
        }
    }
    return best;
}

bool near_island_command_point(const InteractView& v, const Vec3& pos) {
    // The island's building list counts only while the snapshot says it carries a personal island.
    if (v.snapshot == nullptr || v.snapshot->has_personal_island == 0) return false;
    for (const IslandBuildingNet& b : v.snapshot->personal_island.buildings) {
        // The stage must equal the constructed value exactly, and a building marked as ruined is
        // skipped even at that stage.
        if (b.construction_stage != kBuildingConstructed || (b.status_flags & kBuildingRuinedFlag) != 0) continue;
        if (!contains(kStewardTableKinds, b.kind)) continue;
        float s = 0.0f, c = 1.0f;
        sincos_f(b.yaw, s, c);
        // The door point lies beyond the front wall. With a half-extent of 2 m it is 2.55 m from
        // the centre, along +z at yaw 0 and along +x after a quarter turn.
        const float out = b.half_extents.z + kCommandDoorOut_m;
        // The local offset (0, lift, out) turned about the vertical by the yaw.
        const Vec3 door{b.position.x + s * out, b.position.y + kCommandDoorLift_m, b.position.z + c * out};
        // Height counts here as well, so standing far above or below the door point is out of
        // reach.
        if (dist_sq(pos, door) <= kCommandPointReach_m * kCommandPointReach_m) return true;
    }
    return false;
}

}  // namespace tw
