/*
 * Turns a world snapshot and the player's selection into the nine-slot command card, and turns a
 * card press or ground click into commands. build_card_context reduces the snapshot to stocks and
 * flags, evaluate_slots lays out a page from them, find_slot_by_hotkey maps a key to a slot, and
 * execute_card_slot_action answers with a CardOutcome. A card action may leave a ground order
 * pending, and issue_smart_order takes the same kGroundOrder values as its mode. The functions
 * change none of their inputs: page, placement and pending order come back as requests for the
 * caller to apply.
 */
#include "client/rts/rts_orders.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "shared/protocol/combatant_fields.h"
#include "shared/world/building_spec.h"

namespace tw::rts {

namespace {

constexpr uint8_t kRoMaterialUnderground = 2;
constexpr uint8_t kRoKindNoSalvage = 7;
constexpr uint8_t kRoRolePeon = 3, kRoRoleGuard = 4;
constexpr uint8_t kRoFortressFlagSiege = 1u << 2;
constexpr uint16_t kRoWorkerCapSnapshot = 32;
constexpr float kRoBuildingReachExtra_m = 1.65f;
constexpr float kRoIntruderReach_m = 2.2f;
constexpr float kRoNodeReach_m = 3.8f;
constexpr uint8_t kRoNodeIron = 1, kRoNodeCrag = 12, kRoNodeTree = 7;
constexpr uint8_t kRoPhaseDead = 11;
constexpr uint16_t kRoIntactHp = 1000;
constexpr uint32_t kRoAllParts = 0xFFFFFFFFu;
constexpr uint8_t kRoComplete = 255;
constexpr uint8_t kRoFlagBurning = 1u << 0;

// Id 0 stands for no building. The pointer looks into the snapshot's own vector, so it must not
// outlive the snapshot.
const DestructibleBuildingNet* ro_building(const WorldSnapshotMsg* snap, uint16_t id) {
    if (snap == nullptr || id == 0) return nullptr;
    for (const DestructibleBuildingNet& b : snap->destructible_buildings) {
        if (b.id == id) return &b;
    }
    return nullptr;
}

bool ro_affords(const CommandCardContext& c, const RtsResourceCost& k) {
    return c.timber >= k.timber && c.cut_stone >= k.cut_stone && c.iron >= k.iron && c.gold >= k.gold;
}

// Height is left out, so a click on sloping ground is measured as on a map.
float ro_xz(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Fills in just the order and a copy of the unit ids; callers add the position, building or target
// their order needs.
IslandRtsCommandMsg ro_unit_order(uint8_t order, const std::vector<uint16_t>& units) {
    IslandRtsCommandMsg m;
    m.command = static_cast<uint8_t>(IslandRtsCommand::UnitOrder);
    m.order_kind = order;
    m.unit_ids = units;
    return m;
}

}  // namespace

// Row order is slot order on the build page, not kind order: kind 1 sits in slot 0 and kind 0 in
// slot 6. Costs read timber, cut stone, iron, gold. Hotkeys must differ from each other and from
// the X and B that the same page gives to Salvage and Back, since the key search stops at the
// first match.
const std::array<RtsBuildCatalogEntry, kCatalogSize> kBuildCatalog = {{
    {1, 6, "Master Forge", "Forge", "Raise a Timber & Anvil Master Forge for weapons & ironwork.", 'F',
     {12, 4, 4, 40}, {2.8f, 2.1f, 2.4f}, false},
    {2, 7, "Shroud-Loom", "Loom", "Raise a Half-Timber Shroud-Loom & Scribing Workshop.", 'L', {12, 4, 2, 40},
     {2.6f, 2.0f, 2.4f}, false},
    {3, 8, "Stone Watchtower", "Tower", "Raise a fortified Stone Watchtower overlooking approaches.", 'T',
     {8, 14, 4, 60}, {2.5f, 3.2f, 2.5f}, true},
    {4, 11, "Warning Bell", "Bell", "Erect an Alarm Bell frame to alert garrison & seal vaults.", 'W', {6, 4, 4, 30},
     {2.0f, 2.2f, 2.0f}, false},
    {5, 9, "Gatehouse", "Gatehouse", "Build a vaulted Cut-Stone Gatehouse bastion across a choke.", 'G',
     {10, 18, 6, 80}, {3.6f, 2.8f, 2.8f}, true},
    {6, 10, "Guard Barracks", "Barracks", "Build a Guard Barracks to muster skeletal Rampart Guards.", 'K',
     {14, 8, 6, 65}, {3.0f, 2.2f, 2.6f}, false},
    {0, 5, "Harbor Store", "Store", "Build a coastal supply depot & timber drop-off stall.", 'D', {10, 2, 2, 25},
     {2.4f, 1.9f, 2.2f}, false},
}};

bool island_raiders_flag(const WorldSnapshotMsg& snap) {
    return snap.has_personal_island != 0 && snap.personal_island.intruder_count != 0;
}

// Searches by kind because a kind is not its row index. Kinds outside the table give null, which
// callers must handle.
const RtsBuildCatalogEntry* catalog_entry_for_kind(uint8_t kind) {
    for (const RtsBuildCatalogEntry& e : kBuildCatalog) {
        if (e.kind == kind) return &e;
    }
    return nullptr;
}

// With no snapshot the defaults stand: empty stores, no selection and no building, so the slots
// that need any of these come out disabled. bell_cooldown is not filled here and stays 0 unless
// the caller sets it.
CommandCardContext build_card_context(const WorldSnapshotMsg* snap, const std::vector<uint16_t>& selection,
                                      uint16_t selected_building, ArenaId arena) {
    CommandCardContext c;
    if (snap == nullptr) return c;
    const PersonalIslandNet& isle = snap->personal_island;
    uint32_t vault = 0;
    // Without a personal island the stores and vault count as zero, while the player's own gold
    // below still counts.
    if (snap->has_personal_island != 0) {
        c.timber = isle.timber;
        c.cut_stone = isle.cut_stone;
        c.iron = isle.iron;
        vault = isle.vault_gold;
    }
    // Clamped before narrowing: 65,537 workers would otherwise wrap to 1 and slip under the worker
    // cap.
    c.worker_count = static_cast<uint16_t>(std::min<size_t>(snap->rts_workers.size(), UINT16_MAX));
    // The server pays a command's gold from the player's purse first and the
    // island vault after it, so the card weighs both together (saturating:
    // two large hostile values must not wrap into a small sum).
    const uint64_t gold = uint64_t{vault} + snap->viewer_value;
    c.gold = static_cast<uint32_t>(std::min<uint64_t>(gold, std::numeric_limits<uint32_t>::max()));
    c.worker_cap = kRoWorkerCapSnapshot;
    c.has_selection = !selection.empty();
    // An id that is no longer in the snapshot leaves the building flags false, which disables
    // Upgrade and Salvage for a stale selection.
    if (const DestructibleBuildingNet* b = ro_building(snap, selected_building)) {
        c.building_found = true;
        c.building_is_timber = b->material == 0;
        c.guard_house = b->spec_kind == procgen::kBuildingStyleStoneWatchtower ||
                        b->spec_kind == procgen::kBuildingStyleGuardBarracks;
        // Some kinds can't be salvaged in certain arenas: 240 to 244 in the graveyard hub, 208 and
        // 211 in the guild fortress. Other arenas add no bar of their own.
        bool arena_ok = true;
        if (arena == ArenaId::GraveyardHub) arena_ok = b->kind < 240 || b->kind > 244;
        if (arena == ArenaId::GuildFortress) arena_ok = b->kind != 208 && b->kind != 211;
        c.can_salvage = b->material != kRoMaterialUnderground && b->kind != kRoKindNoSalvage && arena_ok;
    }
    // Either condition alone blocks salvage: the siege bit or intruders on the personal island.
    c.raid_or_siege = (snap->fortress_flags & kRoFortressFlagSiege) != 0 || island_raiders_flag(*snap);
    return c;
}

// Builds the whole card afresh from the page and context, so it can be called each time either
// changes. Page 1 is the catalogue; any other value shows the main page.
CommandCard RtsCommandCardModel::evaluate_slots(const CommandCardContext& c) const {
    CommandCard s{};
    // Set for all nine up front because the helper below doesn't write it, and find_slot_by_hotkey
    // returns it.
    for (uint8_t i = 0; i < 9; ++i) s[i].index = i;
    // Blueprint, cost, affordable and cooldown are not touched here, so slots that need them
    // assign them after the call.
    auto set = [&](uint8_t i, CardAction a, char key, const char* label, const char* shortl, const char* tip,
                   bool enabled) {
        s[i].action = a;
        s[i].hotkey = key;
        s[i].label = label;
        s[i].short_label = shortl;
        s[i].tooltip = tip;
        s[i].enabled = enabled;
    };
    if (page == 1) {
        // The bound of 7 keeps slots 7 and 8 free for Salvage and Back, even if the catalogue
        // grows.
        for (size_t i = 0; i < kBuildCatalog.size() && i < 7; ++i) {
            const RtsBuildCatalogEntry& e = kBuildCatalog[i];
            const bool ok = ro_affords(c, e.cost);
            set(static_cast<uint8_t>(i), CardAction::Place, e.hotkey, e.name, e.short_name, e.tooltip, ok);
            s[i].blueprint = e.kind;
            s[i].cost = e.cost;
            s[i].affordable = ok;
        }
        set(7, CardAction::Salvage, 'X', "Salvage Foundation", "Salvage",
            c.raid_or_siege ? "Blocked while raiders or siege window are active!"
                            : "Dismantle selected non-core structure and refund 50% materials.",
            c.building_found && c.can_salvage && !c.raid_or_siege);
        set(8, CardAction::Back, 'B', "Back to Commands", "Back", "Return to the main 3x3 Command Card.", true);
        return s;
    }
    set(0, CardAction::OpenCatalog, 'B', "Build Structure", "Build", "Open the 3x3 medieval foundation catalog.", true);
    set(1, CardAction::Repair, 'R', "Repair / Construct", "Repair",
        "Order selected skeleton workers to raise or repair a structure.", c.has_selection || c.building_found);
    set(2, CardAction::Harvest, 'G', "Harvest Resource", "Harvest",
        "Order selected workers to chop Timber, quarry Cut Stone, or mine Iron.", c.has_selection);
    set(3, CardAction::Stop, 'S', "Stop", "Stop", "Halt current unit orders immediately.", c.has_selection);
    set(4, CardAction::Guard, 'H', "Guard / Hold", "Guard", "Order selected guards or workers to hold ground and defend.",
        c.has_selection);
    // Must agree with the 12 and 4 tested on the next line, or the price shown and the enabling
    // rule drift apart.
    const RtsResourceCost upgrade{0, 12, 4, 0};
    const bool up_ok = c.cut_stone >= 12 && c.iron >= 4;
    set(5, CardAction::Upgrade, 'U', "Upgrade to Cut Stone", "Stone Up",
        "Reinforce selected Timber structure into blade/fire-resistant Cut Stone masonry.",
        c.building_found && c.building_is_timber && up_ok);
    s[5].cost = upgrade;
    // Kept apart from enabled: with enough stone and iron but no timber building selected, the
    // slot is affordable yet disabled.
    s[5].affordable = up_ok;
    // A selected watchtower or barracks changes the slot to a guard at 2 timber, 4 iron and 45
    // gold; otherwise it offers a peon at 4 timber and 25 gold.
    const RtsResourceCost hire = c.guard_house ? RtsResourceCost{2, 0, 4, 45} : RtsResourceCost{4, 0, 0, 25};
    // Cut stone is not compared because both prices have none; a price with stone would need the
    // test added.
    const bool hire_ok = c.timber >= hire.timber && c.iron >= hire.iron && c.gold >= hire.gold;
    if (c.guard_house) {
        set(6, CardAction::HireGuard, 'P', "Hire Rampart Guard", "Hire Guard",
            "Muster an armed skeleton Rampart Guard (Shift: Peon Worker).", hire_ok && c.worker_count < c.worker_cap);
    } else {
        set(6, CardAction::HirePeon, 'P', "Hire Peon / Guard", "Hire Peon",
            "Summon a skeleton Peon Worker (Shift or select Barracks: Rampart Guard).",
            hire_ok && c.worker_count < c.worker_cap);
    }
    s[6].cost = hire;
    // Tells of stock alone. At 32 of 32 workers with full stores the slot is affordable but
    // disabled.
    s[6].affordable = hire_ok;
    set(7, CardAction::Bell, 'V', "Ring Warning Bell", "Bell",
        "Toll the island Warning Bell to evacuate workers to the Vault Bunker!", c.bell_cooldown <= 0.01f);
    s[7].cooldown = c.bell_cooldown;
    set(8, CardAction::Exit, 'O', "Exit Command View", "Exit [O]", "Glide back to 3rd-person warrior camera [O].", true);
    return s;
}

// Letters match in either case, and -1 means no match. Disabled slots are found too, leaving the
// enabled test to execute_card_slot_action. Pass the card of the page on show, since keys are
// reused: G is Harvest on the main page and Gatehouse in the catalogue.
int RtsCommandCardModel::find_slot_by_hotkey(const CommandCard& slots, char key) const {
    if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
    for (const CommandCardSlot& s : slots) {
        if (s.action != CardAction::None && s.hotkey == key) return s.index;
    }
    return -1;
}

// Sends nothing itself. An outcome left at its defaults means that the press has no effect.
CardOutcome execute_card_slot_action(const CommandCardSlot& slot, bool shift, const RtsOrderState& st) {
    CardOutcome o;
    // Moving between pages and leaving the view must work whatever the slot's enabled flag says,
    // so the player can't be stuck on a page.
    const bool always = slot.action == CardAction::OpenCatalog || slot.action == CardAction::Exit ||
                        slot.action == CardAction::Back;
    if (!slot.enabled && !always) return o;
    const bool units = !st.selection.empty();
    switch (slot.action) {
        case CardAction::OpenCatalog:
            o.page = 1;
            // Opening the catalogue drops a waiting ground order, so a later click isn't taken for
            // a repair or harvest target.
            o.pending_order = kGroundOrderNone;
            break;
        case CardAction::Repair:
            // With both a building and units the order can go out at once. If either is missing,
            // the press arms a pending repair and the next click picks the building.
            if (st.selected_building != 0 && units) {
                IslandRtsCommandMsg m = ro_unit_order(kOrderRepair, st.selection);
                m.building_id = st.selected_building;
                o.commands.push_back(m);
            } else {
                o.placement_off = true;
                o.pending_order = kGroundOrderRepair;
                o.feed.push_back({"Click a foundation or damaged building to construct/repair", 0.96f, 0.84f, 0.44f});
            }
            break;
        case CardAction::Harvest:
            // Placement and a pending order both want the next ground click, so arming one
            // switches the other off.
            o.placement_off = true;
            o.pending_order = kGroundOrderHarvest;
            o.feed.push_back({"Click trees, rock crags, or iron veins to harvest", 0.68f, 0.94f, 0.52f});
            break;
        case CardAction::Stop:
            if (units) o.commands.push_back(ro_unit_order(kOrderStop, st.selection));
            break;
        case CardAction::Guard:
            if (!units) break;
            // Hold needs no target and is sent straight away; plain Guard waits for a ground click
            // that says where to stand.
            if (shift) {
                o.commands.push_back(ro_unit_order(kOrderHold, st.selection));
            } else {
                o.placement_off = true;
                o.pending_order = kGroundOrderGuard;
                o.feed.push_back({"Click ground to station guards (Shift+H: Hold Position)", 0.58f, 0.9f, 0.72f});
            }
            break;
        case CardAction::Upgrade:
            if (st.selected_building == 0) break;
            {
                IslandRtsCommandMsg m;
                m.command = static_cast<uint8_t>(IslandRtsCommand::UpgradeToMasonry);
                m.building_id = st.selected_building;
                o.commands.push_back(m);
                o.feed.push_back({"Upgrading Timber structure to Cut Stone masonry!", 0.78f, 0.86f, 0.96f});
            }
            break;
        case CardAction::HirePeon:
        case CardAction::HireGuard: {
            // Shift swaps the role. HirePeon with shift gives false != true, a guard; HireGuard
            // with shift gives true != true, a peon.
            const bool guard = (slot.action == CardAction::HireGuard) != shift;
            IslandRtsCommandMsg m;
            m.command = static_cast<uint8_t>(IslandRtsCommand::TrainWorker);
            m.worker_role = guard ? kRoRoleGuard : kRoRolePeon;
            o.commands.push_back(m);
            o.feed.push_back({guard ? "Mustered Skeleton Rampart Guard!" : "Summoned Skeleton Peon Worker!", 0.52f,
                              0.94f, 0.68f});
            break;
        }
        case CardAction::Bell:
            // A second gate besides the slot's enabled flag, which depends on the cooldown alone.
            if (!st.bell_allowed) break;
            // The bell is not an island command, so it travels as a flag and not in `commands`.
            o.ring_bell = true;
            o.feed.push_back({"WARNING BELL TOLLED! Workers evacuating to Vault Bunker!", 1.0f, 0.62f, 0.24f});
            break;
        case CardAction::Exit: o.exit_view = true; break;
        case CardAction::Place:
            o.placement_on = true;
            o.placement_kind = slot.blueprint;
            // If the kind isn't in the catalogue, set_masonry stays false and `masonry` carries no
            // meaning.
            if (const RtsBuildCatalogEntry* e = catalog_entry_for_kind(slot.blueprint)) {
                o.set_masonry = true;
                o.masonry = e->masonry;
            }
            o.pending_order = kGroundOrderNone;
            break;
        case CardAction::Salvage:
            if (st.selected_building == 0) break;
            {
                IslandRtsCommandMsg m;
                m.command = static_cast<uint8_t>(IslandRtsCommand::Salvage);
                m.building_id = st.selected_building;
                o.commands.push_back(m);
                // The building is on its way out, so the selection is dropped to keep later
                // presses from naming its id.
                o.clear_selected_building = true;
                o.feed.push_back({"Salvaged structure (50% materials refunded to stockpile)", 0.92f, 0.78f, 0.44f});
            }
            break;
        case CardAction::Back:
            o.page = 0;
            // Going back also abandons a blueprint in hand.
            o.placement_off = true;
            break;
        default: break;
    }
    return o;
}

// Tries targets in a fixed order and returns on the first match: station, building, intruder,
// resource node, harvest by area, then move. Reordering the blocks changes what a click near
// several things does. An empty selection or null snapshot yields an empty outcome.
CardOutcome issue_smart_order(const SmartOrderContext& c, const Vec3& p, uint8_t mode) {
    CardOutcome o;
    if (c.selection.empty() || c.snapshot == nullptr) return o;
    IslandRtsCommandMsg m = ro_unit_order(kOrderMove, c.selection);
    m.pos = p;
    // Works on the shared `m` by reference, so a branch must set the target fields before calling
    // it.
    auto send = [&](uint8_t order, const char* line, float r, float g, float b) {
        m.order_kind = order;
        o.commands.push_back(m);
        if (line != nullptr) o.feed.push_back({line, r, g, b});
        return o;
    };
    // 3.
    if (mode == kGroundOrderGuard) return send(kOrderStation, "Guard order issued", 0.58f, 0.92f, 0.68f);
    // 4.
    for (const DestructibleBuildingNet& b : c.snapshot->destructible_buildings) {
        if (b.material == kRoMaterialUnderground) continue;
        // The reach is a circle around the longer side: half extents of 2.8 and 2.4 m give 2.8 +
        // 1.65 = 4.45 m. Where circles overlap, the first building in snapshot order wins, not the
        // nearest.
        if (ro_xz(b.position, p) > std::max(b.half_extents.x, b.half_extents.z) + kRoBuildingReachExtra_m) continue;
        const bool burning = b.burning_parts != 0 || (b.flags & kRoFlagBurning) != 0;
        // Intact means fully raised, no part lost and at least 1000 in destructible_word; failing
        // one of these makes a plain click a repair.
        const bool intact = b.destructible_byte == kRoComplete && b.destructible_value == kRoAllParts &&
                            b.destructible_word >= kRoIntactHp;
        // A sound building is passed over, so the click can still mean something behind it. Repair
        // mode accepts it anyway, as the player asked for a building.
        if (!burning && mode != kGroundOrderRepair && intact) continue;
        m.building_id = b.id;
        // Units are sent to the building's centre, not to the spot clicked at its edge.
        m.pos = b.position;
        // Fire goes first, even in repair mode.
        if (burning) return send(kOrderExtinguish, "Workers ordered to extinguish fire!", 0.38f, 0.86f, 1.0f);
        return send(kOrderRepair,
                    b.destructible_byte == kRoComplete ? "Workers ordered to repair structure!"
                                                       : "Workers ordered to raise foundation!",
                    0.96f, 0.84f, 0.42f);
    }
    // 5.
    if (mode == kGroundOrderNone) {
        for (const CombatantState& t : c.snapshot->combatants) {
            if (ro_xz(t.pos, p) > kRoIntruderReach_m || cf::phase_u8(t) == kRoPhaseDead) continue;
            // The zero test matters: with an unknown player id of 0, combatants whose owner_id is
            // 0 would all pass for the player's own.
            if (t.entity_id == c.own_entity || (c.player_id != 0 && t.owner_id == c.player_id)) continue;
            // Guild mates are spared only inside the fortress, and a guild of 0 turns the test
            // off.
            if (c.in_fortress && c.own_guild != 0 && t.guild_id == c.own_guild) continue;
            m.target_entity = t.entity_id;
            m.pos = t.pos;
            return send(kOrderEngage, "Garrison ordered to engage intruder!", 1.0f, 0.42f, 0.34f);
        }
    }
    // 6.
    if (mode <= kGroundOrderHarvest) {
        for (const ResourceNodeNet& n : c.snapshot->resource_nodes) {
            if (ro_xz(n.pos, p) > kRoNodeReach_m) continue;
            // Node orders carry the node's id in building_id, so the order kind tells which sort
            // of id it is.
            m.building_id = n.id;
            m.pos = n.pos;
            if (n.kind == kRoNodeIron) return send(kOrderMine, "Workers ordered to mine Iron Vein!", 0.72f, 0.94f, 0.52f);
            if (n.kind == kRoNodeCrag)
                return send(kOrderQuarry, "Workers ordered to quarry Cut Stone!", 0.72f, 0.94f, 0.52f);
            if (n.kind == kRoNodeTree) return send(kOrderChop, "Workers ordered to chop Timber!", 0.72f, 0.94f, 0.52f);
            // A node of another kind takes no order. Its id and position are wiped so that a
            // fallback below goes to the clicked point.
            m.building_id = 0;
            m.pos = p;
        }
    }
    // 7.
    if (mode == kGroundOrderHarvest) {
        // With no node in reach, the area picks the work, x before z: (-6, -10) mines, (0, -10)
        // quarries and (0, 0) chops.
        const uint8_t order = p.x < -5.0f ? kOrderMine : (p.z < -4.0f ? kOrderQuarry : kOrderChop);
        return send(order, "Workers dispatched to gather materials", 0.72f, 0.94f, 0.52f);
    }
    // 8.
    return send(kOrderMove, nullptr, 0, 0, 0);
}

}  // namespace tw::rts
