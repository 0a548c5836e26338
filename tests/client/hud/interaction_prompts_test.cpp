// The interaction prompt: which row wins where several hold, the texts the
// rows compose, the published flags, the brig's cannons, the loose items,
// and the banner and tag as drawn.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "client/hud/interaction_prompts.h"
#include "client/hud/support/hud_harness.h"
#include "client/input/hud_glyphs.h"
#include "shared/protocol/ship_fields.h"

namespace tw::hud {
namespace {

using test::HudHarness;
using test::Rgba;

// The frame record of the harness's open UI frame.
HudFrame hud_frame(const HudHarness& h) {
    // The frame takes its size from the harness, so the positions a test works out from h.width()
    // and h.height() are in the same pixels as the drawn shapes.
    return begin_hud_frame(ImVec2(h.width(), h.height()), false, ArenaId::GraveyardHub, 0.0);
}

// The snapshot flag is the one fact set here, because some rows, such as the basecamp and the
// loose item, show nothing without it. All else keeps its default, so a test names just the facts
// it is about.
PromptFacts standing_facts() {
    PromptFacts f;
    f.has_snapshot = true;
    return f;
}

// Where a case sets several facts, it pins their order. Read together: a downed ally comes before
// a door, a familiar, a seat and a loose item; the hook and a door come before what they are
// paired with; the command table comes before a seat; a quest giver comes before the free helm; a
// carried shot gives way to a door.
TEST(InteractionPrompt, PriorityAndComposedTexts) {
    struct Case {
        const char* name;
        // The change is applied on top of standing_facts(), so a case can also take a fact away,
        // as the ones that clear has_snapshot do.
        std::function<void(PromptFacts&)> set;
        PromptRow row;
        const char* text;
    };
    // Some texts are worked out from numbers. Three timber, one cut stone and two iron pay 3 * 12
    // + 1 * 18 + 2 * 25 = 104 gold. Rack preset 7 modulo 5 is 2, the Executioner stand, and wave
    // state 4 modulo 3 is 1, the rolling swell. Lineage 9 is outside the known ones and falls back
    // to the skeleton's wording instead of failing.
    for (const Case& c : std::initializer_list<Case>{
             {"nothing near", [](PromptFacts&) {}, PromptRow::None, ""},
             {"a door beats a quest giver",
              [](PromptFacts& f) { f.door = true; f.quest_npc = true; f.npc_name = "Mara"; },
              PromptRow::Door, "[E] Open Door"},
             {"an open door", [](PromptFacts& f) { f.door = true; f.door_open = true; }, PromptRow::Door,
              "[E] Close Door"},
             {"a downed crewmate outranks everything",
              [](PromptFacts& f) { f.downed_ally = true; f.door = true; f.familiar = true; f.seated = true; f.loose_item = true; f.loose_kind = 4; },
              PromptRow::DownedAlly, "[E] Reassemble Skeleton"},
             {"a human ally", [](PromptFacts& f) { f.downed_ally = true; f.ally_lineage = 1; }, PromptRow::DownedAlly,
              "[E] Revive Ally"},
             {"an unknown lineage reads the skeleton's", [](PromptFacts& f) { f.downed_ally = true; f.ally_lineage = 9; },
              PromptRow::DownedAlly, "[E] Reassemble Skeleton"},
             {"a familiar without its own prompt", [](PromptFacts& f) { f.familiar = true; }, PromptRow::Familiar,
              "[E] Greet Crypt Familiar"},
             {"mounted: the steed row passes", [](PromptFacts& f) { f.mounted = true; f.mount_near = true; f.door = true; },
              PromptRow::Door, "[E] Open Door"},
             {"the helm, anchored", [](PromptFacts& f) { f.ship_or_vault = ShipOrVault::Ship; f.helmsman = true; f.ship_anchored = true; },
              PromptRow::ShipHelmsman,
              "HELM [ANCHORED] - [X] Weigh Anchor   |   [W/S] Sail / Reverse Oars   |   [E] Leave"},
             {"a ship, not the helmsman, below a quest giver",
              [](PromptFacts& f) { f.ship_or_vault = ShipOrVault::Ship; f.quest_npc = true; f.npc_name = "Mara"; },
              PromptRow::QuestNpc, "[E] Speak with Mara"},
             {"a quest on offer with Interact rebound",
              [](PromptFacts& f) { f.quest_npc = true; f.quest_mark = kQuestMarkAvailable; f.npc_name = "Mara"; f.interact_bracketed = "[F]"; },
              PromptRow::QuestNpc, "[F] Speak with Mara (Quest Available)"},
             {"a quest to turn in", [](PromptFacts& f) { f.quest_npc = true; f.quest_mark = kQuestMarkTurnIn; f.npc_name = "Mara"; },
              PromptRow::QuestNpc, "[E] Turn In Quest with Mara"},
             {"a corpse, auto-loot on", [](PromptFacts& f) { f.loot_corpse = true; f.auto_loot = true; },
              PromptRow::LootCorpse, "[E] Auto-Loot Corpse  |  [Shift+E] Inspect"},
             {"a corpse, auto-loot off", [](PromptFacts& f) { f.loot_corpse = true; f.interact_bracketed = "[G]"; f.interact_short = "G"; },
              PromptRow::LootCorpse, "[G] Loot Corpse  |  [Shift+G] Auto-Loot"},
             {"the basecamp needs a snapshot", [](PromptFacts& f) { f.has_snapshot = false; f.basecamp = true; f.cocoon = true; },
              PromptRow::None, ""},
             {"the take-helm row", [](PromptFacts& f) { f.ship_or_vault = ShipOrVault::Ship; }, PromptRow::TakeHelm,
              "[E] Take Ship Helm"},
             {"turn-in pays 12, 18 and 25 a unit",
              [](PromptFacts& f) { f.turnin = true; f.timber = 3; f.cut_stone = 1; f.iron = 2; },
              PromptRow::TurnIn, "[E] Turn In Materials at Quartermaster (+104 Gold)"},
             {"turn-in at a named station", [](PromptFacts& f) { f.turnin = true; f.turnin_label = "Dock Scales"; f.iron = 1; },
              PromptRow::TurnIn, "[E] Turn In Materials at Dock Scales (+25 Gold)"},
             {"a bindable vault of another bind",
              [](PromptFacts& f) { f.ship_or_vault = ShipOrVault::VaultChest; f.vault_bindable = true; f.vault_bind_differs = true; },
              PromptRow::Vault, "[E] Open Vault & Bind [H] Exit (Chest)"},
             {"a bindable vault of the same bind",
              [](PromptFacts& f) { f.ship_or_vault = ShipOrVault::VaultChest; f.vault_bindable = true; f.vault_label = "Crypt"; },
              PromptRow::Vault, "[E] Open Unified Vault (Crypt)"},
             {"a rack by its preset modulo 5", [](PromptFacts& f) { f.loadout_rack = true; f.rack_preset = 7; },
              PromptRow::LoadoutRack, "[E] Equip Executioner Stand"},
             {"commanding at the war table", [](PromptFacts& f) { f.movement_phase = kPromptPhaseCommanding; f.seated = true; },
              PromptRow::CommandingTable, "[E] Step Back from War-Room Command Table"},
             {"a fence merchant", [](PromptFacts& f) { f.merchant = true; f.merchant_fence = true; }, PromptRow::Merchant,
              "[E] Black-Market Fence & Testing Armory"},
             {"the mausoleum barred to an outlaw", [](PromptFacts& f) { f.mausoleum = true; f.outlaw = true; f.elevator_up = true; },
              PromptRow::Mausoleum, "Mausoleum Crypt Lift Barred (Outlaw Brand)"},
             {"the elevator's top needs a snapshot", [](PromptFacts& f) { f.has_snapshot = false; f.mausoleum = true; f.elevator_up = true; },
              PromptRow::Mausoleum, "[E] Ride Mausoleum Elevator Down"},
             {"the sluice locked during a match", [](PromptFacts& f) { f.sluice = true; f.match_active = true; f.sluice_closed = true; },
              PromptRow::Sluice, "River Sluice Locked (Naumachia Match Active)"},
             {"the wave lever modulo 3", [](PromptFacts& f) { f.wave_lever = true; f.wave_state = 4; }, PromptRow::WaveLever,
              "[E] Wave Surge Lever: Rolling Swell (Switch to Storm Surge)"},
             {"enlisted blue", [](PromptFacts& f) { f.blue_standard = true; f.naumachia_side = 2; }, PromptRow::BlueStandard,
              "[E] Enlisted: Blue South Brig Crew"},
             {"a dropped shot while carrying none", [](PromptFacts& f) { f.dropped_shot = true; f.dropped_shot_kind = 2; },
              PromptRow::DroppedShot, "[E] Pick Up Dropped Chain-Shot"},
             {"seated beside a graftable limb", [](PromptFacts& f) { f.seated = true; f.graftable_limb = true; f.tavern_seat = true; },
              PromptRow::Seated, "[Space] / [E] Stand Up"},
             {"seated beside a loose sword", [](PromptFacts& f) { f.seated = true; f.loose_item = true; f.loose_kind = 4; },
              PromptRow::Seated, "[Space] / [E] Stand Up"},
             {"the hook held", [](PromptFacts& f) { f.hook_held = true; f.door = true; }, PromptRow::HookHeld,
              "[Hold LMB] Spin Hook   |   [Release] Lob   |   [RMB] Haul   |   [G] Stow"},
             {"building work without materials", [](PromptFacts& f) { f.structure_work = StructureWork::Repair; },
              PromptRow::None, ""},
             {"repair with materials", [](PromptFacts& f) { f.structure_work = StructureWork::Repair; f.timber = 1; },
              PromptRow::StructureWork, "[E] Repair Damaged Structure (Uses Carried Material)"},
             {"a timber grove", [](PromptFacts& f) { f.resource_node = true; f.node_kind = kNodeTimberGrove; },
              PromptRow::ResourceNode, "[E] Chop Timber Grove (or Strike with Axe)"},
             {"an unnamed node kind", [](PromptFacts& f) { f.resource_node = true; f.node_kind = 3; },
              PromptRow::ResourceNode, "[E] Harvest Resource"},
             {"a loose item with a full bag", [](PromptFacts& f) { f.loose_item = true; f.loose_kind = 5; f.loose_capacity = false; },
              PromptRow::LooseItem, "Slots Full - Zweihander"},
             {"a loose item needs a snapshot", [](PromptFacts& f) { f.has_snapshot = false; f.loose_item = true; f.loose_kind = 5; },
              PromptRow::None, ""},
             {"a carried shot when nothing else holds", [](PromptFacts& f) { f.carried_shot = 3; },
              PromptRow::CarriedShot, "Carrying Pitch Fire-Pot   |   [X] Drop"},
             {"a carried shot below a door", [](PromptFacts& f) { f.carried_shot = 3; f.door = true; }, PromptRow::Door,
              "[E] Open Door"},
             {"downed: no prompt at all", [](PromptFacts& f) { f.movement_phase = kPromptPhaseDowned; f.door = true; },
              PromptRow::None, ""},
             {"reassembling: no prompt", [](PromptFacts& f) { f.movement_phase = kPromptPhaseReassembling; f.door = true; },
              PromptRow::None, ""},
             {"shattered: no prompt", [](PromptFacts& f) { f.movement_phase = kPromptPhaseShattered; f.carried_shot = 1; },
              PromptRow::None, ""},
             {"the account panel open", [](PromptFacts& f) { f.altar_panel_open = true; f.door = true; }, PromptRow::None, ""},
         }) {
        SCOPED_TRACE(c.name);
        // Fresh facts for each case, or the door of one would outrank the quest giver of the next.
        PromptFacts f = standing_facts();
        c.set(f);
        // A fact that holds is not enough for a row. The downed, reassembling and shattered phases
        // and the open account panel silence every prompt, even beside a door. Repair work needs
        // carried material, and a mounted player skips the steed row so that the door below it can
        // show. A missing snapshot hides the basecamp and the loose item, but the mausoleum row
        // stays and reads as if the lift were down.
        const InteractionPrompt p = choose_interaction_prompt(f);
        EXPECT_EQ(p.row, c.row);
        // A case that expects PromptRow::None expects an empty text as well, so the row and the
        // text must be cleared together.
        EXPECT_EQ(p.text, c.text);
    }
}

// One set of facts is reset before each block, and the flags are worked out from the facts and the
// chosen prompt together. Both are needed: the row tells whether the interact key has something to
// do, while the held hook and the movement phase are read from the facts.
TEST(InteractionPrompt, ColoursAnchorsAndPublishedFlags) {
    PromptFacts f = standing_facts();
    f.door = true;
    InteractionPrompt p = choose_interaction_prompt(f);
    // The door row brings its own border and text colour, unlike the account altar in the next
    // block.
    EXPECT_EQ(p.border, IM_COL32(225, 45, 57, 245));
    EXPECT_EQ(p.text_colour, IM_COL32(242, 242, 245, 255));
    // A door has no world anchor, so its prompt is drawn as the bottom banner alone.
    EXPECT_FALSE(p.anchored);
    PromptFlags flags = prompt_flags(f, p);
    EXPECT_TRUE(flags.interact_prompt_visible);
    // A door answers the interact key but offers nothing to pick up, so one flag is set and the
    // other is not.
    EXPECT_FALSE(flags.pickup_prompt_visible);

    f = standing_facts();
    f.account_altar = true;  // a row without colours keeps the defaults
    p = choose_interaction_prompt(f);
    EXPECT_EQ(p.border, kPromptBorderDefault);
    EXPECT_EQ(p.text_colour, kPromptTextDefault);

    f = standing_facts();
    f.loose_item = true;
    f.loose_kind = 30;
    f.loose_pos = {1.0f, 2.0f, 3.0f};
    p = choose_interaction_prompt(f);
    EXPECT_EQ(p.text, "[E] Pick Up Balearic Bone-Sling");
    EXPECT_TRUE(p.anchored);
    // The anchor is lifted 0.44 m above the item: 2.0 + 0.44 = 2.44.
    EXPECT_FLOAT_EQ(p.anchor.y, 2.44f);
    EXPECT_EQ(p.icon_tile, 15);
    flags = prompt_flags(f, p);
    EXPECT_TRUE(flags.interact_prompt_visible);
    // A loose item sets both flags, since the same prompt stands for interacting and for picking
    // up.
    EXPECT_TRUE(flags.pickup_prompt_visible);

    f = standing_facts();
    f.familiar = true;
    f.familiar_anchor = {0.0f, 1.0f, 0.0f};
    p = choose_interaction_prompt(f);
    EXPECT_TRUE(p.anchored);
    // The familiar's lift differs from the loose item's: 1.0 + 0.56 = 1.56.
    EXPECT_FLOAT_EQ(p.anchor.y, 1.56f);

    f = standing_facts();
    f.carried_shot = 1;  // the carried-shot line is no prompt of the interact key
    flags = prompt_flags(f, choose_interaction_prompt(f));
    // The line is still chosen and shown, so a prompt with text does not by itself mean that the
    // interact flag is set.
    EXPECT_FALSE(flags.interact_prompt_visible);

    f = standing_facts();
    f.hook_held = true;
    f.movement_phase = kPromptPhaseDowned;  // the closed gate clears both
    flags = prompt_flags(f, choose_interaction_prompt(f));
    EXPECT_FALSE(flags.interact_prompt_visible);
    EXPECT_FALSE(flags.pickup_prompt_visible);
    // The facts are otherwise unchanged, so the phase alone made the difference: the hook sets the
    // pick-up flag as soon as the gate is open again.
    f.movement_phase = 0;
    flags = prompt_flags(f, choose_interaction_prompt(f));
    EXPECT_TRUE(flags.pickup_prompt_visible) << "the hook held";
}

// Names and tiles have separate fallbacks, so the table checks them side by side. Kinds 1 and 40
// have neither and read "Spoil" with tile 21; kind 31 also reads "Spoil" but has a tile of its
// own, 71. Kind 0 has a name and yet shares tile 21.
TEST(InteractionPrompt, LooseItemNamesIconsAndSearch) {
    struct Case {
        uint8_t kind;
        const char* name;
        int tile;
    };
    for (const Case& c : std::initializer_list<Case>{
             {0, "Loose-Bone Club", 21}, {1, "Spoil", 21},       {3, "Shield", 24},
             {5, "Zweihander", 1},       {13, "Elemental Great-Staff", 6}, {27, "Reagent Pouch", 69},
             {30, "Balearic Bone-Sling", 15}, {31, "Spoil", 71}, {39, "Jousting Lance", 23},
             {40, "Spoil", 21},
         }) {
        EXPECT_STREQ(weapon_name_for_prop_kind_client(c.kind), c.name) << int(c.kind);
        EXPECT_EQ(loose_item_icon_tile(c.kind), c.tile) << int(c.kind);
    }
    // For a kind that can be picked up, the second argument must lie inside a band: 0.1 passes,
    // 0.05 is already too small and 0.16 too large. Kind 7 is refused even at 0.1.
    EXPECT_TRUE(prop_kind_can_be_picked_up(27, 0.1f));
    EXPECT_FALSE(prop_kind_can_be_picked_up(27, 0.05f));
    EXPECT_FALSE(prop_kind_can_be_picked_up(27, 0.16f));
    EXPECT_FALSE(prop_kind_can_be_picked_up(7, 0.1f));

    // Four props test one rule each. The search returns an index into this list, so removing or
    // reordering entries changes the expected number.
    std::vector<LoosePropNet> props(4);
    props[0].kind = 4;
    props[0].pos = {2.55f, 0.0f, 0.0f};  // exactly at the reach: not offered
    props[1].kind = 7;
    props[1].pos = {0.5f, 0.0f, 0.0f};   // cannot be picked up
    props[2].kind = 5;
    props[2].pos = {0.0f, 0.0f, 1.5f};
    props[3].kind = 6;
    props[3].pos = {1.5f, 0.0f, 0.0f};   // as near as the one before
    // Prop 1 is nearest at 0.5 m but is no candidate. Props 2 and 3 tie at 1.5 m, and the earlier
    // one stays because an equal distance does not replace it.
    EXPECT_EQ(nearest_loose_item(props, {}, nullptr), 2);
    // What is left is the prop exactly 2.55 m away; the limit is exclusive, so the answer is -1,
    // no item.
    props.resize(1);
    EXPECT_EQ(nearest_loose_item(props, {}, nullptr), -1);

    std::vector<LoosePropNet> shots(2);
    shots[0].kind = kPropCannonShot;
    shots[0].pos = {3.0f, 0.0f, 0.0f};
    shots[1].kind = kPropCannonShot;
    shots[1].pos = {1.0f, 0.0f, 0.0f};
    // The two low bits above bit 0 are read as a number: 0x06 gives (6 >> 1) & 3 = 3 and 0x04
    // gives (4 >> 1) & 3 = 2. With bit 2 set the result is thus 2 or 3, and with it clear the shot
    // counts as iron.
    shots[1].flags = 0x06;  // the kind in bits 1-2 while bit 2 is set
    uint8_t kind = 0;
    // From here on only shots[1] changes and the reported kind follows it, so the shot 1 m away is
    // the one read, not the one listed first at 3 m.
    ASSERT_TRUE(dropped_shot_near(shots, {}, kind));
    EXPECT_EQ(kind, 3);
    shots[1].flags = 0x04;
    ASSERT_TRUE(dropped_shot_near(shots, {}, kind));
    EXPECT_EQ(kind, 2);
    shots[1].flags = 0;
    ASSERT_TRUE(dropped_shot_near(shots, {}, kind));
    EXPECT_EQ(kind, kShotIron);
}

// The list order matters, because the search takes the first node that is ready, inside the height
// band and within reach. Each node before the expected one fails exactly one of these tests.
TEST(InteractionPrompt, ReadyResourceNodes) {
    std::vector<ResourceNodeNet> nodes(4);
    nodes[0] = {1, kNodeIronVein, {1.0f, 0.0f, 0.0f}, 5.0f};          // still regrowing
    nodes[1] = {2, kNodeStoneOutcrop, {0.0f, 2.4f, 1.0f}, 0.0f};      // 2.4 m up: out of the band
    // Across means over x and z: the square root of 2.0 * 2.0 + 2.2 * 2.2 is 2.97. The 1 m of
    // height is judged by the band. A remaining time of 0.01 already counts as ready.
    nodes[2] = {3, kNodeTimberGrove, {2.0f, 1.0f, 2.2f}, 0.01f};      // 2.97 m across, ready
    nodes[3] = {4, kNodeIronVein, {0.5f, 0.0f, 0.0f}, 0.0f};          // nearer, but later
    uint8_t kind = 0;
    ASSERT_TRUE(ready_resource_node_near(nodes, {}, kind));
    EXPECT_EQ(kind, kNodeTimberGrove) << "the first that qualifies, not the nearest";
    nodes[2].pos.x = 2.2f;  // 3.12 m across
    // With node 2 out of reach the search goes on to node 3, which was ready all along.
    ASSERT_TRUE(ready_resource_node_near(nodes, {}, kind));
    EXPECT_EQ(kind, kNodeIronVein);
    // This drops the last node that qualifies. The three left are regrowing, too high and too far,
    // so the search reports none.
    nodes.resize(3);
    EXPECT_FALSE(ready_resource_node_near(nodes, {}, kind));
}

TEST(InteractionPrompt, StructureWorkFromTheIslandBuildings) {
    // Builds a building on the x axis with fixed extents, so a row varies just its kind, distance,
    // stage and hit points. In the rows below, 1000 hit points is whole and stage 40 is
    // unfinished.
    auto building = [](uint8_t kind, float x, uint8_t stage, uint16_t hp) {
        IslandBuildingNet b;
        b.kind = kind;
        b.position = {x, 0.0f, 0.0f};
        // Reach is the largest half extent plus 2.85 m, so a centre 5.8 m away is in reach and one
        // 5.9 m away is not.
        b.half_extents = {2.0f, 1.5f, 3.0f};  // reach 3 + 2.85 = 5.85 m
        b.destructible_byte = stage;
        b.hit_points = hp;
        return b;
    };
    const uint8_t done = kStructureStageFinished;
    struct Row {
        const char* name;
        std::vector<IslandBuildingNet> list;
        Vec3 pos;
        StructureWork want;
    };
    // Apart from the flag this is the same site that gives Construct in the first row, and it
    // stands at the player's feet, so the flag alone must rule it out.
    IslandBuildingNet flagged = building(5, 0.0f, 40, 1000);
    flagged.status_flags = kStructureSkipFlag;
    // Whole buildings, the skipped kind and flagged ones are passed over and the search goes on;
    // the first building with work to do ends it. In the straight-line row the site is 4.2 m
    // across and 4.1 m below, 5.87 m in all, just beyond 5.85, though either part alone would be
    // in reach.
    const Row rows[] = {
        {"a site in reach", {building(5, 5.8f, 40, 1000)}, {}, StructureWork::Construct},
        {"a site just out of reach", {building(5, 5.9f, 40, 1000)}, {}, StructureWork::None},
        {"reach is straight-line: up and across", {building(5, 4.2f, 40, 1000)}, {0.0f, 4.1f, 0.0f},
         StructureWork::None},
        {"finished and battered", {building(5, 1.0f, done, 999)}, {}, StructureWork::Repair},
        {"finished and whole is passed over", {building(5, 1.0f, done, 1000), building(6, 2.0f, done, 400)}, {},
         StructureWork::Repair},
        {"the first in reach decides", {building(5, 1.0f, 40, 1000), building(6, 2.0f, done, 400)}, {},
         StructureWork::Construct},
        {"kind 2 is passed over", {building(kStructureSkippedKind, 1.0f, 40, 1000)}, {}, StructureWork::None},
        {"flag bit 0 is passed over", {flagged}, {}, StructureWork::None},
    };
    for (const Row& r : rows) EXPECT_EQ(structure_work_prompt(r.list, r.pos), r.want) << r.name;
}

// The prompt depends on the nearest station, the cannon's load and fuse, and the shot in hand. The
// same brig is used throughout, so the shell and the fuse set on cannon 1 stay set for the later
// checks.
TEST(InteractionPrompt, BrigCannonsAndShotRack) {
    ShipState brig;
    brig.hull_class = kHullBroadsideBrig;
    // Cannon 1 stands at (-2.18, 0, 0); 1.5 m aft of it is still within its 1.55 m.
    shipf::ordnance(brig)[1] = 1;
    // Cannon 1 is loaded and its fuse is not lit, so it offers the fuse even to empty hands.
    EXPECT_EQ(deck_cannon_prompt(brig, {-2.18f, 0.0f, -1.5f}, kShotNone).text,
              "[E] Light Deck Cannon Fuse (or Strike Touchhole w/ Fire)");
    EXPECT_EQ(deck_cannon_prompt(brig, {-2.18f, 0.0f, -1.6f}, kShotNone).text, "") << "past 1.55 m";
    // A burning fuse comes before the loaded state: the cannon still holds its shot, but the text
    // turns into a warning without a key.
    shipf::fuse(brig)[1] = 9;
    EXPECT_EQ(deck_cannon_prompt(brig, {-2.18f, 0.0f, -1.5f}, kShotNone).text, "Deck Cannon Fuse Burning! Clear Muzzle!");
    // This spot belongs to another cannon, one that was never loaded. What it says depends on the
    // hands: shot kind 2 can be loaded, while empty hands are sent to the rack.
    EXPECT_EQ(deck_cannon_prompt(brig, {2.18f, 0.0f, 4.0f}, 2).text, "[E] Load Chain-Shot into Deck Cannon");
    const DeckCannonPrompt empty = deck_cannon_prompt(brig, {2.18f, 0.0f, 4.0f}, kShotNone);
    EXPECT_EQ(empty.text, "Deck Cannon Empty - Grab Shot from Midships Rack");
    EXPECT_EQ(empty.border, IM_COL32(246, 152, 54, 245));
    // The rack at the origin, strictly nearer than any cannon.
    const DeckCannonPrompt rack = deck_cannon_prompt(brig, {-0.9f, 0.0f, 0.0f}, 1);
    // At x = -0.9 the rack is 0.9 m away and cannon 1 is 2.18 - 0.9 = 1.28 m away. Both are in
    // reach, so distance decides, and the burning fuse does not draw the prompt to the cannon.
    EXPECT_EQ(rack.text, "[E] / [R] Cycle Shot Type (Carrying: Iron Cannonball)");
    EXPECT_EQ(rack.border, IM_COL32(232, 186, 72, 245));
    // With empty hands the same rack offers a shot instead of cycling the one carried.
    EXPECT_EQ(deck_cannon_prompt(brig, {0.5f, 0.0f, 0.0f}, kShotNone).text, "[E] Grab Heavy Shot from Shot Garland Rack");
    EXPECT_EQ(deck_cannon_prompt(brig, {0.0f, 0.0f, 8.0f}, kShotNone).text, "") << "nothing in reach";
    brig.hull_class = 2;
    // The position is the one that just offered the rack, so the hull class alone silences it.
    EXPECT_EQ(deck_cannon_prompt(brig, {0.5f, 0.0f, 0.0f}, kShotNone).text, "") << "only a brig has them";
}

TEST(InteractionPromptDraw, BottomBannerAndAnchoredTag) {
    HudHarness h;
    const float W = h.width(), H = h.height();
    PromptFacts f = standing_facts();
    f.hook_held = true;
    const InteractionPrompt p = choose_interaction_prompt(f);
    // The glyph rewrite keeps "[Hold LMB]" one token: it shows once, with the bound button.
    input::Keymap keys;
    // The rewritten text is passed to the drawing beside the prompt, and the banner is measured
    // from it. The width check must therefore use shown, not p.text, as the two can differ in
    // length.
    const std::string shown = input::apply_dynamic_hud_glyphs(p.text, keys);
    h.new_frame();
    draw_interaction_prompt(hud_frame(h), p, shown, nullptr, {});
    const test::DrawRecord r = h.background();
    const test::DrawnText* t = r.text_containing("Spin Hook");
    ASSERT_NE(t, nullptr) << r.all_texts();
    size_t holds = 0;
    // Each search starts one character past the last hit. A second hit would mean that the rewrite
    // had put the bound button into the line twice.
    for (size_t at = t->text.find("[Hold LMB]"); at != std::string::npos; at = t->text.find("[Hold LMB]", at + 1)) ++holds;
    EXPECT_EQ(holds, 1u) << t->text;
    const test::DrawnShape* fill = r.shape({12, 15, 20, 228});
    ASSERT_NE(fill, nullptr);
    EXPECT_FLOAT_EQ(fill->min.y, H - 142);
    // The banner hangs from the bottom edge: its top is 142 px above it and it is 28 px high, so
    // 114 px stay free below.
    EXPECT_FLOAT_EQ(fill->max.y, H - 142 + 28);
    const float text_w = ImGui::CalcTextSize(shown.c_str()).x;
    // The 26 px are padding for both sides together; the next check shows that the box is centred,
    // which leaves 13 px on each side.
    EXPECT_NEAR(fill->max.x - fill->min.x, text_w + 26, 1.0f);
    EXPECT_NEAR((fill->min.x + fill->max.x) / 2, W / 2, 0.5f);
    EXPECT_NE(r.shape({225, 45, 57, 245}), nullptr) << "the row's border";
    EXPECT_EQ(r.shape({10, 10, 14, 242}), nullptr) << "no tag for an unanchored row";

    // An anchored row: the tag sits above the anchor, kept 8 px inside the left edge.
    f = standing_facts();
    // This row has a world anchor. The caller projects it, so the test passes a screen point
    // directly and needs no camera.
    f.sea_registrar = true;
    const InteractionPrompt q = choose_interaction_prompt(f);
    h.new_frame();
    // x = 4 lies inside the 8 px margin, so the tag's left edge is held at 8. Its top is 30 px
    // above the point and it is 24 px high, so it ends at 294, 6 px above the anchor.
    const ImVec2 at(4.0f, 300.0f);
    draw_interaction_prompt(hud_frame(h), q, q.text, &at, {});
    const test::DrawRecord r2 = h.background();
    const test::DrawnShape* tag = r2.shape({10, 10, 14, 242});
    ASSERT_NE(tag, nullptr);
    EXPECT_FLOAT_EQ(tag->min.x, 8.0f);
    EXPECT_FLOAT_EQ(tag->min.y, 270.0f);
    EXPECT_FLOAT_EQ(tag->max.y - tag->min.y, 24.0f);
    EXPECT_NE(r2.shape({12, 15, 20, 228}), nullptr) << "the banner as well";
    // Behind the camera (no screen point): only the banner.
    h.new_frame();
    // The prompt is the same anchored one, so it is the null point, not the row, that leaves out
    // the tag.
    draw_interaction_prompt(hud_frame(h), q, q.text, nullptr, {});
    EXPECT_EQ(h.background().shape({10, 10, 14, 242}), nullptr);
}

}  // namespace
}  // namespace tw::hud
