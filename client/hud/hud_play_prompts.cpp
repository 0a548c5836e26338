/*
 * Works out what the own warrior could interact with this frame, draws the one prompt chosen from
 * that, and separately draws the death panel and the skull fire glow. The gathering step flattens
 * session, snapshot and key map into one record of facts; the drawing step hands that record to
 * the chooser, publishes two flags for the input code and places the text. The death drawing does
 * not use those facts and prefers the server's record of the warrior to the predicted one. Both
 * drawing entry points fetch the UI's draw lists, so they must run inside an open UI frame.
 */
#include "client/hud/hud_play_prompts.h"

#include <vector>

#include "client/hud/action_bar.h"
#include "client/hud/death_panel.h"
#include "client/hud/hud_frame.h"
#include "client/input/hud_glyphs.h"
#include "client/input/keymap.h"
#include "client/session/session.h"
#include "client/hud/hud_feed.h"
#include "client/hud/world_finders.h"
#include "client/session/reconcile.h"
#include "shared/character/equipment.h"
#include "shared/character/pose_state_fields.h"
#include "shared/character/weapons.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/ship_fields.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/scene/arena_stations.h"

namespace tw {

namespace {

constexpr float kPpArmorStandReach_m = 2.85f;
constexpr float kPpPortStallReach_m = 3.25f;
constexpr float kPpMerchantReach_m = 3.6f;
constexpr float kPpTavernReach_m = 1.85f;
constexpr float kPpIslandTableReach_m = 4.2f;
constexpr float kPpSmugglersLiftReach_m = 2.9f;
// Two landings, one low and one high; standing near either one is enough for the lift's prompt.
constexpr Vec3 kPpSmugglersLiftLandings[] = {{-47.5f, 0.8f, 45.5f}, {3.5f, 9.5f, 17.5f}};
constexpr Vec3 kPpYardarmPoint{-82.0f, 12.0f, 63.2f};
constexpr float kPpYardarmReach_m = 6.0f;
constexpr float kPpElevatorHalf_m = 3.15f, kPpElevatorTopY = 29.55f;
constexpr uint8_t kPpLootFlagBit1 = 0x02;
constexpr uint8_t kPpMatchRunning = 1;
constexpr uint8_t kPpLooseClubKinds = 2;  // prop kinds 0 and 1: a thrown bone and a skull
constexpr float kPpLooseClubReach_m = 2.85f;
constexpr uint8_t kPpLiftLowHalf = 0x80;  // the mausoleum lift stands in its lower half: the way is up
// The goal block's site bits: a basecamp that stands unlit, a cocoon not yet cut.
constexpr uint8_t kPpBasecampBits = kQuestFlagBasecamp | kQuestFlagBasecampLit;
constexpr uint8_t kPpCocoonBits = kQuestFlagCaptive | kQuestFlagCaptiveFreed;
constexpr float kPpQuestSiteReach_m = 3.6f;
constexpr uint8_t kPpBiomeCount = 5;  // the island biome byte is read modulo 5

// Compares squares to spare the square root; a point exactly at the reach counts as within it.
bool pp_within(const Vec3& a, const Vec3& b, float r) { return length_sq(a - b) <= r * r; }

// The own warrior as the snapshot lists it (the fields prediction does not keep).
const CombatantState* pp_snapshot_self(const HudFeedApp& a) {
    // An entity id of 0 counts as having no warrior yet, so it is never looked up in the list.
    if (!a.session.current.held || a.session.entity_id == 0) return nullptr;
    for (const CombatantState& c : a.session.current.snapshot.combatants)
        if (c.entity_id == a.session.entity_id) return &c;
    return nullptr;
}

// Rows 20-35: the fixed stations, asked with the arena and the stored position.
void pp_station_facts(ArenaId arena, const Vec3& pos, bool pocket, hud::PromptFacts& f) {
    // Reads f.outlaw for the merchant search, so the caller has to settle the brand before
    // calling. Every station here is tested against the stored position, not the one carried
    // through a ship.
    f.sea_registrar = is_near_sea_registrar_table(arena, pos);
    f.port_stall = is_near_port_exchange_stall(arena, pos, kPpPortStallReach_m);
    f.megadungeon_lift = is_near_megadungeon_lift(arena, pos);
    f.blood_lever = is_near_megadungeon_blood_lever(arena, pos);
    // The second way in is the lift's square at the top: x from -75.15 to -68.85, z from -12.65 to
    // -6.35, at a height of 29.55 or more. Pocket mode rules out this square but not the zone test
    // before it.
    f.mausoleum = is_in_mausoleum_interact_zone(arena, pos) ||
                  (arena == ArenaId::GraveyardHub && !pocket && std::fabs(pos.x + 72.0f) <= kPpElevatorHalf_m &&
                   std::fabs(pos.z + 9.5f) <= kPpElevatorHalf_m && pos.y >= kPpElevatorTopY);
    // This square spans z from 0.25 to 3.75, while the crypt's exit below begins at z = 5.2, so
    // the two facts cannot both hold for one position.
    f.crypt_return_lift = arena == ArenaId::PersonalCrypt && std::fabs(pos.x) <= 1.75f &&
                          std::fabs(pos.z - 2.0f) <= 1.75f && pos.y >= -0.6f && pos.y <= 5.0f;
    f.exit_to_graveyard = (arena == ArenaId::PersonalCrypt && std::fabs(pos.x) < 1.8f && pos.z >= 5.2f) ||
                          (arena == ArenaId::EmptyCryptCell && std::fabs(pos.x) < 1.6f && pos.z >= 1.9f);
    f.sluice = is_near_colosseum_sluice_winch(arena, pos);
    f.wave_lever = is_near_colosseum_wave_lever(arena, pos);
    f.red_standard = is_near_colosseum_red_standard(arena, pos);
    f.blue_standard = is_near_colosseum_blue_standard(arena, pos);
    f.match_bell = is_near_colosseum_match_bell(arena, pos);
    f.lance_rack = is_near_joust_lance_rack(arena, pos);
    f.tavern_seat = nearest_world_tavern_seat(arena, pos, kPpTavernReach_m) != nullptr;
    f.tourney_banner = is_near_tourney_banner(arena, pos);
    f.tourney_rack = is_near_tourney_rack(arena, pos);
    f.yardarm = arena == ArenaId::GraveyardHub && length_sq(pos - kPpYardarmPoint) < kPpYardarmReach_m * kPpYardarmReach_m;
    f.account_altar = is_near_account_altar(arena, pos);
    // Starts at preset 1 so that rack_preset is defined whatever the search finds; it means
    // something only together with loadout_rack.
    LoadoutId rack = 1;
    f.loadout_rack = nearest_crypt_loadout_rack(arena, pos, rack);
    f.rack_preset = static_cast<uint8_t>(rack);
    if (const HomeIsleMerchantDef* m = nearest_home_isle_merchant(arena, pos, f.outlaw, kPpMerchantReach_m)) {
        f.merchant = true;
        f.merchant_fence = m->black_market;
    }
}

// What the ledge probe reads of the world: the seeds the prediction uses, the
// level, and the snapshot's buildings and hub bytes.
MantleWorld mantle_world(const HudFeedApp& a, const InteractView& v) {
    const ClientLocomotionContext ctx = build_locomotion_context(a.session);
    MantleWorld w;
    // The modulo keeps the cast inside the five biomes: a welcome byte of 7 reads as 2. Outside
    // the island the field keeps its default.
    if (v.arena == ArenaId::BiomeIsland) w.biome = static_cast<IslandBiome>(ctx.welcome_biome % kPpBiomeCount);
    w.seed = ctx.world_seed;
    w.ocean_seed = ctx.ocean_seed;
    w.layout = ctx.layout;
    if (v.snapshot != nullptr) {
        // Points into the held snapshot instead of copying it, so the returned world must be used
        // up before that snapshot is replaced.
        w.buildings = &v.snapshot->destructible_buildings;
        const ColosseumSnapshotView colosseum = unpack_colosseum_view(v.snapshot->structure_values);
        w.flood = colosseum.water_level;
        w.lift = colosseum.lift_level;
        w.pit = colosseum.floor_doors;
    }
    return w;
}

}  // namespace

// Fills the record in stages and may return early, leaving the remaining facts at their defaults.
// The key glyphs and the altar flag are set before the first exit, so they are there even without
// an own warrior.
hud::PromptFacts gather_prompt_facts(const HudFeedApp& a) {
    hud::PromptFacts f;
    const InteractView v = interact_view(a.session, a.pocket_mode);
    f.has_snapshot = v.snapshot != nullptr;
    f.altar_panel_open = a.account_auth_open;
    f.interact_bracketed = a.keymap.bracketed_glyph(input::GameActionId::Interact);
    f.interact_short = a.keymap.short_glyph(input::GameActionId::Interact);
    if (v.self == nullptr) return f;
    const CombatantState& self = *v.self;
    f.movement_phase = cf::phase_u8(self);
    // A closed gate ends the gathering before the searches, so in such a phase, or with the altar
    // panel open, no station or object is reported as near.
    if (!hud::prompt_gate_open(f.movement_phase, f.altar_panel_open)) return f;
    // Two positions are kept on purpose. Searches that must work from a moving deck take the
    // first; the fixed stations, the deck guns and the resource nodes take the second. Swapping
    // them shifts the reach of a prompt for anyone aboard.
    const Vec3 world = interact_world_pos(v);  // P: through the ship while aboard
    const Vec3 pos = self.pos;                 // the stored position
    // The warrior's standing: the outlaw brand (its listing among the
    // snapshot's wanted outlaws) and its naumachia side.
    f.outlaw = f.has_snapshot && outlaw_listing(*v.snapshot, a.session.player_id) != nullptr;
    f.naumachia_side = cf::colosseum_crew(self);
    // An empty list stands in when no snapshot is held, so the searches below can take a reference
    // or address in either case. It has to live to the end of the function, since the ships
    // reference may be bound to it.
    const std::vector<ShipState> no_ships;
    const std::vector<ShipState>& ships = f.has_snapshot ? v.snapshot->ships : no_ships;

    // Rows 1-7.
    if (const CombatantState* ally = find_nearby_downed_ally_client(v)) {
        f.downed_ally = true;
        f.ally_lineage = ally->skull_variant;
    }
    StarterFamiliarAnchor familiar;
    f.familiar = find_nearby_starter_familiar_client(v, familiar, &f.familiar_prompt);
    f.familiar_anchor = familiar.pos;
    f.swing = cf::swing_rope(self) != 0;
    f.hook_held = effective_weapon(self) == kWeaponGrapplingHook;
    f.mounted = self.mount_id != 0;
    f.mount_near = is_near_interactable_mount_client(v);
    f.door = find_nearby_action_door_client(v, f.door_open);

    // Rows 8-17.
    const ShipState* own_ship = find_ship(&ships, cf::ship_id(self));
    // The ship names its helmsman by combatant (entity) id.
    f.helmsman = own_ship != nullptr && self.entity_id != 0 && own_ship->helmsman_id == self.entity_id;
    f.ship_anchored = own_ship != nullptr && (own_ship->flags & shipf::kFlagAnchored) != 0;
    HearthBindKind bind{};
    const char* vault_label = nullptr;
    // Takes f.helmsman as an input, so the helmsman test above must come first. The call also
    // fills the recall kind, the bindable flag and the label that the next lines read.
    f.ship_or_vault = static_cast<hud::ShipOrVault>(resolve_ship_or_vault_interact(
        v.arena, self, world, &ships, a.session.player_id, f.helmsman, &bind, &f.vault_bindable, &vault_label));
    f.vault_label = vault_label != nullptr ? vault_label : "";
    // The recall point the hearth returns to now, as the server's record of the warrior keeps it.
    const CombatantState* own_record = pp_snapshot_self(a);
    // Prediction does not keep the recall point, so the server's record is compared, and the
    // predicted one serves only while no such record is listed. When the vault's kind equals the
    // stored one, binding again would change nothing and this is false.
    f.vault_bind_differs = static_cast<uint8_t>(bind) != cf::hearth_bind(own_record != nullptr ? *own_record : self);
    if (const CombatantState* npc = find_nearby_quest_npc_client(v, world)) {
        f.quest_npc = true;
        f.npc_name = npc->name;
        f.quest_mark = hud::quest_mark_of(cf::hud_bits(*npc));
    }
    if (const LootCorpseSummaryNet* corpse = find_nearby_loot_corpse_client(v, world)) {
        f.loot_corpse = true;
        // Shift inverts the setting instead of adding to it: with auto loot on, holding Shift
        // gives false; with it off, holding Shift gives true.
        f.auto_loot = a.auto_loot != a.shift_held;
        f.corpse_flag_bit1 = (corpse->loot_flags & kPpLootFlagBit1) != 0;
    }
    const CarriedMaterials load = carried_materials(a);
    f.timber = load.timber;
    f.cut_stone = load.cut_stone;
    f.iron = load.iron;
    // A warrior carrying no material skips the station search, and both turn-in facts keep their
    // defaults.
    if (load.any()) {
        const LevelState& level = a.session.level;
        const char* station = nullptr;
        // The layout is passed only when the level has one; null tells the search there is none to
        // consult.
        f.turnin = is_near_resource_turnin_station_ext(v.arena, replay_tuning(a.session).biome, level.desc.seed, world,
                                                       level.layout_present ? &level.layout : nullptr, &station);
        f.turnin_label = station != nullptr ? station : "";
    }
    // Needs the welcome as well as the arena, and is asked with the position through the ship.
    f.smugglers_lift = a.session.welcomed && v.arena == ArenaId::GraveyardHub && !v.pocket_mode &&
                       (pp_within(world, kPpSmugglersLiftLandings[0], kPpSmugglersLiftReach_m) ||
                        pp_within(world, kPpSmugglersLiftLandings[1], kPpSmugglersLiftReach_m));
    f.armor_stand = is_near_armor_stand(v.arena, world, &ships, kPpArmorStandReach_m);

    // Rows 18-35.
    pp_station_facts(v.arena, pos, v.pocket_mode, f);
    const bool island = f.has_snapshot && v.snapshot->has_personal_island != 0;
    // The island flag guards the building list; without it both table facts and their positions
    // stay at their defaults.
    if (island) {
        const std::vector<IslandBuildingNet>& buildings = v.snapshot->personal_island.buildings;
        f.war_room_table =
            is_near_constructed_war_room_table(v.arena, world, buildings, &f.war_room_pos, kPpIslandTableReach_m);
        f.island_auction =
            is_near_constructed_island_auction_house(v.arena, world, buildings, &f.auction_pos, kPpIslandTableReach_m);
    }

    // Rows 11-12: the expedition basecamp and the scout's cocoon of the tracked quest.
    if (f.has_snapshot) {
        const WorldSnapshotMsg& snap = *v.snapshot;
        // Masking both bits and comparing with one demands that the first is set and the second
        // clear: a lit basecamp has both bits, fails the equality and gets no prompt.
        f.basecamp = (snap.goal_flags & kPpBasecampBits) == kQuestFlagBasecamp &&
                     pp_within(world, snap.marker_a, kPpQuestSiteReach_m);
        f.cocoon = (snap.goal_flags & kPpCocoonBits) == kQuestFlagCaptive &&
                   pp_within(world, snap.marker_b, kPpQuestSiteReach_m);
    }

    // Rows 39 and 44.
    f.seated = pose_fields::seat(self) != 0;
    f.graftable_limb = has_graftable_limb_nearby(v);
    // Rows 46-47.
    f.board_ship = is_near_afloat_ship_to_board(v);
    // The ledge probe gets the same seeds and layout as the movement prediction, so the prompt and
    // the predicted climb judge the same world.
    f.mantle_ledge = is_near_water_mantle_ledge(v, mantle_world(a, v));

    // Rows 36-37 and the loose item.
    f.carried_shot = cf::carried_ordnance(self);
    if (own_ship != nullptr) {
        hud::DeckCannonPrompt deck = hud::deck_cannon_prompt(*own_ship, pos, f.carried_shot);
        f.deck_cannon_text = std::move(deck.text);
        f.deck_cannon_border = deck.border;
    }
    if (f.has_snapshot) {
        const ColosseumSnapshotView colosseum = unpack_colosseum_view(v.snapshot->structure_values);
        f.sluice_closed = colosseum.sluice != 0;
        // Just the running state counts as active; every other value of the match state reads as
        // inactive.
        f.match_active = colosseum.match_state == kPpMatchRunning;
        f.wave_state = colosseum.wave_pattern;
        // Tests one bit of the level byte and ignores the others: 0x85 gives true, 0x05 gives
        // false.
        f.elevator_up = (colosseum.lift_level & kPpLiftLowHalf) != 0;
        f.tourney_law = (v.snapshot->region_flags & kRegionFlagTourneyLaw) != 0;
        f.resource_node = hud::ready_resource_node_near(v.snapshot->resource_nodes, pos, f.node_kind);
        if (v.snapshot->has_personal_island != 0)
            f.structure_work = hud::structure_work_prompt(v.snapshot->personal_island.buildings, world);
        // Bones and skulls are offered as clubs to an empty-handed warrior alone, measured from
        // the stored position; the loose item search further down has no such condition and uses
        // the other position.
        if ((self.flags & cf::kStatusEmptyHanded) != 0) {
            for (const LoosePropNet& lp : v.snapshot->loose_props)
                if (lp.kind < kPpLooseClubKinds && pp_within(lp.pos, pos, kPpLooseClubReach_m)) f.loose_club = true;
        }
        f.dropped_shot = hud::dropped_shot_near(v.snapshot->loose_props, world, f.dropped_shot_kind);
        const int item = hud::nearest_loose_item(v.snapshot->loose_props, world, nullptr);
        // A negative index means nothing is in reach, so the sign is checked before the cast to an
        // unsigned index.
        if (item >= 0) {
            const LoosePropNet& lp = v.snapshot->loose_props[static_cast<size_t>(item)];
            f.loose_item = true;
            f.loose_kind = lp.kind;
            f.loose_pos = lp.pos;
            // Asked for the found item's own kind, so the prompt can tell an item that fits from
            // one there is no room for.
            f.loose_capacity = client_has_ground_loot_capacity(v, lp.kind);
        }
    }
    return f;
}

void draw_play_prompts(const HudFeedApp& a, float W, float H, ImTextureID icon_atlas) {
    const hud::HudFrame frame =
        hud::begin_hud_frame(ImVec2(W, H), a.mouse_locked, session_current_arena(a.session), a.client_clock);
    // The interaction prompt and its two flags.
    const hud::PromptFacts facts = gather_prompt_facts(a);
    const hud::InteractionPrompt prompt = hud::choose_interaction_prompt(facts);
    const hud::PromptFlags flags = hud::prompt_flags(facts, prompt);
    // The record is const, but these two members are references, so the writes reach the
    // application's flags. They are written before the text is tested, so a frame without a prompt
    // also replaces the values of the frame before.
    a.interact_prompt_visible = flags.interact_prompt_visible;
    a.pickup_prompt_visible = flags.pickup_prompt_visible;
    if (!prompt.text.empty()) {
        const std::string shown = input::apply_dynamic_hud_glyphs(prompt.text, a.keymap);
        hud::ScreenPoint s;
        ImVec2 at;
        // The screen point is filled only when this is true. An unanchored prompt, or an anchor
        // behind the camera or too far off screen, passes a null position to the drawing call
        // instead.
        const bool projects =
            prompt.anchored && hud::project_world_to_screen(a.view_proj, prompt.anchor, W, H, s);
        if (projects) at = ImVec2(s.x, s.y);
        hud::PromptIcon icon;
        // Without an atlas, or for a prompt that is no pickup, the icon stays at its default and
        // no tile is looked up.
        if (prompt.pickup && icon_atlas != nullptr) {
            const hud::TileUv uv = hud::icon_tile_uv(prompt.icon_tile);
            icon = hud::PromptIcon{icon_atlas, uv.uv0, uv.uv1};
        }
        hud::draw_interaction_prompt(frame, prompt, shown, projects ? &at : nullptr, icon);
    }
}

void draw_death_and_glow(const HudFeedApp& a, float W, float H) {
    const hud::HudFrame frame =
        hud::begin_hud_frame(ImVec2(W, H), a.mouse_locked, session_current_arena(a.session), a.client_clock);
    // The death and respawn panel, from the server's record (prediction stands still while down).
    const CombatantState* self = pp_snapshot_self(a);
    // Before the snapshot lists the warrior, a valid prediction stands in; with neither there is
    // nothing to draw.
    if (self == nullptr && a.session.pred.valid) self = &a.session.pred.state;
    if (self == nullptr) return;
    const hud::DeathPanelState d = death_panel_state(a, *self);
    if (hud::death_panel_shown(d.phase)) {
        // Being static, the list is shared by all calls, so this must stay on one thread; the
        // candidates have to be gathered before the help test reads them.
        static std::vector<hud::HelpCandidate> others;  // reused from frame to frame
        death_help_candidates(a, others);
        const bool help =
            hud::death_help_near(session_current_arena(a.session), d, is_in_midhill_dueling_ring(self->pos), others);
        const hud::DeathPanelView view = hud::death_panel_view(d, help);
        hud::draw_death_panel(frame, view, input::apply_dynamic_hud_glyphs(view.prompt, a.keymap));
    }
    // Bit 2 of the severed mask is the head: a mask of 0x06 has it set, 0x03 does not.
    const bool head_severed = (cf::severed_mask(*self) & (1u << 2)) != 0;
    // Asked outside the panel's branch, so the glow follows its own conditions even when no death
    // panel is shown. The camera flag is inverted here because the test takes first person.
    if (hud::skull_fire_glow_shown(!a.third_person, self->blazing_skull_s != 0, d.phase, self->skull_variant,
                                   head_severed))
        hud::draw_skull_fire_glow(frame);
}

}  // namespace tw
