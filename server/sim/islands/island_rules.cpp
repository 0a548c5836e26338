// Island building kinds, rules, blueprints and worker roles as tables.
#include "server/sim/islands/island_rules.h"

#include <algorithm>
#include <array>

namespace tw {

namespace {

using K = IslandBuildingKind;

// Gives the byte form of a kind, which building records and prerequisites carry and which indexes
// the name, rule and size tables below. Their rows must therefore stay in the enum's order, and a
// kind added in the middle shifts every row after it.
constexpr uint8_t kind_byte(K kind) { return static_cast<uint8_t>(kind); }

// Indexed by the kind byte. The array's size is fixed by kIslandBuildingKindCount, so a row
// forgotten at the end would compile and leave a null pointer there.
constexpr std::array<const char*, kIslandBuildingKindCount> kDisplayNames = {
    "Harbor Dock",      "Master Forge",      "Shroud-Loom",    "Stone Watchtower",
    "Warning Bell",     "Gatehouse",         "Guard Barracks", "Underground Vault Bunker",
    "Driftwood Shack",  "Ossuary Pit",       "Lumber Mill",    "Quarry Shed",
    "Smithy",           "Skiff Jetty",       "Storehouse",     "Timber Palisade",
    "Stone Keep",       "Tavern & Inn",      "Dueling Ring",   "Deep-Water Shipyard",
    "Island Bank",      "Auction House",     "Soul-Fire Lighthouse", "Guild Bastion",
    "War Room Table",   "War Standard Sanctum"};

constexpr uint8_t T = kIslandMaterialTimber;
constexpr uint8_t S = kIslandMaterialCutStone;
constexpr uint8_t kNone = kNoPrerequisite;
// This is the Driftwood Shack's own byte, 8. A rule that names it is met by any keep, so no rule
// can ask for the shack alone.
constexpr uint8_t kKeep = kAnyKeepPrerequisite;

// Stage, material, half extents, cost, units, prerequisite, waterfront.
const std::array<IslandBuildingRule, kIslandBuildingKindCount> kRules = {{
    {1, T, {3.0f, 2.0f, 2.8f}, {30, 10, 0, 0}, 4, kNone, true},
    {2, S, {3.2f, 2.2f, 2.9f}, {50, 45, 20, 80}, 6, kind_byte(K::Smithy), false},
    {2, T, {3.3f, 2.2f, 2.8f}, {55, 30, 10, 60}, 5, kind_byte(K::Storehouse), false},
    {2, S, {3.45f, 3.2f, 3.3f}, {45, 70, 15, 75}, 6, kind_byte(K::QuarryShed), false},
    {1, T, {2.3f, 2.6f, 2.3f}, {20, 15, 8, 0}, 3, kNone, false},
    {2, S, {3.8f, 3.2f, 3.4f}, {50, 85, 20, 90}, 6, kind_byte(K::QuarryShed), false},
    {2, S, {3.4f, 2.2f, 3.0f}, {60, 65, 20, 85}, 6, kind_byte(K::OssuaryPit), false},
    {1, S, {2.9f, 2.1f, 2.7f}, {35, 50, 10, 0}, 5, kNone, false},
    {1, T, {2.8f, 2.0f, 2.6f}, {20, 0, 0, 0}, 3, kNone, false},
    {1, T, {2.7f, 2.0f, 2.5f}, {30, 15, 0, 0}, 4, kKeep, false},
    {1, T, {3.1f, 2.1f, 2.7f}, {35, 10, 0, 0}, 4, kKeep, false},
    {1, T, {2.9f, 2.0f, 2.6f}, {30, 15, 0, 0}, 4, kKeep, false},
    {1, T, {3.1f, 2.1f, 2.8f}, {40, 25, 12, 0}, 5, kind_byte(K::LumberMill), false},
    {1, T, {2.9f, 2.0f, 2.6f}, {40, 10, 0, 0}, 4, kind_byte(K::LumberMill), true},
    {1, T, {3.2f, 2.2f, 2.8f}, {40, 20, 0, 0}, 4, kKeep, false},
    {1, T, {2.4f, 2.0f, 2.2f}, {14, 0, 0, 0}, 2, kind_byte(K::LumberMill), false},
    {1, S, {3.8f, 3.3f, 3.5f}, {110, 120, 30, 200}, 8, kind_byte(K::QuarryShed), false},
    {2, T, {3.6f, 2.4f, 3.2f}, {75, 55, 10, 120}, 6, kind_byte(K::StoneKeep), false},
    {2, S, {3.5f, 2.0f, 3.5f}, {45, 75, 15, 100}, 5, kind_byte(K::StoneKeep), false},
    {2, S, {3.8f, 2.4f, 3.3f}, {95, 80, 25, 180}, 7, kind_byte(K::StoneKeep), true},
    {3, S, {3.6f, 2.6f, 3.3f}, {130, 160, 55, 650}, 9, kind_byte(K::StoneKeep), false},
    {3, S, {3.8f, 2.6f, 3.4f}, {140, 170, 50, 800}, 9, kind_byte(K::IslandBank), false},
    {3, S, {3.5f, 3.4f, 3.4f}, {110, 180, 45, 700}, 9, kind_byte(K::DeepWaterShipyard), true},
    {4, S, {4.2f, 3.5f, 4.0f}, {240, 300, 110, 2000}, 12, kind_byte(K::StoneKeep), false},
    {4, S, {3.4f, 2.3f, 3.1f}, {140, 160, 60, 1200}, 8, kind_byte(K::GuildBastion), false},
    {4, S, {3.6f, 3.2f, 3.5f}, {160, 200, 80, 1500}, 10, kind_byte(K::GuildBastion), false},
}};

// The sizes of kinds 0 to 7 differ from those in kRules: the Harbor Dock is 2.4 x 1.9 x 2.2 here
// and 3.0 x 2.0 x 2.8 there. From kind 8 on both tables agree, so a change to one of those sizes
// has to be made in both places.
const std::array<Vec3, kIslandBuildingKindCount - 1> kDefaultHalfExtents = {{
    {2.4f, 1.9f, 2.2f}, {2.8f, 2.1f, 2.4f}, {2.6f, 2.0f, 2.4f}, {2.5f, 3.2f, 2.5f}, {2.0f, 2.2f, 2.0f},
    {3.6f, 2.8f, 2.8f}, {3.0f, 2.2f, 2.6f}, {3.0f, 2.0f, 3.0f}, {2.8f, 2.0f, 2.6f}, {2.7f, 2.0f, 2.5f},
    {3.1f, 2.1f, 2.7f}, {2.9f, 2.0f, 2.6f}, {3.1f, 2.1f, 2.8f}, {2.9f, 2.0f, 2.6f}, {3.2f, 2.2f, 2.8f},
    {2.4f, 2.0f, 2.2f}, {3.8f, 3.3f, 3.5f}, {3.6f, 2.4f, 3.2f}, {3.5f, 2.0f, 3.5f}, {3.8f, 2.4f, 3.3f},
    {3.6f, 2.6f, 3.3f}, {3.8f, 2.6f, 3.4f}, {3.5f, 3.4f, 3.4f}, {4.2f, 3.5f, 4.0f}, {3.4f, 2.3f, 3.1f},
}};
// Stands for kind 25 and also answers for any byte beyond the table; it equals the last row of
// kRules.
constexpr Vec3 kDefaultHalfExtentsAbove24{3.6f, 3.2f, 3.5f};

// The position in the table is the blueprint's index, repeated as the first field of each row.
// Sizes repeat rows 0 to 6 of kDefaultHalfExtents, while prices are separate from those in kRules:
// the first entry costs 10 / 2 / 2 / 25 here, against 30 / 10 / 0 / 0 in the rule.
const std::array<rts::RtsBuildCatalogEntry, rts::kBlueprintCount> kBlueprints = {{
    {0, 5, "Harbor Store", "Store", "Build a coastal supply depot & timber drop-off stall.", U'D', {10, 2, 2, 25},
     {2.4f, 1.9f, 2.2f}, 0},
    {1, 6, "Master Forge", "Forge", "Raise a Timber & Anvil Master Forge for weapons & ironwork.", U'F',
     {12, 4, 4, 40}, {2.8f, 2.1f, 2.4f}, 0},
    {2, 7, "Shroud-Loom", "Loom", "Raise a Half-Timber Shroud-Loom & Scribing Workshop.", U'L', {12, 4, 2, 40},
     {2.6f, 2.0f, 2.4f}, 0},
    {3, 8, "Stone Watchtower", "Tower", "Raise a fortified Stone Watchtower overlooking approaches.", U'T',
     {8, 14, 4, 60}, {2.5f, 3.2f, 2.5f}, 1},
    {4, 11, "Warning Bell", "Bell", "Erect an Alarm Bell frame to alert garrison & seal vaults.", U'W', {6, 4, 4, 30},
     {2.0f, 2.2f, 2.0f}, 0},
    {5, 9, "Gatehouse", "Gatehouse", "Build a vaulted Cut-Stone Gatehouse bastion across a choke.", U'G',
     {10, 18, 6, 80}, {3.6f, 2.8f, 2.8f}, 1},
    {6, 10, "Guard Barracks", "Barracks", "Build a Guard Barracks to muster skeletal Rampart Guards.", U'K',
     {14, 8, 6, 65}, {3.0f, 2.2f, 2.6f}, 0},
}};
// In the order of IslandCost: 10 timber, 4 cut stone, 2 iron, 30 gold. An unknown index thus has a
// price rather than being free.
constexpr IslandCost kUnknownBlueprintCost{10, 4, 2, 30};

// Indexed by role. The first four roles share one name, so the name cannot be turned back into a
// role.
constexpr std::array<const char*, kIslandWorkerRoleCount> kRoleNames = {
    "IslandWorker", "IslandWorker", "IslandWorker", "IslandWorker", "RampartGuard", "SkeletonPeon"};
// The kinds that house each role (26 = no second kind).
constexpr uint8_t kRoleHomes[kIslandWorkerRoleCount][3] = {
    {kind_byte(K::MasterForge), kind_byte(K::Smithy), kNone},       {kind_byte(K::ShroudLoom), kNone, kNone},
    {kind_byte(K::MasterForge), kNone, kNone},              {kind_byte(K::HarborDock), kind_byte(K::SkiffJetty), kNone},
    {kind_byte(K::StoneWatchtower), kind_byte(K::GuardBarracks), kNone}, {kind_byte(K::DriftwoodShack), kind_byte(K::StoneKeep), kNone},
};

}  // namespace

const char* island_building_display_name(uint8_t kind) {
    return kind < kIslandBuildingKindCount ? kDisplayNames[kind] : "Workshop";
}

// Out-of-range bytes are clamped to the last row, so a kind of 200 reads row 25 and the index
// never leaves the table. The caller gets a copy.
IslandBuildingRule island_rts_building_rule(uint8_t kind) {
    return kRules[std::min<uint8_t>(kind, kIslandBuildingKindCount - 1)];
}

// The table is one row shorter than the number of kinds, which is why the limit is its own size
// and kind 25 takes the constant.
Vec3 default_island_building_half_extents(uint8_t kind) {
    return kind < kDefaultHalfExtents.size() ? kDefaultHalfExtents[kind] : kDefaultHalfExtentsAbove24;
}

// The common test for whether a building counts towards prerequisites, supply and tech stage. A
// foundation does not count and neither does a ruin, but a building that burns or is halted does.
bool island_building_stands(const IslandBuildingNet& b) {
    return b.construction_stage == 1 && (b.status_flags & kIslandFlagRuined) == 0;
}

bool is_island_keep_kind(uint8_t kind) {
    return kind == kind_byte(K::DriftwoodShack) || kind == kind_byte(K::StoneKeep) || kind == kind_byte(K::GuildBastion);
}

bool island_prerequisite_stands(uint8_t prerequisite, const std::vector<IslandBuildingNet>& buildings) {
    // Every byte from 26 up means that nothing is required, so the answer is yes even for an empty
    // list.
    if (prerequisite >= kNoPrerequisite) return true;
    for (const IslandBuildingNet& b : buildings) {
        if (!island_building_stands(b)) continue;
        if (b.kind == prerequisite) return true;
        // Comes after the exact match, so it only adds the Stone Keep and the Guild Bastion to the
        // shack when the prerequisite is 8.
        if (prerequisite == kAnyKeepPrerequisite && is_island_keep_kind(b.kind)) return true;
    }
    return false;
}

// An island with no buildings still supports one worker. Two standing Ossuary Pits and a Stone
// Keep give 1 + 8 + 2 = 11. A Driftwood Shack counts as a keep for prerequisites but adds nothing
// here.
uint8_t compute_island_worker_supply_cap(const std::vector<IslandBuildingNet>& buildings) {
    uint32_t cap = 1;
    for (const IslandBuildingNet& b : buildings) {
        if (!island_building_stands(b)) continue;
        if (b.kind == kind_byte(K::OssuaryPit)) cap += 4;
        else if (b.kind == kind_byte(K::StoneKeep) || b.kind == kind_byte(K::GuildBastion)) cap += 2;
    }
    // The sum is held in 32 bits and capped before it is narrowed, so a long list cannot wrap the
    // byte: eight pits make 33 and return 32.
    return static_cast<uint8_t>(std::min<uint32_t>(cap, kIslandMaxSupplyCap));
}

// Takes the highest stage that the stored value or any standing building gives, so the result
// never falls below the stored one. Stored 1 with a Stone Keep and an Island Bank gives 3,
// whatever their order in the list.
uint8_t compute_island_effective_tech_stage(uint8_t stored_stage, const std::vector<IslandBuildingNet>& buildings) {
    if (stored_stage > kIslandMaxTechStage) return stored_stage;
    uint8_t stage = std::max<uint8_t>(stored_stage, 1);
    for (const IslandBuildingNet& b : buildings) {
        if (!island_building_stands(b)) continue;
        // The second test is a range over the enum: it relies on Island Bank, Auction House and
        // Soul-Fire Lighthouse staying next to each other.
        if (b.kind == kind_byte(K::StoneKeep)) stage = std::max<uint8_t>(stage, 2);
        else if (b.kind >= kind_byte(K::IslandBank) && b.kind <= kind_byte(K::SoulFireLighthouse)) stage = std::max<uint8_t>(stage, 3);
        else if (b.kind == kind_byte(K::GuildBastion)) stage = std::max<uint8_t>(stage, 4);
    }
    return stage;
}

// An unknown role gets the name of role 0.
const char* island_worker_default_name(uint8_t role) {
    return role < kIslandWorkerRoleCount ? kRoleNames[role] : kRoleNames[0];
}

// Looks through the up to three homes of the role's row; an unknown role has none.
bool island_building_houses_role(uint8_t kind, uint8_t role) {
    if (role >= kIslandWorkerRoleCount) return false;
    for (uint8_t home : kRoleHomes[role])
        if (home != kNone && home == kind) return true;
    return false;
}

namespace rts {

// The pointer leads into the constant table and stays valid for the whole run; callers have to
// check for null, since an index of 7 or more has no entry.
const RtsBuildCatalogEntry* find_blueprint(uint8_t index) {
    return index < kBlueprints.size() ? &kBlueprints[index] : nullptr;
}

// Unlike find_blueprint this has an answer for every index, so a caller that must refuse unknown
// blueprints has to ask find_blueprint.
IslandCost find_blueprint_cost(uint8_t index) {
    return index < kBlueprints.size() ? kBlueprints[index].cost : kUnknownBlueprintCost;
}

}  // namespace rts
}  // namespace tw
