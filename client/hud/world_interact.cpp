/*
 * Turns one press of the interact key into an action. The touch button's place is queried first
 * and fills the facts; world_interact_place then adds finders of its own and reach tests against
 * the snapshot, giving a set of flags. The resolver in client/input picks one outcome from those
 * flags, so priority is not decided here. trigger_full_gameplay_interact sends the messages
 * planned for that outcome and runs its local step through the callbacks of WorldInteractApp. The
 * flags and facts last for a single call.
 */
#include "client/hud/world_interact.h"
#include "client/world/world_requests.h"

#include <cmath>

#include "client/session/input_ticks.h"
#include "client/session/session.h"
#include "shared/character/pose_state_fields.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

constexpr uint8_t kWiPropCannonShot = 40;
constexpr uint8_t kWiPropThrownBone = 0, kWiPropSkullProp = 1, kWiPropQuiverBundle = 31;
constexpr uint8_t kWiRopeSwing = 4;
constexpr uint8_t kWiHullBrig = 3;
constexpr uint8_t kWiPhaseDead = 11;
// Reaches around the hull's origin and around one gun. Guns on a side stand 4.2 apart, so the
// midpoint between two is 2.1 from both, inside 2.25, and the row has no gap along its line.
constexpr float kWiBrigOriginReach_m = 2.35f, kWiBrigCannonReach_m = 2.25f;
// Gun positions in the ship's own frame, three on each side of x = 0. They must stay in that
// frame, because wi_brig_deck compares them with a position no ship transform has been applied to.
constexpr Vec3 kWiBrigCannons[] = {{-2.18f, 0, -4.2f}, {-2.18f, 0, 0}, {-2.18f, 0, 4.2f},
                                   {2.18f, 0, -4.2f},  {2.18f, 0, 0},  {2.18f, 0, 4.2f}};
constexpr float kWiShotReach_m = 2.55f;
constexpr float kWiTavernReach_m = 1.85f;
// The second value is a floor on the rope's length, not a reach.
constexpr float kWiRopeReach_m = 3.6f, kWiRopeMinLength_m = 1.5f;
constexpr float kWiArrowReach_m = 2.6f, kWiBoneReach_m = 2.85f, kWiPropReach_m = 2.8f;
// Half the side of a square, tested per axis, so corners count too: about x = -72 it accepts
// -75.15 to -68.85.
constexpr float kWiElevatorHalf_m = 3.15f, kWiElevatorTopY = 29.55f;
constexpr float kWiReturnLiftHalf_m = 1.75f;
const ImVec4 kWiLoadoutColour{0.96f, 0.82f, 0.48f, 1.0f};
const ImVec4 kWiSealedColour{0.55f, 0.92f, 0.68f, 1.0f};
const ImVec4 kWiPulledColour{1.0f, 0.34f, 0.24f, 1.0f};

// Compares squares to avoid a root; a point exactly at distance r counts as within.
bool wi_within(const Vec3& a, const Vec3& b, float r) { return length_sq(a - b) <= r * r; }

// Id 0 means "not aboard a ship" and gives null, as does an id the snapshot lacks. The pointer
// refers into the snapshot's own list, so use it only while that snapshot stays unchanged.
const ShipState* wi_ship(const WorldSnapshotMsg* snap, uint64_t id) {
    if (snap == nullptr || id == 0) return nullptr;
    for (const ShipState& s : snap->ships) {
        if (s.ship_id == id) return &s;
    }
    return nullptr;
}

// Takes two positions: the shared zone test uses the world one, the two lift boxes use the
// combatant's own pos. Any one of the three tests is enough.
bool wi_mausoleum(const InteractView& v, const Vec3& world, const Vec3& pos) {
    if (is_in_mausoleum_interact_zone(v.arena, world)) return true;
    if (v.arena == ArenaId::GraveyardHub && !v.pocket_mode && std::fabs(pos.x + 72.0f) <= kWiElevatorHalf_m &&
        std::fabs(pos.z + 9.5f) <= kWiElevatorHalf_m && pos.y >= kWiElevatorTopY)
        return true;
    // The return lift's box is centred on x = 0, z = 2, so z runs from 0.25 to 3.75. Unlike the
    // hub's box it is bounded above as well as below.
    return (v.pocket_mode || v.arena == ArenaId::PersonalCrypt) && std::fabs(pos.x) <= kWiReturnLiftHalf_m &&
           std::fabs(pos.z - 2.0f) <= kWiReturnLiftHalf_m && pos.y >= -0.6f && pos.y <= 5.0f;
}

bool wi_hub_station(ArenaId arena, const Vec3& pos) {
    return is_near_tourney_rack(arena, pos) || is_near_tourney_banner(arena, pos) ||
           is_near_colosseum_sluice_winch(arena, pos) || is_near_colosseum_wave_lever(arena, pos) ||
           is_near_colosseum_red_standard(arena, pos) || is_near_colosseum_blue_standard(arena, pos) ||
           is_near_colosseum_match_bell(arena, pos) || is_near_joust_lance_rack(arena, pos);
}

// Holds only aboard a hull of the brig class, near its origin or one of its guns. Aboard a ship,
// self->pos is relative to the hull, so no transform is needed here.
bool wi_brig_deck(const InteractView& v) {
    const ShipState* ship = wi_ship(v.snapshot, cf::ship_id(*v.self));
    if (ship == nullptr || ship->hull_class != kWiHullBrig) return false;
    const Vec3 local = v.self->pos;
    if (wi_within(local, {}, kWiBrigOriginReach_m)) return true;
    for (const Vec3& c : kWiBrigCannons) {
        if (wi_within(local, c, kWiBrigCannonReach_m)) return true;
    }
    return false;
}

// Needs a non-null snapshot, which world_interact_place checks before the call. The reach is
// measured to the rope's free end, not to its anchor.
bool wi_rope_in_reach(const InteractView& v, const Vec3& world) {
    for (const ActionRopeNet& r : v.snapshot->action_ropes) {
        if (r.kind != kWiRopeSwing || r.released != 0) continue;
        const float len = std::max(r.length, kWiRopeMinLength_m);
        const float s = r.swing_angle, a = r.swing_yaw;
        // At swing angle 0 the end hangs straight down, len below the anchor. At a quarter turn
        // with yaw 0 it is level with the anchor and len away along -z.
        Vec3 end = r.anchor + Vec3{-std::sin(a) * len * std::sin(s), -len * std::cos(s), -std::cos(a) * len * std::sin(s)};
        // A rope carried by a ship has its anchor in that ship's frame, so the end is moved to the
        // world before the comparison. With no such ship it is used as it stands.
        if (const ShipState* ship = wi_ship(v.snapshot, r.carrier_id); ship != nullptr)
            end = ship_world_transform(*ship).transform_point(end);
        if (wi_within(end, world, kWiRopeReach_m)) return true;
    }
    return false;
}

// Like the rope test, needs a non-null snapshot. An arrow stuck in the own body is enough by
// itself, with no distance test.
bool wi_loose_object(const InteractView& v) {
    const CombatantState& self = *v.self;
    if (self.stuck_arrow_count != 0) return true;
    for (const CombatantState& c : v.snapshot->combatants) {
        // The own entity is skipped because its arrows were already tested above; the dead are
        // left out here.
        if (cf::phase_u8(c) != kWiPhaseDead && c.stuck_arrow_count != 0 && c.entity_id != self.entity_id &&
            wi_within(c.pos, self.pos, kWiArrowReach_m))
            return true;
    }
    for (const LoosePropNet& p : v.snapshot->loose_props) {
        // Bones and skulls count only while the empty-handed flag is set; a quiver bundle counts
        // whatever the hands hold.
        const bool bone = (self.flags & cf::kStatusEmptyHanded) != 0 &&
                          (p.kind == kWiPropThrownBone || p.kind == kWiPropSkullProp);
        if (bone && wi_within(p.pos, self.pos, kWiBoneReach_m)) return true;
        if (p.kind == kWiPropQuiverBundle && wi_within(p.pos, self.pos, kWiPropReach_m)) return true;
    }
    return false;
}

// Maps an outcome to the touch button's value, so that both inputs share one message planner. An
// outcome without a counterpart becomes None; a new outcome that needs planned messages must be
// added here.
input::TouchInteract wi_touch_twin(input::WorldInteract w) {
    using input::TouchInteract;
    using input::WorldInteract;
    switch (w) {
        case WorldInteract::ArmourStand: return TouchInteract::ArmourStand;
        case WorldInteract::VaultChest: return TouchInteract::VaultChest;
        case WorldInteract::ReleaseCommand: return TouchInteract::ReleaseCommand;
        case WorldInteract::TakeCommand: return TouchInteract::TakeCommand;
        case WorldInteract::SeaRegistrar: return TouchInteract::SeaRegistrar;
        case WorldInteract::QuestNpc: return TouchInteract::QuestNpc;
        case WorldInteract::LootCorpse: return TouchInteract::LootCorpse;
        case WorldInteract::LoadoutRack: return TouchInteract::LoadoutRack;
        default: return TouchInteract::None;
    }
}

}  // namespace

// The index wraps at five, so loadout 7 gives the line of loadout 2 and no value reads past the
// table. The text is static, so the caller may keep the pointer.
const char* equipped_loadout_line(uint8_t loadout) {
    static constexpr const char* kLines[] = {
        "Equipped Skirmisher (Arming Sword & Shield)",     "Equipped Vanguard (Zweihander 2H)",
        "Equipped Executioner (Crypt Maul)",               "Equipped Battlemage (Elemental Staff & Linen)",
        "Equipped Bone-Mender (Soul-Censer & Lantern)",
    };
    return kLines[loadout % 5];
}

input::WorldInteractPlace world_interact_place(const WorldInteractApp& a, InteractFacts& facts) {
    // Must run first: it fills facts, which the caller later hands to the message planner, and its
    // result supplies many of the flags below.
    const input::TouchInteractPlace t = a.touch_interact_place(facts);
    input::WorldInteractPlace p;
    p.account_panel_open = t.account_panel_open;
    p.turnin_station = t.turnin_station;
    p.station_panel_open = t.station_panel_open;
    p.may_interact = t.may_interact;
    // The three panel and station flags are copied before this return, so they still reach the
    // resolver when interaction is not allowed. The code below dereferences v.self without a check
    // and must stay behind it.
    if (!p.may_interact) return p;
    const InteractView v = interact_view(a.session, a.pocket_mode);
    const CombatantState& self = *v.self;
    const Vec3 world = interact_world_pos(v);
    const Vec3 pos = self.pos;
    // Null tells the war table test that the level has no generated layout.
    const ProcgenLayout* layout = a.session.level.layout_present ? &a.session.level.layout : nullptr;
    p.rts_war_table =
        !v.pocket_mode && a.can_enter_rts_view() && is_near_rts_war_table(v.arena, pos, layout);
    p.downed_ally = t.downed_ally;
    // The anchor, like the door's open flag below, is only an output the finder asks for; its
    // value is not used here.
    StarterFamiliarAnchor anchor;
    p.familiar = find_nearby_starter_familiar_client(v, anchor, nullptr);
    p.mount = is_near_interactable_mount_client(v);
    bool open = false;
    p.door = find_nearby_action_door_client(v, open);
    p.ship_or_vault = t.ship_or_vault;
    p.lift_landing = t.ship_or_familiar_spot;
    p.at_war_table = t.at_war_table;
    p.near_war_table = t.near_war_table;
    p.command_point = t.command_point;
    p.auction_house = t.auction_house;
    p.port_stall = t.port_stall;
    p.sea_registrar = t.sea_registrar;
    p.quest_npc = t.quest_npc;
    p.loot_corpse = t.loot_corpse;
    p.merchant = t.merchant;
    p.lift = t.lift;
    p.blood_lever = t.blood_lever;
    p.account_altar = t.account_altar;
    p.loadout_rack = t.loadout_rack;
    p.mausoleum = wi_mausoleum(v, world, pos);
    p.hub_station = wi_hub_station(v.arena, pos);
    p.tavern_seat = nearest_world_tavern_seat(v.arena, world, kWiTavernReach_m) != nullptr;
    p.seated = pose_fields::seat(self) != 0;
    p.climbing_or_roped = cf::swing_rope(self) != 0;
    p.graftable_limb = has_graftable_limb_nearby(v);
    // The remaining tests walk the snapshot's lists, so without a snapshot their flags keep their
    // defaults.
    if (v.snapshot != nullptr) {
        p.brig_deck = wi_brig_deck(v);
        // A shot on the ground is offered only to a warrior who carries no ordnance already.
        if (cf::carried_ordnance(self) == 0) {
            for (const LoosePropNet& lp : v.snapshot->loose_props) {
                if (lp.kind == kWiPropCannonShot && wi_within(lp.pos, world, kWiShotReach_m)) p.dropped_shot = true;
            }
        }
        p.rope_or_boss = wi_rope_in_reach(v, world);
        p.loose_object = wi_loose_object(v);
    }
    return p;
}

void trigger_full_gameplay_interact(const WorldInteractApp& a) {
    using input::WorldInteract;
    InteractFacts facts;
    // Placing comes before planning because it fills the facts that the next call reads.
    const WorldInteract outcome = input::resolve_world_interact(world_interact_place(a, facts));
    // Each outcome's requests, as the planner of the place's outcomes sends them.
    send_interact_messages(a.session, plan_touch_interact_messages(static_cast<uint8_t>(wi_touch_twin(outcome)), facts));
    switch (outcome) {
        case WorldInteract::CloseAccountPanel: a.set_account_auth_open(false); break;
        case WorldInteract::EnterRtsView: a.enter_rts_view(); break;
        case WorldInteract::CloseStations:
            a.close_station_panels();
            a.release_all_input();
            // Runs after the panels are closed. The views are references, so their current values
            // are read here: the mouse is locked again only in a welcomed session with no command
            // view, steward view or map open.
            a.set_mouse_lock(a.session.welcomed && !a.rts_view && !a.steward_view && !a.world_map_open);
            break;
        case WorldInteract::ArmourStand:
        case WorldInteract::VaultChest: a.open_command_tome(1); break;
        case WorldInteract::ReleaseCommand: a.set_steward_view(false); break;
        case WorldInteract::TakeCommand: a.set_steward_view(true); break;
        case WorldInteract::CommandPoint:
            // In a besieged guild fortress the command point only posts a hint; elsewhere, or
            // without a siege, it toggles the steward view.
            if (session_current_arena(a.session) == ArenaId::GuildFortress && a.fortress_besieged()) {
                a.push_feed("Under Siege! Reach the War-Room Command Table [E] to issue RTS orders",
                            ImVec4{1.0f, 0.34f, 0.28f, 1.0f});
            } else {
                a.set_steward_view(!a.steward_view);
            }
            break;
        case WorldInteract::PortExchange: a.open_market_station(false); break;
        case WorldInteract::IslandAuctionHouse: a.open_market_station(true); break;
        case WorldInteract::SeaRegistrar: a.open_sea_registrar(); break;
        case WorldInteract::Merchant: a.open_merchant(); break;
        case WorldInteract::Lift: a.open_lift(); break;
        case WorldInteract::BloodLever: {
            send_blood_lever(a.session);
            // The feed line depends on the held snapshot: if it shows the descent unsealed, this
            // pull is announced as sealing it. With no snapshot held, the "pulled" line is shown.
            const bool sealed = a.session.current.held && a.session.current.snapshot.blood_unsealed != 0;
            a.push_feed(sealed ? kBloodLeverSealed : kBloodLeverPulled, sealed ? kWiSealedColour : kWiPulledColour);
            break;
        }
        case WorldInteract::AccountAltar: a.set_account_auth_open(true); break;
        case WorldInteract::LoadoutRack:
            // The choice is stored twice, as a request in the held controls and as the
            // application's own loadout id; change both together.
            a.held.loadout_request = facts.rack_loadout;
            a.loadout_id = facts.rack_loadout;
            a.push_feed(equipped_loadout_line(facts.rack_loadout), kWiLoadoutColour);
            break;
        // These outcomes set the press flag in the held controls. For the quest NPC and the corpse
        // this comes on top of the planner call above, which has a touch value for them.
        case WorldInteract::InteractInput:
        case WorldInteract::QuestNpc:
        case WorldInteract::LootCorpse:
        case WorldInteract::GroundScan: a.held.interact_press = 1; break;
        default: break;
    }
}

}  // namespace tw
