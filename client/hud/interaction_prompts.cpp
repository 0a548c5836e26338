/*
 * Picks the one prompt that the player's surroundings call for and draws it on the HUD. The choice
 * is a fixed ladder: a gate on the movement phase and the altar panel, then three groups of rows
 * tried in order, then a loose item, and last the reminder of a carried shot. It works only from
 * the PromptFacts handed in, while separate search helpers turn prop, building, node and ship data
 * into answers of the kind those facts hold. The chosen prompt then feeds both the visibility
 * flags and the drawing, which take it as it is and don't choose again. Nothing is kept between
 * calls, since the file's own data is all constant.
 */
#include "client/hud/interaction_prompts.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "shared/protocol/lineage_traits.h"
#include "shared/protocol/ship_fields.h"

namespace tw::hud {

namespace {

// The number in each name is the alpha; the four reds share the same red, green and blue.
constexpr ImU32 kRed245 = IM_COL32(225, 45, 57, 245), kRed248 = IM_COL32(225, 45, 57, 248),
                kRed250 = IM_COL32(225, 45, 57, 250), kRed240 = IM_COL32(225, 45, 57, 240);
constexpr ImU32 kGreen245 = IM_COL32(84, 235, 160, 245);
constexpr ImU32 kWhiteText = IM_COL32(246, 246, 250, 255), kPaleText = IM_COL32(242, 242, 245, 255),
                kMintText = IM_COL32(206, 255, 234, 255), kGoldText = IM_COL32(255, 242, 196, 255);
constexpr ImU32 kShotBorder = IM_COL32(232, 186, 72, 245), kCannonBorder = IM_COL32(246, 152, 54, 245);

// Indexed by rack_preset % 5, so the order is that of the presets and the modulus must change
// along with the number of entries.
constexpr const char* kRackNames[] = {"[E] Equip Skirmisher Stand", "[E] Equip Vanguard Stand",
                                      "[E] Equip Executioner Stand", "[E] Equip Battlemage Stand",
                                      "[E] Equip Bone-Mender Stand"};
// Indexed by wave_state % 3. Each text names the present state and the one the lever leads to, so
// the order of the entries is also the order of the cycle.
constexpr const char* kWavePrompts[] = {"[E] Wave Surge Lever: Calm (Switch to Rolling Swell)",
                                        "[E] Wave Surge Lever: Rolling Swell (Switch to Storm Surge)",
                                        "[E] Wave Surge Lever: Storm Surge (Switch to Calm)"};
// Indexed by shot kind through cannon_shot_name, which holds the index to 0-3; entry 0 doubles as
// the name for an unknown kind.
constexpr const char* kShotNames[] = {"None", "Iron Cannonball", "Chain-Shot", "Pitch Fire-Pot"};

constexpr const char* kSealText = "[LMB] Shatter Weak Seal   |   [RMB] Brace   |   [E] Dismount";
constexpr const char* kSwingText = "[W/S] Pump Swing   |   [Space] Release onto Deck";
constexpr const char* kHookText = "[Hold LMB] Spin Hook   |   [Release] Lob   |   [RMB] Haul   |   [G] Stow";
constexpr const char* kHelmAnchoredText =
    "HELM [ANCHORED] - [X] Weigh Anchor   |   [W/S] Sail / Reverse Oars   |   [E] Leave";
constexpr const char* kHelmText = "HELM - [W/S] Sail / Reverse Oars   |   [A/D] Rudder   |   [X] Anchor   |   [E] Leave";

// Gold a turn-in pays per carried unit.
constexpr int kGoldPerTimber = 12, kGoldPerStone = 18, kGoldPerIron = 25;

// The deck of a broadside brig: six cannons numbered 0-5 and the shot rack at the origin.
constexpr Vec3 kBrigCannons[] = {{-2.18f, 0, -4.2f}, {-2.18f, 0, 0}, {-2.18f, 0, 4.2f},
                                 {2.18f, 0, -4.2f},  {2.18f, 0, 0},  {2.18f, 0, 4.2f}};
constexpr float kCannonReachSq = 2.4025f;  // 1.55 m
constexpr float kRackReachSq = 2.7225f;    // 1.65 m
// 2.55 m squared as the distance of a point 2.55 m away squares, so that it lies on the edge.
constexpr float kLooseReachSq = kLooseItemReach_m * kLooseItemReach_m;

constexpr uint8_t kShotFlagKnown = 0x04;     // a dropped shot's flags carry its kind
// Both bounds are exclusive: a reagent pouch can be picked up only with a fill strictly between
// them.
constexpr float kReagentFillLow = 0.05f, kReagentFillHigh = 0.16f;

// Squared distance in all three axes, so height counts too. Compare it only with squared reaches.
float dist_sq3(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Sets the prompt from one row; colours left at 0 keep the defaults.
void set(InteractionPrompt& p, PromptRow row, std::string text, ImU32 border = 0, ImU32 text_colour = 0) {
    // Row and text are replaced on every call, while a colour of 0 leaves the prompt's own in
    // place. Fully transparent black packs to 0 and so can't be asked for here.
    p.row = row;
    p.text = std::move(text);
    if (border != 0) p.border = border;
    if (text_colour != 0) p.text_colour = text_colour;
}

// Gives the prompt a world position. The drawing code receives the matching screen point
// separately and draws the floating box only when it has both.
void anchor(InteractionPrompt& p, const Vec3& at) {
    p.anchored = true;
    p.anchor = at;
}

// Rows 1-17.
bool rows_near(const PromptFacts& f, InteractionPrompt& p) {
    // The bound interact key in brackets. Only the quest and corpse rows use it; the other rows
    // spell their keys out in the text.
    const std::string& e = f.interact_bracketed;
    // The first fact that holds wins, so moving a branch changes which prompt shows when several
    // things are in reach. The ship is tested twice for that reason: a helmsman's controls outrank
    // quest givers and corpses, but the offer to take the helm comes after them.
    if (f.downed_ally) {
        set(p, PromptRow::DownedAlly, lineage_traits(f.ally_lineage).downed_prompt, kRed250, kWhiteText);
    } else if (f.familiar) {
        set(p, PromptRow::Familiar, f.familiar_prompt.empty() ? "[E] Greet Crypt Familiar" : f.familiar_prompt,
            IM_COL32(225, 45, 57, 248), kWhiteText);
        // Lifts the box 0.56 m above the familiar's anchor point.
        anchor(p, f.familiar_anchor + Vec3{0.0f, 0.56f, 0.0f});
    } else if (f.battering_seal) {
        set(p, PromptRow::BatteringSeal, kSealText, kRed240);
    } else if (f.swing) {
        set(p, PromptRow::Swing, kSwingText, kRed240);
    } else if (f.hook_held) {
        set(p, PromptRow::HookHeld, kHookText, kRed245);
    } else if (!f.mounted && f.mount_near) {
        set(p, PromptRow::Mount, "[E] Mount Skeletal Steed", kRed250, kPaleText);
    } else if (f.door) {
        set(p, PromptRow::Door, f.door_open ? "[E] Close Door" : "[E] Open Door", kRed245, kPaleText);
    } else if (f.ship_or_vault == ShipOrVault::Ship && f.helmsman) {
        set(p, PromptRow::ShipHelmsman, f.ship_anchored ? kHelmAnchoredText : kHelmText);
    } else if (f.quest_npc) {
        // The mark changes the wording and colours only; a quest giver with any other mark still
        // takes the row with the plain greeting.
        if (f.quest_mark == kQuestMarkAvailable)
            set(p, PromptRow::QuestNpc, e + " Speak with " + f.npc_name + " (Quest Available)",
                IM_COL32(238, 186, 78, 245), IM_COL32(252, 238, 196, 255));
        else if (f.quest_mark == kQuestMarkTurnIn)
            set(p, PromptRow::QuestNpc, e + " Turn In Quest with " + f.npc_name, IM_COL32(252, 206, 68, 250),
                kGoldText);
        else
            set(p, PromptRow::QuestNpc, e + " Speak with " + f.npc_name, kGreen245, kMintText);
    } else if (f.loot_corpse) {
        // The auto-loot setting swaps the two actions: with it on, the plain key loots everything
        // and Shift inspects, with it off the plain key opens the corpse and Shift auto-loots.
        std::string text = f.auto_loot ? e + " Auto-Loot Corpse  |  [Shift+" + f.interact_short + "] Inspect"
                                       : e + " Loot Corpse  |  [Shift+" + f.interact_short + "] Auto-Loot";
        set(p, PromptRow::LootCorpse, std::move(text),
            f.corpse_flag_bit1 ? IM_COL32(84, 235, 160, 250) : IM_COL32(252, 206, 68, 250), kGoldText);
    } else if (f.has_snapshot && f.basecamp) {
        set(p, PromptRow::Basecamp, "[E] Light Expedition Basecamp (Safe Haven & Wipe Respawn)",
            IM_COL32(246, 168, 56, 248), IM_COL32(255, 236, 198, 255));
    } else if (f.has_snapshot && f.cocoon) {
        set(p, PromptRow::Cocoon, "[LMB] Slash Silk Cocoon (Free Scout Pelleas)", kGreen245, kMintText);
    } else if (f.ship_or_vault == ShipOrVault::Ship) {
        set(p, PromptRow::TakeHelm, "[E] Take Ship Helm", kGreen245, kMintText);
    } else if (f.turnin) {
        // The total shown for everything carried. For example 2 timber, 1 cut stone and 3 iron
        // give 2 x 12 + 1 x 18 + 3 x 25 = 117 gold. This only fills the text, and nothing is paid
        // here.
        const int gold = kGoldPerTimber * f.timber + kGoldPerStone * f.cut_stone + kGoldPerIron * f.iron;
        set(p, PromptRow::TurnIn,
            "[E] Turn In Materials at " + (f.turnin_label.empty() ? std::string("Quartermaster") : f.turnin_label) +
                " (+" + std::to_string(gold) + " Gold)",
            IM_COL32(246, 198, 72, 248), kGoldText);
    } else if (f.ship_or_vault == ShipOrVault::VaultChest) {
        // An empty label reads as "Chest". The bind wording needs both a bindable vault and a bind
        // that differs from the present one; otherwise the text offers only to open it.
        const std::string label = f.vault_label.empty() ? std::string("Chest") : f.vault_label;
        set(p, PromptRow::Vault,
            f.vault_bindable && f.vault_bind_differs ? "[E] Open Vault & Bind [H] Exit (" + label + ")"
                                                     : "[E] Open Unified Vault (" + label + ")",
            kGreen245, kMintText);
    } else if (f.smugglers_lift) {
        set(p, PromptRow::SmugglersLift, "[E] Ride Smugglers' Lift (Pirate's Cove <-> Mid-Hill Plaza)",
            IM_COL32(238, 186, 78, 240));
    } else if (f.ship_or_vault == ShipOrVault::ArmorStand || f.armor_stand) {
        set(p, PromptRow::ArmorStand, "[E] Inspect Armory Stand (Live 6-Slot Gear & 5 Saved Builds)",
            IM_COL32(84, 235, 160, 240));
    } else {
        // No row matched and the prompt is untouched, so the next group can be tried on the same
        // object.
        return false;
    }
    return true;
}

// Rows 18-35.
bool rows_stations(const PromptFacts& f, InteractionPrompt& p) {
    // Reached only when no row of the first group held. Some rows here also report a refusal, such
    // as a barred lift or a locked sluice, and such a row still hides every row below it.
    if (f.account_altar) {
        set(p, PromptRow::AccountAltar, "[E] Account & Pairing");
    } else if (f.loadout_rack) {
        set(p, PromptRow::LoadoutRack, kRackNames[f.rack_preset % 5]);
    } else if (f.sea_registrar) {
        set(p, PromptRow::SeaRegistrar, "[E] Consult Sea Registrar", kRed248, kWhiteText);
        // A fixed world position, as for the port stall below; the war-room table and the island
        // auction take theirs from the facts instead.
        anchor(p, {13.25f, 1.95f, 57.85f});
    } else if (f.movement_phase == kPromptPhaseCommanding) {
        set(p, PromptRow::CommandingTable, "[E] Step Back from War-Room Command Table", kRed248, kWhiteText);
    } else if (f.war_room_table) {
        set(p, PromptRow::WarRoomTable, "[E] Assume Tactical Command (0 Passive Block!)", kRed248, kWhiteText);
        anchor(p, f.war_room_pos);
    } else if (f.island_auction) {
        set(p, PromptRow::IslandAuction, "[E] Open Auction House", kRed248, kWhiteText);
        anchor(p, f.auction_pos);
    } else if (f.port_stall) {
        set(p, PromptRow::PortStall, "[E] Open Auction House", kRed248, kWhiteText);
        anchor(p, {-1.2f, 2.35f, 59.2f});
    } else if (f.merchant) {
        set(p, PromptRow::Merchant, f.merchant_fence ? "[E] Black-Market Fence & Testing Armory"
                                                     : "[E] Quartermaster 6-Slot Testing Armory");
    } else if (f.megadungeon_lift) {
        set(p, PromptRow::MegadungeonLift, "[E] Rusty Chain-Cage Lift (Select Megadungeon Stratum)");
    } else if (f.blood_lever) {
        set(p, PromptRow::BloodLever, "[E] Pull Blood-Unsealed Descent Lever (2x Spoils PvPvE)",
            IM_COL32(201, 64, 56, 240));
    } else if (f.mausoleum) {
        // The brand is checked before the direction, so an outlaw sees the barred text whichever
        // way the lift would go. Without a snapshot the direction reads as down.
        if (f.outlaw)
            set(p, PromptRow::Mausoleum, "Mausoleum Crypt Lift Barred (Outlaw Brand)", kRed245);
        else
            set(p, PromptRow::Mausoleum,
                f.has_snapshot && f.elevator_up ? "[E] Ride Mausoleum Elevator Up" : "[E] Ride Mausoleum Elevator Down",
                kRed245, kPaleText);
    } else if (f.crypt_return_lift) {
        set(p, PromptRow::CryptReturnLift, "[E] Activate Return Crypt Lift", kRed245, kPaleText);
    } else if (f.exit_to_graveyard) {
        set(p, PromptRow::ExitToGraveyard, "[E] Exit to Graveyard", kGreen245, kMintText);
    } else if (f.sluice) {
        set(p, PromptRow::Sluice,
            f.has_snapshot && f.match_active ? "River Sluice Locked (Naumachia Match Active)"
            : f.sluice_closed                ? "[E] Open River Sluice (Drain Colosseum)"
                                             : "[E] Close River Sluice (Flood Colosseum for Naumachia)",
            kRed245, kPaleText);
    } else if (f.wave_lever) {
        set(p, PromptRow::WaveLever, kWavePrompts[f.wave_state % 3], IM_COL32(58, 198, 232, 245),
            IM_COL32(226, 248, 255, 255));
    } else if (f.red_standard) {
        set(p, PromptRow::RedStandard,
            f.naumachia_side == 1 ? "[E] Enlisted: Red North Brig Crew" : "[E] Enlist Red North Brig Crew (Naumachia)",
            kRed248, IM_COL32(255, 224, 224, 255));
    } else if (f.blue_standard) {
        set(p, PromptRow::BlueStandard,
            f.naumachia_side == 2 ? "[E] Enlisted: Blue South Brig Crew"
                                  : "[E] Enlist Blue South Brig Crew (Naumachia)",
            IM_COL32(58, 152, 238, 248), IM_COL32(224, 242, 255, 255));
    } else if (f.match_bell) {
        set(p, PromptRow::MatchBell,
            f.has_snapshot && f.match_active ? "Naumachia Match In Progress - Sink Enemy Brig!"
                                             : "[E] Ring Imperial Match Bell (Start Red vs. Blue Naumachia)",
            IM_COL32(238, 186, 62, 248), IM_COL32(255, 242, 206, 255));
    } else {
        return false;
    }
    return true;
}

// Rows 36-49. A seated warrior's list ends at row 39.
bool rows_late(const PromptFacts& f, InteractionPrompt& p) {
    // The cannon text arrives ready-made, in the form deck_cannon_prompt builds, and an empty
    // string means there is no such row. It stands above the dropped shot, so someone at a cannon
    // or the rack is told about that first.
    if (!f.deck_cannon_text.empty()) {
        set(p, PromptRow::DeckCannon, f.deck_cannon_text, f.deck_cannon_border);
    } else if (f.carried_shot == kShotNone && f.has_snapshot && f.dropped_shot) {
        set(p, PromptRow::DroppedShot, std::string("[E] Pick Up Dropped ") + cannon_shot_name(f.dropped_shot_kind),
            kShotBorder);
    } else if (f.lance_rack) {
        set(p, PromptRow::LanceRack, "[E] Equip Jousting Lance", kRed245, kPaleText);
    } else if (f.seated) {
        set(p, PromptRow::Seated, "[Space] / [E] Stand Up", kRed245);
    } else if (f.tavern_seat) {
        set(p, PromptRow::TavernSeat, "[E] Sit at Tavern Chair", kRed245, kPaleText);
    } else if (f.tourney_banner) {
        set(p, PromptRow::TourneyBanner,
            f.tourney_law ? "[E] Tourney Law Banner: REGULATED DUEL LAW ACTIVE - Pull to Open Crossroads"
                          : "[E] Tourney Law Banner: Toggle Regulated Tourney Duel Law");
    } else if (f.tourney_rack) {
        set(p, PromptRow::TourneyRack, "[E] Old-Guard Tourney Rack (Cycle Regulated Longsword / Zweihander / Maul)");
    } else if (f.yardarm) {
        set(p, PromptRow::Yardarm, "Equip [4] Grappling Hook -> Hold [LMB] Whirl & Release at Galleon Yardarm");
    } else if (f.graftable_limb) {
        set(p, PromptRow::GraftLimb, "[E] Graft Severed Limb", kRed245);
    } else if (f.has_snapshot && f.loose_club) {
        set(p, PromptRow::LooseClub, "[E] Snatch Loose Bone Club (3 Fragile Hits)", kRed245);
    } else if (f.board_ship) {
        set(p, PromptRow::BoardShip, "[Space] Clamber Aboard Galley");
    } else if (f.mantle_ledge) {
        set(p, PromptRow::MantleLedge, "[Space] Mantle onto Dock", kRed245, kPaleText);
    } else if (f.has_snapshot && f.structure_work != StructureWork::None &&
               (f.timber != 0 || f.cut_stone != 0 || f.iron != 0)) {
        set(p, PromptRow::StructureWork,
            f.structure_work == StructureWork::Repair ? "[E] Repair Damaged Structure (Uses Carried Material)"
                                                      : "[E] Construct Foundation (Uses Carried Material)",
            IM_COL32(244, 196, 76, 245), IM_COL32(255, 242, 200, 255));
    } else if (f.has_snapshot && f.resource_node) {
        // A node kind outside the three known ones still gets a prompt, with the general harvest
        // wording.
        const char* text = f.node_kind == kNodeIronVein       ? "[E] Mine Iron Vein (or Strike with Maul / Axe)"
                           : f.node_kind == kNodeTimberGrove  ? "[E] Chop Timber Grove (or Strike with Axe)"
                           : f.node_kind == kNodeStoneOutcrop ? "[E] Quarry Cut Stone Outcrop (or Strike with Maul)"
                                                              : "[E] Harvest Resource";
        set(p, PromptRow::ResourceNode, text, IM_COL32(84, 235, 160, 235));
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Shared by the chooser and prompt_flags so that text and flags close together. The four phases
// and an open altar panel each suppress every prompt, the carried-shot reminder included.
bool prompt_gate_open(uint8_t phase, bool altar_panel_open) {
    return !altar_panel_open && phase != kPromptPhaseShattered && phase != kPromptPhaseRising &&
           phase != kPromptPhaseDowned && phase != kPromptPhaseReassembling;
}

// The mark sits in bits 2-4 of the marker byte. For example 0x0D (binary 1101) shifted right by
// two is 3, and the mask then removes whatever lies above those three bits.
uint8_t quest_mark_of(uint8_t marker_byte) { return static_cast<uint8_t>((marker_byte >> 2) & 0x07u); }

// A kind above 3 reads as "None" instead of running past the table. The pointer is to a constant
// string, so callers may keep it.
const char* cannon_shot_name(uint8_t kind) { return kShotNames[kind <= 3 ? kind : 0]; }

InteractionPrompt choose_interaction_prompt(const PromptFacts& f) {
    // Returned as it was built, with empty text, when the gate is shut or nothing applies; empty
    // text is what the rest of the code takes as "no prompt".
    InteractionPrompt p;
    if (!prompt_gate_open(f.movement_phase, f.altar_panel_open)) return p;
    // The || stops at the first group that returns true, so later groups can't overwrite a row
    // that is already set.
    const bool listed = rows_near(f, p) || rows_stations(f, p) || rows_late(f, p);
    // A seated warrior's list ends at the stand-up row, which always holds for it.
    if (!listed && !f.seated && f.has_snapshot && f.loose_item) {
        // With no free capacity the item is still named, as in "Slots Full - War Spear", and the
        // prompt still counts as a pickup with its icon.
        const char* name = weapon_name_for_prop_kind_client(f.loose_kind);
        set(p, PromptRow::LooseItem, (f.loose_capacity ? "[E] Pick Up " : "Slots Full - ") + std::string(name),
            kRed248, kWhiteText);
        // Floats the label 0.44 m above the item.
        anchor(p, f.loose_pos + Vec3{0.0f, 0.44f, 0.0f});
        p.pickup = true;
        p.icon_tile = loose_item_icon_tile(f.loose_kind);
    }
    // Testing the text rather than `listed` lets a loose item also keep this reminder away. It is
    // the last resort: a carried shot is mentioned only when there is nothing else to say.
    if (p.text.empty() && f.carried_shot != kShotNone)
        set(p, PromptRow::CarriedShot, std::string("Carrying ") + cannon_shot_name(f.carried_shot) + "   |   [X] Drop",
            IM_COL32(236, 174, 62, 240));
    return p;
}

// Expects the prompt that choose_interaction_prompt made from the same facts; with a different set
// the two flags could disagree with what is on screen.
PromptFlags prompt_flags(const PromptFacts& f, const InteractionPrompt& p) {
    PromptFlags out;
    if (!prompt_gate_open(f.movement_phase, f.altar_panel_open)) return out;
    // The carried-shot row is left out because it offers only a drop key and nothing to interact
    // with.
    out.interact_prompt_visible = !p.text.empty() && p.row != PromptRow::CarriedShot;
    // A held hook raises the pickup flag too, although its row doesn't set p.pickup.
    out.pickup_prompt_visible = p.pickup || f.hook_held;
    return out;
}

// Kinds without a case, such as 7 or 31, read as "Spoil", so the result is never null and can go
// straight into a std::string.
const char* weapon_name_for_prop_kind_client(uint8_t k) {
    switch (k) {
        case 0: return "Loose-Bone Club";
        case 3: return "Shield";
        case 4: return "Arming Sword";
        case 5: return "Zweihander";
        case 6: return "Crypt Maul";
        case 8: return "Helmet";
        case 9: return "Armor Plate";
        case 10: return "Ossuary Dagger";
        case 11: return "Flanged Mace";
        case 12: return "Soul-Censer";
        case 13: return "Elemental Great-Staff";
        case 14: return "Elemental Grimoire";
        case 15: return "Soul Lantern";
        case 16: return "Linen Vestment";
        case 21: return "Duelist Wand";
        case 22: return "Conduit Rod";
        case 23: return "Necromancer's Staff";
        case 24: return "Tourney Longsword";
        case 25: return "Tourney Zweihander";
        case 26: return "Tourney Maul";
        case 27: return "Reagent Pouch";
        case 28: return "Skirmish Shortbow";
        case 29: return "Heavy Yew Warbow";
        case 30: return "Balearic Bone-Sling";
        case 32: return "War Spear";
        case 33: return "Halberd";
        case 34: return "Boarding Axe";
        case 35: return "Dane Axe";
        case 36: return "Morning-Star Flail";
        case 38: return "Grappling Hook";
        case 39: return "Jousting Lance";
        default: return "Spoil";
    }
}

// Tile number in the icon atlas for a loose item's kind; 21 is the fallback for kinds outside 3-39
// and also stands in the table for some kinds inside it.
int loose_item_icon_tile(uint8_t k) {
    // One entry per kind starting at kind 3, gaps included. Kind 4 reads entry 1 and kind 39 reads
    // the last, entry 36, so an entry added in the middle would shift the icon of every later
    // kind.
    static constexpr uint8_t kTiles[] = {24, 0,  1,  2,  21, 32, 34, 3,  4,  5,  6,  27, 28, 33, 21, 21, 55, 21, 7,
                                         8,  9,  10, 11, 12, 69, 13, 14, 15, 71, 16, 17, 18, 19, 20, 62, 22, 23};
    constexpr uint8_t kFirst = 3;
    // Ties the table's length to kinds 3-39: 37 entries. A new last kind needs a new entry and a
    // new upper number here.
    static_assert(std::size(kTiles) == 39 - kFirst + 1);
    // The lower bound is tested first, so the subtraction can't go negative for kinds 0-2.
    return k >= kFirst && k < kFirst + std::size(kTiles) ? kTiles[k - kFirst] : 21;
}

// The fill matters to the reagent pouch alone; other kinds are decided by number. Kinds 7, 17-20,
// 31 and 37 are among those refused, and kind 0 is refused although it has a weapon name.
bool prop_kind_can_be_picked_up(uint8_t k, float fill) {
    if (k == kPropReagentPouch) return fill > kReagentFillLow && fill < kReagentFillHigh;
    return (k >= 3 && k <= 6) || (k >= 8 && k <= 16) || (k >= 21 && k <= 26) || (k >= 28 && k <= 30) ||
           (k >= 32 && k <= 36) || k == 38 || k == 39;
}

// Index of the closest prop that can be picked up, or -1. `fill` runs parallel to `props` and must
// have an entry for each; when it is null every fill counts as 0, which rules reagent pouches out.
int nearest_loose_item(const std::vector<LoosePropNet>& props, const Vec3& p, const float* fill) {
    int best = -1;
    // Starting from the reach makes one comparison serve as both range check and search for the
    // nearest. Because it is strict, an item exactly at the reach is not found, and of two equally
    // near the earlier index stays.
    float best_d = kLooseReachSq;
    for (size_t i = 0; i < props.size(); ++i) {
        const float f = fill != nullptr ? fill[i] : 0.0f;
        if (!prop_kind_can_be_picked_up(props[i].kind, f)) continue;
        const float d = dist_sq3(props[i].pos, p);
        if (d < best_d) {
            best_d = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Reports the first cannon shot in list order within reach, not the nearest, and unlike
// nearest_loose_item it accepts one exactly at the edge. `kind` is written only when the result is
// true.
bool dropped_shot_near(const std::vector<LoosePropNet>& props, const Vec3& p, uint8_t& kind) {
    for (const LoosePropNet& lp : props) {
        if (lp.kind != kPropCannonShot || !(dist_sq3(lp.pos, p) <= kLooseReachSq)) continue;
        // The kind is read from bits 1-2, and the flag tested is itself the upper of those two.
        // Flags 0x04 therefore give 2 (Chain-Shot) and 0x06 give 3 (Pitch Fire-Pot), while without
        // the flag the shot counts as iron.
        kind = (lp.flags & kShotFlagKnown) != 0 ? static_cast<uint8_t>((lp.flags >> 1) & 0x03u) : kShotIron;
        return true;
    }
    return false;
}

// The first building in list order that is in reach and needs work decides the answer. A finished
// one at full hit points doesn't end the search, so a damaged neighbour behind it is still found.
StructureWork structure_work_prompt(const std::vector<IslandBuildingNet>& buildings, const Vec3& pos) {
    for (const IslandBuildingNet& b : buildings) {
        if (b.kind == kStructureSkippedKind || (b.status_flags & kStructureSkipFlag) != 0) continue;
        // Reach grows with the footprint: the larger horizontal half extent plus the margin,
        // measured from the building's position. Height isn't part of the reach but does count in
        // the distance below.
        const float reach = std::max(b.half_extents.x, b.half_extents.z) + kStructureReachMargin_m;
        const float dx = pos.x - b.position.x, dy = pos.y - b.position.y, dz = pos.z - b.position.z;
        // Written as a negated <= so that a NaN position is skipped rather than accepted.
        if (!(dx * dx + dy * dy + dz * dz <= reach * reach)) continue;
        // The stage is tested before the hit points, so an unfinished building asks for
        // construction even when its hit points are low.
        if (b.destructible_byte != kStructureStageFinished) return StructureWork::Construct;
        if (b.hit_points < kStructureFullHitPoints) return StructureWork::Repair;
    }
    return StructureWork::None;
}

// Takes the first ready node in list order and writes `kind` only when it returns true.
bool ready_resource_node_near(const std::vector<ResourceNodeNet>& nodes, const Vec3& pos, uint8_t& kind) {
    constexpr float kReadyRegrowth_s = 0.01f, kNodeReach_m = 3.0f, kNodeBand_m = 2.4f;
    for (const ResourceNodeNet& n : nodes) {
        const float dx = n.pos.x - pos.x, dz = n.pos.z - pos.z;
        // The area is an upright cylinder: up to 3 m away on the ground, edge included, and less
        // than 2.4 m above or below. A node with more than 0.01 s left to regrow is passed over.
        if (!(n.remaining <= kReadyRegrowth_s) || !(dx * dx + dz * dz <= kNodeReach_m * kNodeReach_m) ||
            !(std::fabs(n.pos.y - pos.y) < kNodeBand_m))
            continue;
        kind = n.kind;
        return true;
    }
    return false;
}

// `local` is a position in the ship's own frame, where the rack is the origin. Other hull classes,
// and places out of reach of both cannon and rack, give an empty text, which the chooser reads as
// no row.
DeckCannonPrompt deck_cannon_prompt(const ShipState& ship, const Vec3& local, uint8_t carried) {
    DeckCannonPrompt out;
    if (ship.hull_class != kHullBroadsideBrig) return out;
    int cannon = -1;
    float cannon_d = FLT_MAX;
    // The slot number indexes kBrigCannons, so kShipSlotCount may not exceed its six entries.
    for (int i = 0; i < kShipSlotCount; ++i) {
        const float d = dist_sq3(local, kBrigCannons[i]);
        if (d <= kCannonReachSq && d <= cannon_d) {  // equal distances: the higher number wins
            cannon_d = d;
            cannon = i;
        }
    }
    const float rack_d = dist_sq3(local, Vec3{});
    // The rack wins only when strictly nearer than the cannon found. At (1.0, 0, 0) the rack is at
    // 1.0 squared and cannon 4 at 1.18 x 1.18 = 1.39, so the rack shows; at (1.2, 0, 0) it is 1.44
    // against 0.96 and the cannon shows.
    if (rack_d <= kRackReachSq && (cannon < 0 || rack_d < cannon_d)) {
        out.text = carried != kShotNone
                       ? std::string("[E] / [R] Cycle Shot Type (Carrying: ") + cannon_shot_name(carried) + ")"
                       : "[E] Grab Heavy Shot from Shot Garland Rack";
        out.border = kShotBorder;
        return out;
    }
    if (cannon < 0) return out;
    const size_t c = static_cast<size_t>(cannon);
    // The order follows urgency: a burning fuse hides the rest, then a loaded gun offers lighting,
    // and only an empty one looks at what the player carries.
    if (shipf::fuse(ship)[c] != 0) out.text = "Deck Cannon Fuse Burning! Clear Muzzle!";
    else if (shipf::ordnance(ship)[c] != 0) out.text = "[E] Light Deck Cannon Fuse (or Strike Touchhole w/ Fire)";
    else if (carried != kShotNone) out.text = std::string("[E] Load ") + cannon_shot_name(carried) + " into Deck Cannon";
    else out.text = "Deck Cannon Empty - Grab Shot from Midships Rack";
    out.border = kCannonBorder;
    return out;
}

// `shown` is the string measured and drawn, while p.text only decides whether there is a prompt at
// all. `anchor_screen` may be null, in which case no floating box is drawn.
void draw_interaction_prompt(const HudFrame& f, const InteractionPrompt& p, const std::string& shown,
                             const ImVec2* anchor_screen, const PromptIcon& icon) {
    if (p.text.empty() || f.bg == nullptr) return;
    ImDrawList* dl = f.bg;
    const float W = f.width, H = f.height;
    const ImVec2 ts = ImGui::CalcTextSize(shown.c_str());
    // The floating box doesn't end the function: an anchored prompt also gets the box or banner
    // near the bottom of the screen.
    if (p.anchored && anchor_screen != nullptr) {
        const float w = ts.x + 20.0f;
        // Centred on the anchor, then held 8 px inside the screen. With W = 1280, w = 200 and the
        // anchor at 1250, the wish is 1150 and the limit 1072, so x is 1072. The left limit is
        // applied last and wins when the text is wider than the screen.
        const float x = std::max(std::min(anchor_screen->x - w / 2, W - w - 8.0f), 8.0f);
        // Starts 30 px above the anchor; the bottom limit of H - 220 keeps the box clear of the
        // lower prompt, which begins at about H - 146.
        const float y = std::max(std::min(anchor_screen->y - 30.0f, H - 220.0f), 8.0f);
        dl->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + 24), IM_COL32(10, 10, 14, 242), 4.0f);
        dl->AddRect(ImVec2(x, y), ImVec2(x + w, y + 24), IM_COL32(225, 45, 57, 248), 4.0f, 0, 1.4f);
        dl->AddText(ImVec2(x + 10, y + (24 - ts.y) / 2), kWhiteText, shown.c_str());
    }
    if (p.pickup && icon.atlas != nullptr) {
        // The extra 56 px are the 40 before the text, which hold the 26 px icon and its gaps, and
        // 16 after it. Changing the icon's size means changing this sum and the text offset
        // together.
        const float w = ts.x + 56.0f, x = W / 2 - w / 2, y = H - 146.0f;
        dl->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + 32), IM_COL32(12, 15, 20, 232), 5.0f);
        dl->AddRect(ImVec2(x, y), ImVec2(x + w, y + 32), p.border, 5.0f, 0, 1.4f);
        dl->AddImage(icon.atlas, ImVec2(x + 8, y + 3), ImVec2(x + 34, y + 29), icon.uv0, icon.uv1);
        dl->AddText(ImVec2(x + 40, y + (32 - ts.y) / 2), p.text_colour, shown.c_str());
        return;
    }
    // Also the path for a pickup when there is no atlas: the text still shows, just without its
    // icon.
    draw_centered_banner(f, H - 142.0f, shown.c_str(), IM_COL32(12, 15, 20, 228), p.border, p.text_colour, 28.0f);
}

}  // namespace tw::hud
