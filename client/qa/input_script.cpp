// The input test hook (TW_INPUT_SCRIPT): window events queued at their
// frame, steps that set a scene up or wait for the client's own state, and
// the "[input-script]" report line after each step.
#include "client/qa/input_script.h"

#include "client/audio/audio_mixer.h"
#include "client/hud/sea_chart.h"
#include "client/main/input_routing.h"
#include "client/main/client_app.h"
#include "client/main/frame.h"
#include "client/rts/rts_view.h"
#include "client/world/world_requests.h"
#include "client/mesh/buildings/building_mesh.h"
#include "client/platform/app.h"
#include "client/session/server_handlers.h"
#include "client/session/session.h"
#include "client/tome/manual_texts.h"
#include "client/windows/trade_window.h"
#include "shared/base/float_math.h"
#include "shared/base/math.h"
#include "shared/character/equipment.h"
#include "shared/protocol/custody_records.h"
#include "shared/protocol/equipment_messages.h"
#include "shared/items/item_identity.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/scene/arena_stations.h"
#include "shared/world/ocean_waves.h"
#include "shared/scene/sea_islands.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tw {

std::vector<InputScriptStep> parse_input_script(const std::string& text) {
    std::vector<InputScriptStep> steps;
    size_t p = 0;
    while (p < text.size() && steps.size() < kInputScriptMaxSteps) {
        size_t end = text.find(';', p);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(p, end - p);
        p = end + 1;
        const size_t colon = item.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        char* stop = nullptr;
        const unsigned long long f = std::strtoull(item.c_str(), &stop, 10);
        if (stop != item.c_str() + colon) continue;
        steps.push_back({f, item.substr(colon + 1)});
    }
    return steps;
}

namespace {

int32_t app_key_from_name(const std::string& name) {
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return app::kKeyA + (name[0] - 'A');
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return app::kKey0 + (name[0] - '0');
    if (name == "Escape") return app::kKeyEscape;
    if (name == "Enter") return app::kKeyEnter;
    if (name == "Tab") return app::kKeyTab;
    if (name == "Space") return app::kKeySpace;
    if (name == "Alt") return app::kKeyLeftAlt;
    if (name.size() >= 2 && name[0] == 'F') {
        const int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 12) return app::kKeyF1 + (n - 1);
    }
    return app::kKeyInvalid;
}

const WorldSnapshotMsg* script_snapshot(const ClientApp& a) {
    return a.session.current.held ? &a.session.current.snapshot : nullptr;
}

const CombatantState* script_own_combatant(const ClientApp& a) {
    if (!a.session.welcomed || !a.session.current.held) return nullptr;
    for (const CombatantState& c : a.session.current.snapshot.combatants)
        if (c.entity_id == a.session.entity_id) return &c;
    return nullptr;
}

// The unit the script speaks of: the first selected one, else the first the
// command view could select.
bool script_unit(const ClientApp& a, rts::SelectableUnitView& out) {
    const std::vector<rts::SelectableUnitView> units = rts::collect_selectable_units(script_snapshot(a));
    for (const rts::SelectableUnitView& u : units)
        if (a.rts.selection.is_selected(u.id)) {
            out = u;
            return true;
        }
    if (units.empty()) return false;
    out = units.front();
    return true;
}

// Where a click picks the unit: its pick point (a share of its height above
// its feet) through the command view's last view-projection.
bool script_unit_on_screen(const ClientApp& a, const rts::SelectableUnitView& u, float& x, float& y) {
    const Vec3 pick = u.position + Vec3{0.0f, rts::kUnitPickHeightShare * u.height, 0.0f};
    return a.rts.rig.active && rts::project_to_window(a.rts.view_projection, pick, a.rts.view_w, a.rts.view_h, x, y);
}

// "await:what" holds the script until its condition holds; until then the
// script's frame count stands still, so the frames of later steps count
// from the frame it held. "standing": the own warrior is in the snapshot
// and in the fight (not shattered, rising from the grave, downed or
// reassembling); "ready": standing and in
// the ready phase (no swing, parry or stagger under way); "swinging": standing
// in a swing's wind-up, release or recovery; "still": standing, the
// predicted warrior not moving across the plan. "island": standing, welcomed
// on the personal island, where the command view may be entered. "overhead":
// the command view is on, its glide over and its focus at rest (the view a
// click picks through stays put). "unit": the
// command view has a unit to select. "near": the script's unit stands within
// a few metres of the ground point under the pointer (where a right click
// there sent it). "ghost": the placement's ghost is drawn (a blueprint
// placed with a ground point under the pointer). "chat": the chat log holds
// a line another player sent.
// "quest_card": the NPC quest card is open over offers. "quest": a quest is
// active in the quest sync; "quest:id": that quest is (a starter quest may
// already be active before the one the script takes); "quest_ready:id":
// that quest waits to be turned in; "turn_in:id": the card is open over it
// as a turn-in; "quest_done:id": the sync counts it completed. "crew_code": the
// server answered with the code of the crew this player leads or joined;
// "crew": the snapshot's crew list holds another player. The party loot
// roll: "loot_card": the corpse loot card is open; "loot_roll": a roll
// window is up (an open roll not dismissed); "corpse": ready, with a
// corpse's loot in the interact key's reach (its press opens the card);
// "tome": the command tome is open;
// "loot_voted": the last sync holds this player's vote on an open or
// decided roll; "loot_resolved": a roll is decided. "loadout:n": the own
// warrior carries loadout n. "burning": a building of the snapshot has a
// part on fire; "burning:n": one has at least n parts on fire. "dry:s": the
// region's weather, run on from the snapshot's tick and wetness through its
// automatic cycle, stays under the wetness at which building parts refuse
// to catch for the next s seconds (at most one cycle), so a fire lit now
// burns that long.
// "trap_sprung": the snapshot's trap list holds a sprung trap (its part on
// the move); "trap_rest": it holds traps and none is sprung (a sprung
// trap's run is over). "at:x,z": the own warrior is drawn within a few metres of
// (x, z) on the plan (after a teleport or a scene the frame shows the new
// place); "cave": the cave mesh is built and handed to the renderer.
// "lift": standing within reach of the hub's lift. "level": standing in a
// generated level whose layout the client holds, inside the chamber the
// level's arrival point lies in (the snapshot is of the new level, not of
// the place left).
// "camera": the camera at rest, its eye moved less than a centimetre against
// the point it looks at between the last two frames drawn (its distance
// eased out after a move, a new place or a turn).
// "aboard": standing on the deck of a ship the snapshot holds.
// "helm_reach": standing where the interact key takes a ship's helm (the
// prompt's test). "helm": the own warrior is a ship's helmsman in the
// snapshot. "sailed:m": the ship the own warrior stands on lies at least m
// metres (a whole number) across the plan from where it lay when the await
// began. "sail:n": the ship the own warrior stands on is in sail state n (a
// whole number; 4 is the wind warp, 1 furled) in the snapshot and as the
// last frame drew it (the playout shows the server's past: a capture then
// shows that state). "facing:x,z": the ship the
// own warrior stands on has its bow within 0.3 rad of the point (x, z)
// across the plan. "walked:m": standing, the own warrior drawn at least m metres
// across the plan from where it was drawn when the await began.
// "voice:n": an effect voice of type n (a whole number) has started since
// the await began.
// "slot_locked:store,index": the last trade view the server sent (one
// without a trade carries the locks too) locks place `index` of store
// `store` (0 vault, 1 intake, 2 pack, as the equipment action names
// them); "slot_open:store,index": a view has come and leaves it unlocked.
// Any other word holds at once.
constexpr const char* kAwaitPrefix = "await:";
constexpr size_t kScriptNumbersMax = 16;
// The staged second warrior: its entity and player ids (far above any the
// server hands out), its name, and how far ahead of the own warrior it may
// stand.
constexpr uint64_t kStagedPartnerEntityId = 0xFFFF'FFF0ull, kStagedPartnerPlayerId = 0xFFFF'FFF1ull;
constexpr const char* kStagedPartnerName = "Sparring Partner";
constexpr uint16_t kStagedPartnerAheadMin_m = 1, kStagedPartnerAheadMax_m = 30;
constexpr const char* kAwaitVoicePrefix = "voice:";
constexpr const char* kAwaitSailedPrefix = "sailed:";
constexpr const char* kAwaitWalkedPrefix = "walked:";
constexpr const char* kAwaitSailPrefix = "sail:";
constexpr const char* kAwaitFacingPrefix = "facing:";
// "facing": the bow this close to the point's bearing; wide enough that a
// ship turning at its helm's best rate (about half a radian a second) does
// not pass through it between two frames a second apart.
constexpr float kScriptFacing_rad = 0.3f;
constexpr float kScriptHelmRaise_m = 0.6f;  // "to_helm" lands the warrior this far above the helm's deck point, over the swell
// The input's sail step: a press that raises the sail a level, and one that
// lowers it (-1 on the wire).
constexpr uint8_t kScriptSailRaise = 1, kScriptSailLower = 255;
constexpr const char* kAwaitQuestPrefix = "quest:";
constexpr const char* kAwaitQuestReadyPrefix = "quest_ready:";
constexpr const char* kAwaitTurnInPrefix = "turn_in:";
constexpr const char* kAwaitQuestDonePrefix = "quest_done:";
constexpr const char* kAwaitLoadoutPrefix = "loadout:";
constexpr const char* kAwaitAtPrefix = "at:";
constexpr const char* kAwaitSlotLockedPrefix = "slot_locked:";
constexpr const char* kAwaitSlotOpenPrefix = "slot_open:";
constexpr float kScriptAtReach_m = 2.5f;
constexpr const char* kAwaitBurning = "burning";
constexpr const char* kAwaitBurningPrefix = "burning:";
constexpr const char* kAwaitDryPrefix = "dry:";
constexpr int kNoBuildingStage = -1;            // the report's stage when the snapshot holds no building
constexpr long kScriptDryMax_s = 150;           // the weather's automatic cycle
constexpr int kScriptWeatherSteps_per_s = 60;   // the region's ticks

// The market's requests queued or waiting on the backend (the scripted
// client is the program's own application object).
uint32_t script_market_requests() {
    uint32_t n = 0;
    for (uint32_t tag = market_ui::kMarketTagListings; tag <= market_ui::kMarketTagClaim; ++tag)
        n += g_app.market.worker.in_flight(tag);
    return n;
}
constexpr float kScriptNearGround_m = 2.5f;
constexpr float kScriptStill_m_per_s = 0.05f;  // a warrior this slow stands still
constexpr float kScriptCameraRest_m = 0.01f;    // the camera's eye moved less than this in a frame: at rest

// Filled places of an offer.
size_t script_offers(const std::array<InventoryItem, kTradeOfferSlots>& offer) {
    return static_cast<size_t>(
        std::count_if(offer.begin(), offer.end(), [](const InventoryItem& i) { return i.category != kItemCategoryEmpty; }));
}

// Whether the trade view's lock masks lock place `index` of `store` (the
// equipment action's store numbers); false for a store or place no mask covers.
bool script_slot_locked(const TradeSyncMsg& t, unsigned store, unsigned index) {
    if (store == kEquipStoreVault)
        return index < trade::kLockableVaultPlaces && ((t.vault_locked_mask >> index) & 1u) != 0;
    if (store == kEquipStoreIntake) return index < trade::kIntakePlaces && ((t.intake_locked_mask >> index) & 1u) != 0;
    if (store == kEquipStorePack) return index < trade::kPackPlaces && ((t.pack_locked_mask >> index) & 1u) != 0;
    return false;
}

// "store,index" after `prefix` in `what`, two whole numbers and nothing else.
bool script_store_place(const std::string& what, const char* prefix, unsigned& store, unsigned& index) {
    char rest = 0;
    return what.rfind(prefix, 0) == 0 &&
           std::sscanf(what.c_str() + std::strlen(prefix), "%u,%u%c", &store, &index, &rest) == 2;
}

// The effect voices of one type started so far.
uint32_t script_voices_started(uint8_t type) {
    audio::AudioState& st = audio::audio_state();
    std::lock_guard<std::mutex> hold(st.lock);
    return st.started_by_type[type];
}

// The whole number after `prefix` in `what` (nothing else after it), or -1.
long script_await_number(const std::string& what, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (what.size() <= n || what.compare(0, n, prefix) != 0) return -1;
    char* end = nullptr;
    const unsigned long v = std::strtoul(what.c_str() + n, &end, 10);
    return *end == '\0' && std::isdigit(static_cast<unsigned char>(what[n])) && v <= UINT16_MAX ? static_cast<long>(v) : -1;
}

// The most parts on fire of any one building in the held snapshot.
int script_most_burning_parts(const ClientApp& a) {
    const WorldSnapshotMsg* snap = script_snapshot(a);
    int most = 0;
    if (snap != nullptr)
        for (const DestructibleBuildingNet& b : snap->destructible_buildings)
            most = std::max(most, std::popcount(b.burning_parts));
    return most;
}

// The held snapshot's building whose footprint centre lies nearest (x, z)
// on the plan; null when it holds none.
const DestructibleBuildingNet* script_nearest_building(const ClientApp& a, float x, float z) {
    const WorldSnapshotMsg* snap = script_snapshot(a);
    const DestructibleBuildingNet* best = nullptr;
    float best_d = 0.0f;
    if (snap != nullptr)
        for (const DestructibleBuildingNet& b : snap->destructible_buildings) {
            const float d = std::hypot(b.position.x - x, b.position.z - z);
            if (best == nullptr || d < best_d) best = &b, best_d = d;
        }
    return best;
}

// Whether the region's weather stays under the wetness that refuses a
// building fire for `seconds` from the held snapshot on: the region's
// automatic cycle run tick by tick from the snapshot's tick, its smoothing
// started from the snapshot's wetness.
bool script_dry_ahead(const ClientApp& a, long seconds) {
    const WorldSnapshotMsg* snap = script_snapshot(a);
    if (snap == nullptr || seconds < 0 || seconds > kScriptDryMax_s) return false;
    constexpr float kByteMax = 255.0f;
    constexpr float kStep_s = 1.0f / static_cast<float>(kScriptWeatherSteps_per_s);
    WeatherTracker tracker;
    tracker.wetness = static_cast<float>(snap->weather_wetness) / kByteMax;
    if (tracker.wetness >= kBuildingFireRefuseWetness) return false;
    const long steps = seconds * kScriptWeatherSteps_per_s;
    for (long k = 1; k <= steps; ++k) {
        const double t = static_cast<double>(snap->tick + static_cast<uint64_t>(k)) / kScriptWeatherSteps_per_s;
        if (evaluate_weather_state(t, WeatherMode::Cycle, kStep_s, tracker).wetness >= kBuildingFireRefuseWetness)
            return false;
    }
    return true;
}

// The ship the own warrior stands on, in the held snapshot; null when it
// stands on none.
const ShipState* script_own_ship(const ClientApp& a) {
    const CombatantState* me = script_own_combatant(a);
    const WorldSnapshotMsg* snap = script_snapshot(a);
    if (me == nullptr || snap == nullptr || me->parent_ship_id == 0) return nullptr;
    return find_ship(&snap->ships, me->parent_ship_id);
}

bool script_at_helm(const ClientApp& a) {
    const WorldSnapshotMsg* snap = script_snapshot(a);
    return snap != nullptr && a.session.entity_id != 0 &&
           std::any_of(snap->ships.begin(), snap->ships.end(),
                       [&](const ShipState& s) { return s.helmsman_id == a.session.entity_id; });
}

bool script_await_holds(ClientApp& a, const std::string& what) {
    const CombatantState* me = script_own_combatant(a);
    const bool standing = me != nullptr && !is_out_of_fight_phase(cf::phase_u8(*me));
    if (what == "standing") return standing;
    if (what == kAwaitBurning) return script_most_burning_parts(a) >= 1;
    if (what.rfind(kAwaitBurningPrefix, 0) == 0) {
        const long n = script_await_number(what, kAwaitBurningPrefix);
        return n >= 1 && script_most_burning_parts(a) >= n;
    }
    if (what.rfind(kAwaitDryPrefix, 0) == 0) return script_dry_ahead(a, script_await_number(what, kAwaitDryPrefix));
    if (what.rfind(kAwaitLoadoutPrefix, 0) == 0) {
        const long n = script_await_number(what, kAwaitLoadoutPrefix);
        return me != nullptr && n >= 0 && static_cast<long>(me->loadout) == n;
    }
    if (what == "ready") return standing && cf::phase_u8(*me) == combat_phase::kReady;
    if (what == "swinging") {
        const uint8_t phase = standing ? cf::phase_u8(*me) : combat_phase::kReady;
        return phase == combat_phase::kWindup || phase == combat_phase::kRelease || phase == combat_phase::kRecovery;
    }
    if (what == "still") {
        const PredictionState& p = a.session.pred;
        return standing && p.valid && std::hypot(p.state.vel.x, p.state.vel.z) < kScriptStill_m_per_s;
    }
    if (what == "overhead") return rts_view_settled(rts_view_app(a));
    if (what == "camera") return a.input_script_view_still;
    if (what == "ghost") return a.rts.placement.active && a.rts.ghost_shown;
    if (what == "island")
        return standing && session_current_arena(a.session) == ArenaId::PersonalIsland &&
               can_enter_rts_command_view(rts_view_app(a));
    if (what == "level") {
        const LevelState& level = a.session.level;
        if (!standing || !level.layout_present) return false;
        const int arrival = level.layout.find_chamber_at(level.layout.spawn_pos);
        return arrival >= 0 && level.layout.find_chamber_at(me->pos) == arrival;
    }
    if (what == "unit") return !rts::collect_selectable_units(script_snapshot(a)).empty();
    if (what == "near") {
        rts::SelectableUnitView u;
        return a.rts.placement.ground_known && script_unit(a, u) &&
               std::hypot(u.position.x - a.rts.placement.ground.x, u.position.z - a.rts.placement.ground.z) <=
                   kScriptNearGround_m;
    }
    // The pocket crypt: a snapshot applied, and the answers of its three requests.
    const PocketCryptSync& pocket = a.pocket_sync;
    if (what == "pocket_synced") return pocket.live_synced;
    // The snapshot's timer has asked for the room again.
    if (what == "pocket_resynced") return pocket.timed_syncs >= 1;
    if (what == "pocket_cracked") return pocket.pocket_status == pocket::kCrackedText;
    if (what == "pocket_familiar")
        return !a.pocket_chat_lines.empty() && a.pocket_chat_lines.back().rfind("[Cat] ", 0) == 0 &&
               a.pocket_chat_lines.size() >= 2 &&
               a.pocket_chat_lines[a.pocket_chat_lines.size() - 2].rfind("[You -> Familiar] ", 0) == 0;
    if (what == "pocket_checkout") return a.pocket_screen.shop_status.rfind("Direct USD Checkout Session ready", 0) == 0;
    // The market window: its lists in, a purchase in the claim box, a bid
    // placed, the claim box emptied by a claim; "market_idle": no request
    // of the market is queued or waiting.
    const market_ui::AuctionHouseUiState& ah = a.auction_house;
    if (what == "market_listed") return ah.open && !ah.listings.empty() && !ah.auctions.empty();
    if (what == "market_bought") return !ah.deliveries.empty();
    if (what == "market_bid") return ah.status_text == "Bid & shipping escrow placed!";
    if (what == "market_claimed") return ah.status_text == "Shipment claimed from Claim Box!" && ah.deliveries.empty();
    // The NPC quest card: open over a giver's offers; a quest taken: the
    // quest sync holds an active goal.
    const QuestSyncMsg& quests = a.session.panels.quests;
    if (what == "quest_card") return a.session.panels.quest_card_open && !quests.offers.empty();
    if (what == "quest")
        return std::any_of(quests.goals.begin(), quests.goals.end(),
                           [](const QuestGoalNet& g) { return g.status == kGoalStatusActive; });
    const auto goal_in = [&quests](long id, uint8_t status) {
        return id >= 0 && std::any_of(quests.goals.begin(), quests.goals.end(), [&](const QuestGoalNet& g) {
                   return g.id == static_cast<uint32_t>(id) && g.status == status;
               });
    };
    const auto listed = [](const std::vector<uint32_t>& ids, long id) {
        return id >= 0 && std::find(ids.begin(), ids.end(), static_cast<uint32_t>(id)) != ids.end();
    };
    if (what.rfind(kAwaitQuestPrefix, 0) == 0) return goal_in(script_await_number(what, kAwaitQuestPrefix), kGoalStatusActive);
    if (what.rfind(kAwaitQuestReadyPrefix, 0) == 0)
        return goal_in(script_await_number(what, kAwaitQuestReadyPrefix), kGoalStatusReadyToTurnIn);
    if (what.rfind(kAwaitTurnInPrefix, 0) == 0)
        return a.session.panels.quest_card_open && listed(quests.turn_ins, script_await_number(what, kAwaitTurnInPrefix));
    if (what.rfind(kAwaitQuestDonePrefix, 0) == 0)
        return listed(quests.completed, script_await_number(what, kAwaitQuestDonePrefix));
    // A trade: an invite waiting on this side, the window open, both
    // sides offering an item, both locked past the review countdown, and
    // the trade over (the window closed after it had opened).
    const TradeSyncMsg& trade = a.session.panels.trade;
    const bool trade_in = a.session.panels.trade_received;
    if (what == "trade_invite") return trade_in && trade.incoming_invite;
    if (what == "trade_open") return trade_in && trade.trade_open && !trade.incoming_invite;
    if (what == "trade_offers")
        return trade_in && trade.trade_open && script_offers(trade.my_offer) > 0 && script_offers(trade.partner_offer) > 0;
    if (what == "trade_locked")
        return trade_in && trade.trade_open && trade.my_locked && trade.partner_locked &&
               !(a.session.panels.trade_review_cooldown_s > 0.0f);
    if (what == "trade_closed") return trade_in && !trade.trade_open && !trade.incoming_invite;
    unsigned lock_store = 0, lock_index = 0;
    if (script_store_place(what, kAwaitSlotLockedPrefix, lock_store, lock_index))
        return trade_in && script_slot_locked(trade, lock_store, lock_index);
    if (script_store_place(what, kAwaitSlotOpenPrefix, lock_store, lock_index))
        return trade_in && !script_slot_locked(trade, lock_store, lock_index);
    if (what == "market_idle") return script_market_requests() == 0;
    if (what == "crew_code") return !a.session.crew.active_code.empty();
    if (what == "crew")
        return a.session.current.held &&
               std::any_of(a.session.current.snapshot.crew.begin(), a.session.current.snapshot.crew.end(),
                           [&](const CrewMemberHudNet& m) { return m.player_id != a.session.player_id; });
    if (what.rfind(kAwaitAtPrefix, 0) == 0) {
        float x = 0.0f, z = 0.0f;
        char rest = 0;
        return std::sscanf(what.c_str() + std::strlen(kAwaitAtPrefix), "%f,%f%c", &x, &z, &rest) == 2 &&
               std::isfinite(x) && std::isfinite(z) && a.world.local_known &&
               std::hypot(a.world.local_position.x - x, a.world.local_position.z - z) <= kScriptAtReach_m;
    }
    if (what == "cave") return a.world.caches.cave_valid && !a.world.caches.cave_vertices.empty();
    if (what == "aboard") return standing && script_own_ship(a) != nullptr;
    if (what == "helm_reach") {
        // The predicted warrior, as the interact key reads it: the
        // snapshot's comes frames late, and a walk stopped on it overshoots.
        const PredictionState& p = a.session.pred;
        const Vec3 world = p.state.parent_ship_id != 0 ? a.world.local_position : p.state.pos;
        return standing && p.valid && script_snapshot(a) != nullptr &&
               resolve_ship_or_vault_interact(session_current_arena(a.session), p.state, world,
                                              &script_snapshot(a)->ships, a.session.player_id, false, nullptr, nullptr,
                                              nullptr) == static_cast<int>(InteractTarget::Helm);
    }
    if (what == "helm") return script_at_helm(a);
    if (what.rfind(kAwaitSailedPrefix, 0) == 0) {
        const long m = script_await_number(what, kAwaitSailedPrefix);
        const ShipState* ship = script_own_ship(a);
        return m >= 0 && ship != nullptr && a.input_script_ship_from_known &&
               std::hypot(ship->pos.x - a.input_script_ship_from.x, ship->pos.z - a.input_script_ship_from.z) >=
                   static_cast<float>(m);
    }
    if (what.rfind(kAwaitSailPrefix, 0) == 0) {
        const long n = script_await_number(what, kAwaitSailPrefix);
        const ShipState* ship = script_own_ship(a);
        const ShipState* drawn = ship != nullptr ? find_ship(&a.playout.ships, ship->ship_id) : nullptr;
        return n >= 0 && drawn != nullptr && static_cast<long>(ship->sail_state) == n &&
               static_cast<long>(drawn->sail_state) == n;
    }
    if (what.rfind(kAwaitFacingPrefix, 0) == 0) {
        // The bearing as the helm steers by it: yaw 0 heads toward -z.
        float x = 0.0f, z = 0.0f;
        char rest = 0;
        const ShipState* ship = script_own_ship(a);
        if (ship == nullptr ||
            std::sscanf(what.c_str() + std::strlen(kAwaitFacingPrefix), "%f,%f%c", &x, &z, &rest) != 2 ||
            !std::isfinite(x) || !std::isfinite(z))
            return false;
        const float bearing = atan2_f(-(x - ship->pos.x), -(z - ship->pos.z));
        return std::fabs(wrap_angle(bearing - ship->yaw)) <= kScriptFacing_rad;
    }
    if (what.rfind(kAwaitWalkedPrefix, 0) == 0) {
        const long m = script_await_number(what, kAwaitWalkedPrefix);
        const Vec3 p = a.world.local_position;
        return m >= 0 && standing && a.input_script_walk_from_known &&
               std::hypot(p.x - a.input_script_walk_from.x, p.z - a.input_script_walk_from.z) >= static_cast<float>(m);
    }
    if (what.rfind(kAwaitVoicePrefix, 0) == 0) {
        const long n = script_await_number(what, kAwaitVoicePrefix);
        return n >= 0 && n < kVoiceTypeCount && a.input_script_voices_from_known &&
               script_voices_started(static_cast<uint8_t>(n)) != a.input_script_voices_from;
    }
    if (what == "trap_sprung")
        return a.session.current.held &&
               std::any_of(a.session.current.snapshot.traps.begin(), a.session.current.snapshot.traps.end(),
                           [](const TrapNet& t) { return t.state == kTrapNetSprung; });
    if (what == "trap_rest")
        return a.session.current.held && !a.session.current.snapshot.traps.empty() &&
               std::none_of(a.session.current.snapshot.traps.begin(), a.session.current.snapshot.traps.end(),
                            [](const TrapNet& t) { return t.state == kTrapNetSprung; });
    if (what == "tome") return a.tome_open;
    if (what == "corpse") {
        const InteractView v = interact_view(a);
        return standing && cf::phase_u8(*me) == combat_phase::kReady &&
               find_nearby_loot_corpse_client(v, interact_world_pos(v)) != nullptr;
    }
    if (what == "loot_card") return corpse_container_open(a);
    const bool rolls_in = a.session.panels.loot_roll_received;
    const std::vector<LootRollCardNet>& rolls = a.session.panels.loot_roll.rolls;
    if (what == "loot_roll")
        return rolls_in && std::any_of(rolls.begin(), rolls.end(), [&](const LootRollCardNet& c) {
                   return !c.resolved && a.dismissed_loot_rolls.count(c.roll_id) == 0;
               });
    if (what == "loot_voted")
        return rolls_in && std::any_of(rolls.begin(), rolls.end(), [&](const LootRollCardNet& c) {
                   return std::any_of(c.votes.begin(), c.votes.end(),
                                      [&](const LootRollVoteNet& v) { return v.player_id == a.session.player_id; });
               });
    if (what == "loot_resolved")
        return rolls_in && std::any_of(rolls.begin(), rolls.end(), [](const LootRollCardNet& c) { return c.resolved; });
    // The support desk: open; a blank draft refused by the desk; a report
    // refused by the backend (its draft kept for a retry); a report
    // accepted (the confirmation page); the selected request's messages in.
    const support::SupportUiState& desk = a.support;
    if (what == "support_open") return a.support_modal_open;
    if (what == "support_refused")
        return desk.status_is_error && !desk.submitting && !desk.pending_submission_id.empty();
    if (what == "support_blank") return desk.status_is_error && desk.status_text == support::kSupportBlankReport;
    if (what == "support_sent") return desk.show_submitted && !desk.last_case_number.empty();
    if (what == "support_detail")
        return !desk.detail_loading && desk.detail.loaded && !desk.detail.timeline.empty() &&
               desk.detail.submission_id == desk.selected_submission_id && !desk.rows.empty();
    // The sea registrar: the own warrior at its table; its window open over
    // the server's answer (every answer carries a status line).
    if (what == "registrar_desk")
        return standing && is_near_sea_registrar_table(session_current_arena(a.session), me->pos);
    // The hub's lift: the own warrior within its reach.
    if (what == "lift") return standing && is_near_megadungeon_lift(session_current_arena(a.session), me->pos);
    if (what == "registrar") return a.sea_registrar_open && !a.session.panels.registrar.status_text.empty();
    if (what == "chat")
        return std::any_of(a.chat_log.lines.begin(), a.chat_log.lines.end(), [&](const ChatLineEntry& e) {
            return e.sender_player_id != 0 && e.sender_player_id != a.session.player_id;
        });
    return true;
}

// Steps that set a scene up: "mouse:x,y" moves the pointer; "mouse_unit:dx,dy"
// moves it to the script's unit as the command view shows it, offset by
// (dx, dy) points (nothing while the unit is off screen); "place:k" starts
// placing blueprint k as its enabled card button would (the stores the card
// weighs are the server's); "stake" sends the foundation the placement shows
// as a click on a valid site would, whatever the preview says (so that the
// server's verdict on a site the client refuses can be seen); "disembark"
// asks to go ashore on the own island, as the harbour landing's request does;
// "aim:yaw,pitch" turns the view (radians; the pitch within its limits);
// "qa_martial_scene:v" asks a local sandbox for the quality-assurance
// tools' prepared duel of variant v (0-255; anything else is not sent);
// "clear_bots" asks a local sandbox to take its bots away (the town's
// workers among them); "loadout:n" asks for loadout n (0-4; anything else
// is not sent), as a loadout rack's interaction does; "select_stratum:n"
// asks to go down the hub's lift to stratum n (0-255, as the lift takes it;
// anything else is not sent); "qa_wave6_scene:v" asks a local sandbox for
// the quality-assurance tools' sea scene of variant v (0-255; anything else
// is not sent); "to_helm" is the sandbox's teleport onto the helm of the
// ship the own warrior stands on (nothing when it stands on none);
// "sail:up" and "sail:down" send the helm's sail press (anything else
// sends nothing); "chart:n" picks destination n (0-7) as the sea chart's
// navigation bar does (anything else picks nothing); "stick_down:dx,dy" and
// "stick_up:dx,dy" put a finger on the glass and lift it, dx, dy points from
// the touch controls' movement stick as the client lays them out then;
// "capture" takes the next world capture now;
// "screenshot" writes this
// frame's whole picture (the HUD with it) beside the screenshot file; "quit"
// ends the run. "item_link:def,seed" opens the item tooltip as a click on a
// chat link to that definition and roll seed does; "stage_ossuary:id,id,..."
// puts those built-in items in the bound ossuary the tome lists (at most 16;
// a list with anything but whole numbers of 0-65535 changes nothing);
// "stage_mythic:n" marks the n-th (from 0) of those ossuary entries a
// one-of-one mythic (an n past the list changes nothing);
// "stage_trade:mine,theirs,preview" opens a trade window over those three
// built-in items as a trade sync would, "stage_trade:0,0,0" closes it;
// "stage_kit:weapon,offhand,hits" holds the own warrior disarmed with that
// weapon and off-hand byte and a snatched bone club of that many hits (0-7)
// over every snapshot and prediction, "stage_kit" lets go;
// "stage_reagent:place,subtype,count" holds a reagent stack of that subtype
// whose count byte is `count` (0-255, its top bit a flag) in that place of
// the unbanked intake, "stage_reagent" lets go;
// "stage_zone:arena,flags,raiders" holds the arena the client believes it
// stands in (an arena id), the snapshot's fortress flags byte and the
// island record present with that many raiders ashore (0-255 each) over
// every snapshot, "stage_zone" lets go and gives the session its arena back;
// "stage_warrior:m" holds a second warrior (another player's, in no crew,
// team or guild, named "Sparring Partner") m metres (1-30) ahead of the own
// warrior along its aim in every snapshot, "stage_warrior" lets go; any
// other argument to a staging step changes nothing. "pad_down:b" and
// "pad_up:b" press and let go button b ("a", "b", "x", "y", ... as SDL
// names them) of a virtual controller attached at the first press.
// An admin command with its one-byte parameter, sent only when `arg` is a
// whole number of 0-255 and nothing else.
void send_admin_with_param(AdminCommand command, const std::string& arg) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(arg.c_str(), &end, 10);
    if (arg.empty() || !std::isdigit(static_cast<unsigned char>(arg[0])) || *end != '\0' || v > UINT8_MAX) return;
    AdminTuningMsg m;
    m.command = static_cast<uint8_t>(command);
    m.param = static_cast<uint8_t>(v);
    send_message(g_app.session, serialize_admin(m), true);
}

// A list of whole numbers of 0-65535 separated by commas; false for
// anything else (nothing is kept then).
bool script_numbers(const std::string& arg, std::vector<uint16_t>& out) {
    out.clear();
    size_t at = 0;
    while (at <= arg.size()) {
        const size_t comma = std::min(arg.find(',', at), arg.size());
        const std::string part = arg.substr(at, comma - at);
        char* end = nullptr;
        const unsigned long v = std::strtoul(part.c_str(), &end, 10);
        if (part.empty() || !std::isdigit(static_cast<unsigned char>(part[0])) || *end != '\0' || v > UINT16_MAX ||
            out.size() >= kScriptNumbersMax) {
            out.clear();
            return false;
        }
        out.push_back(static_cast<uint16_t>(v));
        at = comma + 1;
    }
    return true;
}

void run_scene_step(const std::string& verb, const std::string& arg) {
    std::vector<uint16_t> numbers;
    if (verb == "item_link") {
        // As a click on an item link does: the tooltip over that id and seed.
        if (script_numbers(arg, numbers) && numbers.size() == 2) {
            g_app.item_tooltip_open = true;
            g_app.item_tooltip_def_id = numbers[0];
            g_app.item_tooltip_seed = numbers[1];
        }
    } else if (verb == "stage_ossuary") {
        // The bound ossuary as the tome lists it: the built-in ids given, in
        // order (ids that name no built-in item are left out).
        if (script_numbers(arg, numbers)) {
            std::vector<BoundOssuaryEntry>& list = g_app.inventory_ui.ossuary;
            list.clear();
            for (const uint16_t id : numbers) {
                BoundOssuaryEntry e;
                if (decode_builtin_item_def_id(id, e.item)) list.push_back(e);
            }
        }
    } else if (verb == "stage_mythic") {
        std::vector<BoundOssuaryEntry>& list = g_app.inventory_ui.ossuary;
        if (script_numbers(arg, numbers) && numbers.size() == 1 && numbers[0] < list.size())
            list[numbers[0]].mythic = 1;
    } else if (verb == "stage_trade") {
        // A trade as a sync would open it, for a run without a partner: the
        // own first offer, the partner's first offer and the own inspect
        // preview (built-in ids), settling into the unbanked intake; all
        // three 0 closes it again.
        if (script_numbers(arg, numbers) && numbers.size() == 3) {
            TradeSyncMsg m;
            m.trade_open = numbers[0] != 0 || numbers[1] != 0 || numbers[2] != 0;
            m.partner_name = "Sparring Partner";
            decode_builtin_item_def_id(numbers[0], m.my_offer[0]);
            decode_builtin_item_def_id(numbers[1], m.partner_offer[0]);
            decode_builtin_item_def_id(numbers[2], m.my_preview);
            // The sync's own handler: the window opening frees the pointer
            // for it, its closing captures the pointer again.
            handle_trade_sync(g_app.session, m);
        }
    } else if (verb == "stage_kit") {
        // Three bytes (the hits at most the club's mask) hold the kit; no
        // argument lets go; anything else changes nothing.
        InputScriptStage& st = g_app.input_script_stage;
        if (arg.empty()) st.kit = false;
        else if (script_numbers(arg, numbers) && numbers.size() == 3 && numbers[0] <= UINT8_MAX &&
                 numbers[1] <= UINT8_MAX && numbers[2] <= manual::kImprovisedHitsMask) {
            st.kit = true;
            st.weapon = static_cast<uint8_t>(numbers[0]);
            st.offhand = static_cast<uint8_t>(numbers[1]);
            st.club_hits = static_cast<uint8_t>(numbers[2]);
        }
    } else if (verb == "stage_reagent") {
        // An intake place, a subtype byte and a count byte; no argument lets
        // go; anything else changes nothing.
        InputScriptStage& st = g_app.input_script_stage;
        if (arg.empty()) st.intake = false;
        else if (script_numbers(arg, numbers) && numbers.size() == 3 && numbers[0] < kIntakeSlotCount &&
                 numbers[1] <= UINT8_MAX && numbers[2] <= UINT8_MAX) {
            st.intake = true;
            st.intake_place = static_cast<uint8_t>(numbers[0]);
            st.intake_item = InventoryItem{};
            st.intake_item.category = kItemCategoryReagent;
            st.intake_item.subtype = static_cast<uint8_t>(numbers[1]);
            st.intake_item.count = static_cast<uint8_t>(numbers[2]);
        }
    } else if (verb == "stage_zone") {
        // An arena id, a flags byte and a raiders byte; no argument lets go
        // and the session's own arena comes back.
        InputScriptStage& st = g_app.input_script_stage;
        if (arg.empty()) {
            if (st.zone) g_app.session.tuning.arena = st.session_arena;
            st.zone = false;
        } else if (script_numbers(arg, numbers) && numbers.size() == 3 &&
                   numbers[0] <= static_cast<uint16_t>(ArenaId::WhaleBelly) && numbers[1] <= UINT8_MAX &&
                   numbers[2] <= UINT8_MAX) {
            if (!st.zone) st.session_arena = g_app.session.tuning.arena;
            st.zone = true;
            st.zone_arena = static_cast<ArenaId>(numbers[0]);
            st.zone_fortress_flags = static_cast<uint8_t>(numbers[1]);
            st.zone_raiders = static_cast<uint8_t>(numbers[2]);
        }
    } else if (verb == "stage_warrior") {
        InputScriptStage& st = g_app.input_script_stage;
        if (arg.empty()) st.partner = false;
        else if (script_numbers(arg, numbers) && numbers.size() == 1 && numbers[0] >= kStagedPartnerAheadMin_m &&
                 numbers[0] <= kStagedPartnerAheadMax_m) {
            st.partner = true;
            st.partner_ahead_m = static_cast<uint8_t>(numbers[0]);
        }
    } else if (verb == "pad_down" || verb == "pad_up") {
        app::set_virtual_pad_button_for_test(arg.c_str(), verb == "pad_down");
    } else if (verb == "pointer") {
        // The window system's pointer moved by another program (a tablet, a
        // remote desktop): "pointer:x,y" in window pixels, no event of ours.
        float x = 0.0f, y = 0.0f;
        if (std::sscanf(arg.c_str(), "%f,%f", &x, &y) == 2 && std::isfinite(x) && std::isfinite(y))
            app::move_system_pointer_for_test(x, y);
    } else if (verb == "stick_down" || verb == "stick_up") {
        // A finger on (or off) the glass at "dx,dy" points from the touch
        // controls' movement stick as the client lays them out now.
        float dx = 0.0f, dy = 0.0f;
        if (std::sscanf(arg.c_str(), "%f,%f", &dx, &dy) == 2 && std::isfinite(dx) && std::isfinite(dy)) {
            const float scale = std::max(app::dpi_scale(), 1.0f);
            const MobileHudLayout l =
                compute_mobile_hud_layout(app::widthf() / scale, app::heightf() / scale, g_app.safe_area);
            app::push_touch_for_test((l.stick_centre.x + dx) * scale, (l.stick_centre.y + dy) * scale,
                                     verb == "stick_down");
        }
    } else if (verb == "mouse") {
        float x = 0.0f, y = 0.0f;
        if (std::sscanf(arg.c_str(), "%f,%f", &x, &y) == 2 && std::isfinite(x) && std::isfinite(y))
            app::push_mouse_move_for_test(x, y);
    } else if (verb == "place") {
        rts::CommandCardSlot slot;
        slot.action = rts::CardAction::Place;
        slot.blueprint = static_cast<uint8_t>(std::strtoul(arg.c_str(), nullptr, 10));
        slot.enabled = true;
        execute_rts_card_slot_action(rts_view_app(g_app), slot, false);
    } else if (verb == "mouse_unit") {
        float dx = 0.0f, dy = 0.0f, x = 0.0f, y = 0.0f;
        rts::SelectableUnitView u;
        if (std::sscanf(arg.c_str(), "%f,%f", &dx, &dy) == 2 && std::isfinite(dx) && std::isfinite(dy) &&
            script_unit(g_app, u) && script_unit_on_screen(g_app, u, x, y))
            app::push_mouse_move_for_test(x + dx, y + dy);
    } else if (verb == "stake") {
        rts::PlacementState site = g_app.rts.placement;
        site.valid = true;
        const rts::PlacementConfirm c = rts::confirm_placement(site, true);
        if (g_app.rts.placement.active && c.send && g_app.session.welcomed)
            send_message(g_app.session, serialize_island_rts_command(c.command), true);
    } else if (verb == "disembark") {
        PersonalIslandActionMsg m;
        m.action = static_cast<uint8_t>(PersonalIslandAction::Disembark);
        m.target_id = g_app.session.player_id;
        send_personal_island_action(g_app.session, m);
    } else if (verb == "capture") {
        if (g_app.captures_done < g_app.capture_at_s.size())
            g_app.capture_at_s[g_app.captures_done] = automation_seconds(g_app);
    } else if (verb == "aim") {
        // The view turned to a yaw and pitch in radians, as the QA tools' view step does.
        float yaw = 0.0f, pitch = 0.0f;
        if (std::sscanf(arg.c_str(), "%f,%f", &yaw, &pitch) == 2 && std::isfinite(yaw) && std::isfinite(pitch)) {
            g_app.aim_yaw = g_app.aim_applied_yaw = g_app.session.pred.aim_yaw = wrap_angle(yaw);
            g_app.aim_pitch = g_app.aim_applied_pitch = g_app.session.pred.aim_pitch =
                std::clamp(pitch, -kPitchLimit_rad, kPitchLimit_rad);
        }
    } else if (verb == "qa_martial_scene") {
        // The quality-assurance tools' prepared duel (a local sandbox's): "qa_martial_scene:variant".
        send_admin_with_param(AdminCommand::QaMartialScene, arg);
    } else if (verb == "sail") {
        // The helm's sail press on the next input, as the QA tools' sail step sends it.
        if (arg == "up") g_app.held.sail_step = kScriptSailRaise;
        else if (arg == "down") g_app.held.sail_step = kScriptSailLower;
    } else if (verb == "chart") {
        // The navigation bar's button: the destination rides on every input from now on.
        char* end = nullptr;
        const unsigned long v = std::strtoul(arg.c_str(), &end, 10);
        if (!arg.empty() && std::isdigit(static_cast<unsigned char>(arg[0])) && *end == '\0' &&
            v <= seachart::kTargetSkyBeacon)
            g_app.held.chart_target = static_cast<uint8_t>(v);
    } else if (verb == "to_helm") {
        // The sandbox's teleport onto the helm of the ship the own warrior stands on.
        if (const ShipState* ship = script_own_ship(g_app)) {
            AdminTuningMsg m;
            m.command = static_cast<uint8_t>(AdminCommand::Teleport);
            const Vec3 helm = ship_hull_spec(ship->hull_class).helm_position + Vec3{0.0f, kScriptHelmRaise_m, 0.0f};
            m.teleport_pos = ship_world_transform(*ship).transform_point(helm);
            if (finite3(m.teleport_pos)) send_message(g_app.session, serialize_admin(m), true);
        }
    } else if (verb == "qa_wave6_scene") {
        send_admin_with_param(AdminCommand::QaWave6Scene, arg);
    } else if (verb == "select_stratum") {
        send_admin_with_param(AdminCommand::SelectStratum, arg);
    } else if (verb == "clear_bots") {
        AdminTuningMsg m;
        m.command = static_cast<uint8_t>(AdminCommand::ClearBots);
        send_message(g_app.session, serialize_admin(m), true);
    } else if (verb == "loadout") {
        char* end = nullptr;
        const unsigned long v = std::strtoul(arg.c_str(), &end, 10);
        if (!arg.empty() && std::isdigit(static_cast<unsigned char>(arg[0])) && *end == '\0' && v < kLoadoutCount) {
            g_app.held.loadout_request = static_cast<uint8_t>(v);
            g_app.loadout_id = static_cast<int32_t>(v);
        }
    } else if (verb == "screenshot") {
        g_app.screenshot_now = true;
    } else if (verb == "quit") {
        g_app.exit_after_frames = g_app.frames_run + 1;
    }
}

void run_step(const std::string& action) {
    const size_t colon = action.find(':');
    const std::string verb = action.substr(0, colon);
    const int32_t key = colon == std::string::npos ? 0 : app_key_from_name(action.substr(colon + 1));
    if (verb == "key_down") app::push_key_for_test(key, true);
    else if (verb == "key_up") app::push_key_for_test(key, false);
    else if (verb == "key") {
        app::push_key_for_test(key, true);
        app::push_key_for_test(key, false);
    } else if (verb == "teleport") {
        // A game master's (or a local sandbox's) teleport: "teleport:x,y,z".
        AdminTuningMsg m;
        m.command = static_cast<uint8_t>(AdminCommand::Teleport);
        if (std::sscanf(action.c_str() + colon + 1, "%f,%f,%f", &m.teleport_pos.x, &m.teleport_pos.y,
                        &m.teleport_pos.z) == 3 &&
            finite3(m.teleport_pos))
            send_message(g_app.session, serialize_admin(m), true);
    } else if (verb == "shift_down" || verb == "shift_up") {
        app::set_shift_for_test(verb == "shift_down");
    } else if (verb == "text") {
        app::push_text_for_test(action.c_str() + colon + 1);
    } else if (verb == "click") {
        app::push_mouse_button_for_test(app::kMouseLeft, true);
        app::push_mouse_button_for_test(app::kMouseLeft, false);
    } else if (verb == "system_click") {
        // A click as the window system reports it, press and release before
        // the next frame, at the window system's pointer.
        app::push_system_mouse_button_for_test(app::kMouseLeft, true);
        app::push_system_mouse_button_for_test(app::kMouseLeft, false);
    } else if (verb == "mouse_down" || verb == "mouse_up") {
        // A press and a release on separate frames: the interface sees a
        // button clicked only when the two are a frame apart (drags too).
        app::push_mouse_button_for_test(app::kMouseLeft, verb == "mouse_down");
    } else if (verb == "right_down" || verb == "right_up") {
        app::push_mouse_button_for_test(app::kMouseRight, verb == "right_down");
    } else if (verb == "right_click") {
        app::push_mouse_button_for_test(app::kMouseRight, true);
        app::push_mouse_button_for_test(app::kMouseRight, false);
    } else if (verb == "wheel_down") app::push_wheel_for_test(-1.0f);
    else if (verb == "wheel_up") app::push_wheel_for_test(1.0f);
    else run_scene_step(verb, colon == std::string::npos ? std::string() : action.substr(colon + 1));
}

// The newest line of the on-screen feed and the newest system line of the
// chat (both shown on screen); empty when there is none.
std::string script_feed_line(const ClientApp& a) { return a.feed.empty() ? std::string() : a.feed.front().text; }

std::string script_system_line(const ClientApp& a) {
    for (auto it = a.chat_log.lines.rbegin(); it != a.chat_log.lines.rend(); ++it)
        if (it->channel == static_cast<uint8_t>(ChatChannel::System)) return it->text;
    return {};
}

// A run that began in the pocket crypt also reports the crypt: the mode,
// the pantry, the cart, and its texts (quoted, last).
void report_pocket_state(const ClientApp& a, const std::string& after) {
    const PocketCryptSync& s = a.pocket_sync;
    const std::string last = a.pocket_chat_lines.empty() ? std::string() : a.pocket_chat_lines.back();
    std::printf("[pocket-script] after=%s mode=%d synced=%d unfed=%d tins=%u toys=%zu pets=%zu cart=%zu shop=%d "
                "connecting=%d market=%d listings=%zu lots=%zu deliveries=%zu top_bid=%u status=\"%s\" "
                "shop_status=\"%s\" last_line=\"%s\" market_status=\"%s\"\n",
                after.c_str(), a.pocket_mode ? 1 : 0, s.live_synced ? 1 : 0, s.feed_paused ? 1 : 0,
                s.sealed_sardine_tins, a.pocket_toys.size(), a.pocket_companions.size(), a.pocket_screen.cart.size(),
                a.pocket_screen.shop_open ? 1 : 0, a.session.has_peer || a.session.connected ? 1 : 0,
                a.auction_house.open ? 1 : 0, a.auction_house.listings.size(), a.auction_house.auctions.size(),
                a.auction_house.deliveries.size(),
                a.auction_house.auctions.empty() ? 0u : a.auction_house.auctions.front().current_bid_gold,
                s.pocket_status.c_str(), a.pocket_screen.shop_status.c_str(), last.c_str(),
                a.auction_house.status_text.c_str());
}

// Once the support desk has been opened: its calls, its page and its
// request list (texts quoted, last).
void report_support_state(const ClientApp& a, const std::string& after) {
    const support::SupportUiState& d = a.support;
    std::printf("[support-script] after=%s open=%d submitting=%d shown=%d error=%d rows=%zu unread=%u timeline=%zu "
                "shot=%ux%u chat=%d recording=%d voice_s=%.2f voice_wav=%zu preview=%d desc=%zu case=\"%s\" "
                "status=\"%s\"\n",
                after.c_str(), a.support_modal_open ? 1 : 0, d.submitting ? 1 : 0, d.show_submitted ? 1 : 0,
                d.status_is_error ? 1 : 0, d.rows.size(), d.unread_count, d.detail.timeline.size(), d.screenshot_width,
                d.screenshot_height, a.chat_focused ? 1 : 0, d.recording ? 1 : 0, static_cast<double>(d.voice_seconds),
                d.voice_wav.size(), g_app.sfx.is_voice_preview_playing() ? 1 : 0, d.description_text().size(),
                d.last_case_number.c_str(), d.status_text.c_str());
}

// Once the sea registrar has answered: its window, the wallet, the own
// isle and the charted parcels ("q,r,stage,flags,guild,holder|landmass",
// ';' between parcels), texts quoted, last.
void report_registrar_state(const ClientApp& a, const std::string& after) {
    const SeaRegistrarUiState& r = a.session.panels.registrar;
    std::string list;
    for (const SeaRegistrarOccupiedParcelNet& p : r.occupied) {
        if (!list.empty()) list += ';';
        list += std::to_string(p.q) + "," + std::to_string(p.r) + "," + std::to_string(p.stage) + "," +
                std::to_string(p.parcel_flags) + "," + (p.guild_owned ? "1" : "0") + "," +
                std::string(p.owner_label, strnlen(p.owner_label, kOwnerLabelCap)) + "|" +
                std::string(p.landmassName, strnlen(p.landmassName, kLandmassNameCap));
    }
    std::printf("[registrar-script] after=%s open=%d error=%d wallet=%u own=%d own_q=%d own_r=%d parcels=%zu deeds=%zu "
                "selected=%d,%d status=\"%s\" list=\"%s\"\n",
                after.c_str(), a.sea_registrar_open ? 1 : 0, r.status_is_error ? 1 : 0, r.wallet_gold, r.holds_isle ? 1 : 0,
                r.held_q, r.held_r, r.occupied.size(), r.archived_deeds.size(), a.sea_registrar_ui.selected_q,
                a.sea_registrar_ui.selected_r, r.status_text.c_str(), list.c_str());
}

void report_state(const ClientApp& a, const std::string& after) {
    float px = 0, pz = 0;
    int phase = -1, sheathed = -1, weapon = -1, element = -1;
    for (const CombatantState& c : a.session.current.snapshot.combatants) {
        if (c.entity_id == a.session.entity_id && a.session.current.held) {
            px = c.pos.x;
            pz = c.pos.z;
            phase = cf::phase_u8(c);
            sheathed = cf::weapons_sheathed(c);
            weapon = static_cast<int>(c.main_weapon);
            element = static_cast<int>(c.spell_element);
        }
    }
    const float door0 = a.session.current.held ? a.session.current.snapshot.door_angles[0] : 0.0f;
    // The touch controls' movement stick where the client lays it out now (window pixels).
    const float touch_scale = std::max(app::dpi_scale(), 1.0f);
    const TouchVec stick_pt =
        compute_mobile_hud_layout(app::widthf() / touch_scale, app::heightf() / touch_scale, a.safe_area).stick_centre;
    const TouchVec stick{stick_pt.x * touch_scale, stick_pt.y * touch_scale};
    std::printf("[input-script] after=%s forward=%d attack_request=%d attacks_sent=%llu next_seq=%u tome=%d tab=%d "
                "map=%d locked=%d pos_x=%.3f pos_z=%.3f phase=%d sheathed=%d weapon=%d door0=%.3f rts=%d page=%d "
                "placing=%d ghost=%d valid=%d reason=%d support=%d market=%d market_requests=%u steady_s=%.4f registrar=%d "
                "element=%d touch_ui=%d stick_held=%d stick_px=%.1f stick_py=%.1f chat=%d frame=%llu ",
                after.c_str(), a.held.forward ? 1 : 0, a.held.attack_request,
                static_cast<unsigned long long>(a.attack_inputs_sent), a.session.next_input_seq, a.tome_open ? 1 : 0,
                a.tome_tab, a.world_map_open ? 1 : 0, a.mouse_locked ? 1 : 0, px, pz, phase, sheathed, weapon, door0,
                a.rts_view ? 1 : 0, a.rts.card.page, a.rts.placement.active ? 1 : 0, a.rts.ghost_shown ? 1 : 0,
                a.rts.placement.valid ? 1 : 0, static_cast<int>(a.rts.placement.reason), a.support_modal_open ? 1 : 0,
                a.auction_house.open ? 1 : 0, script_market_requests(), a.frame_steady_s, a.sea_registrar_open ? 1 : 0, element,
                a.touch_preview[0] ? 1 : 0, a.touch.left_id >= 0 ? 1 : 0, stick.x, stick.y, a.chat_focused ? 1 : 0,
                static_cast<unsigned long long>(a.frames_run));
    // The command view: the arena, the units and the selection, the script's
    // unit (world and window position, -1 off screen), the cursor's ground point.
    rts::SelectableUnitView u;
    const bool have_unit = script_unit(a, u);
    float ux = -1.0f, uy = -1.0f;
    if (!have_unit || !script_unit_on_screen(a, u, ux, uy)) ux = uy = -1.0f;
    const RtsUiState& r = a.rts;
    std::printf("arena=%d units=%zu selected=%zu unit=%u unit_x=%.3f unit_z=%.3f unit_px=%.1f unit_py=%.1f ground=%d "
                "ground_x=%.3f ground_z=%.3f rig_d=%.2f ",
                static_cast<int>(session_current_arena(a.session)),
                rts::collect_selectable_units(script_snapshot(a)).size(), r.selection.selection.size(),
                have_unit ? static_cast<unsigned>(u.id) : 0u, u.position.x, u.position.z, ux, uy,
                r.placement.ground_known ? 1 : 0, r.placement.ground.x, r.placement.ground.z, r.rig.clamped_height());
    // The stores a trade offers from and settles into (the vault, the
    // unbanked intake and the backpack of the snapshot): their filled
    // places and the sum of their item definitions, which a trade of two
    // different items changes whichever store each side offered from.
    size_t store_items = 0;
    unsigned long long store_defs = 0;
    if (a.session.current.held) {
        const WorldSnapshotMsg& snap = a.session.current.snapshot;
        auto add = [&](const InventoryItem& i) {
            if (i.category == kItemCategoryEmpty) return;
            ++store_items;
            store_defs += i.itemDefId;
        };
        std::for_each(snap.vault.begin(), snap.vault.end(), add);
        std::for_each(snap.intake.begin(), snap.intake.end(), add);
        std::for_each(snap.equipped_items.begin(), snap.equipped_items.end(), add);
    }
    // The generated level's descriptor (all zero outside one), from which
    // its layout is generated again.
    const ProcgenDesc& level = a.session.level.desc;
    const bool in_level = a.session.level.layout_present;
    std::printf("level=%d level_kind=%u level_depth=%u level_palette=%u level_spare=%u level_variant=%u level_seed=%llu ",
                in_level ? 1 : 0, in_level ? level.kind : 0u, in_level ? level.depth : 0u, in_level ? level.palette : 0u,
                in_level ? level.spare : 0u, in_level ? level.variant : 0u,
                in_level ? static_cast<unsigned long long>(level.seed) : 0ull);
    // The snapshot's traps: how many there are, and how many are sprung.
    size_t traps = 0, sprung = 0;
    if (a.session.current.held)
        for (const TrapNet& t : a.session.current.snapshot.traps) ++traps, sprung += t.state == kTrapNetSprung ? 1 : 0;
    std::printf("trade=%d store_items=%zu store_defs=%llu traps=%zu traps_sprung=%zu drawn=%.2f,%.2f,%.2f ",
                a.session.panels.trade_received && a.session.panels.trade.trade_open ? 1 : 0, store_items, store_defs,
                traps, sprung, a.world.local_position.x, a.world.local_position.y, a.world.local_position.z);
    // The last trade view: the mass delta its window shows and the three
    // lock masks (vault, intake, pack), all 0 before the first view.
    const TradeSyncMsg& view = a.session.panels.trade;
    const bool viewed = a.session.panels.trade_received;
    // The last trade action the window sent: its kind, store, place and
    // count (an offer's reagent split, 0 for the whole stack).
    const TradeActionMsg& sent = a.session.panels.trade_last_sent;
    std::printf("trade_mass_kg=%.3f vault_locks=%llu intake_locks=%u pack_locks=%u trade_sent=%u,%u,%u,%u ",
                viewed ? static_cast<double>(view.mass_delta_kg) : 0.0,
                viewed ? static_cast<unsigned long long>(view.vault_locked_mask) : 0ull,
                viewed ? static_cast<unsigned>(view.intake_locked_mask) : 0u,
                viewed ? static_cast<unsigned>(view.pack_locked_mask) : 0u, static_cast<unsigned>(sent.action),
                static_cast<unsigned>(sent.store), static_cast<unsigned>(sent.store_slot),
                static_cast<unsigned>(sent.count));
    // The ship the own warrior stands on (0 none): its hull class, place,
    // heading, sail and flags, and whether the warrior holds a helm.
    const ShipState* ship = script_own_ship(a);
    const ShipState none;
    const ShipState& s = ship != nullptr ? *ship : none;
    std::printf("ship=%llu ship_hull=%u ship_at=%.2f,%.2f ship_yaw=%.4f ship_sail=%u ship_flags=%u at_helm=%d ",
                ship != nullptr ? static_cast<unsigned long long>(s.ship_id) : 0ull, s.hull_class, s.pos.x, s.pos.z,
                s.yaw, s.sail_state, s.flags, script_at_helm(a) ? 1 : 0);
    // The snapshot's building nearest the own warrior: its id and place, the
    // stage its build progress is drawn in and its parts on fire.
    const DestructibleBuildingNet* near = script_nearest_building(a, px, pz);
    const DestructibleBuildingNet no_building;
    const DestructibleBuildingNet& nb = near != nullptr ? *near : no_building;
    std::printf("building=%u building_at=%.2f,%.2f building_stage=%d building_burning=%d ", nb.id, nb.position.x,
                nb.position.z,
                near != nullptr ? static_cast<int>(procgen::building_stage(nb.destructible_byte)) : kNoBuildingStage,
                std::popcount(nb.burning_parts));
    // Texts last, quoted, the server's line at the end of the line: taken as data.
    std::printf("crew=\"%s\" feed=\"%s\" system=\"%s\"\n", a.session.crew.active_code.c_str(),
                script_feed_line(a).c_str(), script_system_line(a).c_str());
    if (!a.pocket_toys.empty()) report_pocket_state(a, after);
    if (a.support.diagnostics_captured) report_support_state(a, after);
    if (!a.session.panels.registrar.status_text.empty()) report_registrar_state(a, after);
    std::fflush(stdout);
}

// An await step begun: where the own ship stands then (noted on the
// first frame of the step that finds the warrior on a deck), and where the
// own warrior is drawn (on the first frame that knows it).
void note_await_start(ClientApp& a) {
    if (a.input_script_await_step != a.input_script_next) {
        a.input_script_await_step = a.input_script_next;
        a.input_script_ship_from_known = false;
        a.input_script_walk_from_known = false;
        a.input_script_voices_from_known = false;
    }
    if (!a.input_script_voices_from_known) {
        const std::string& action = a.input_script[a.input_script_next].action;
        const long n = script_await_number(action.substr(std::strlen(kAwaitPrefix)), kAwaitVoicePrefix);
        a.input_script_voices_from = n >= 0 && n < kVoiceTypeCount ? script_voices_started(static_cast<uint8_t>(n)) : 0;
        a.input_script_voices_from_known = true;
    }
    if (!a.input_script_walk_from_known && a.world.local_known) {
        a.input_script_walk_from = a.world.local_position;
        a.input_script_walk_from_known = true;
    }
    if (a.input_script_ship_from_known) return;
    if (const ShipState* ship = script_own_ship(a)) {
        a.input_script_ship_from = ship->pos;
        a.input_script_ship_from_known = true;
    }
}

// How the camera moved between the last two frames drawn.
void note_camera_rest(ClientApp& a) {
    const Vec3 offset = a.world.matrices.eye - a.world.matrices.target;
    a.input_script_view_still =
        a.input_script_view_known && length(offset - a.input_script_view_offset) < kScriptCameraRest_m;
    a.input_script_view_offset = offset;
    a.input_script_view_known = true;
}

// The staged zone over the session's arena and the latest snapshot.
void restage_zone(const InputScriptStage& st, ClientSession& s) {
    s.tuning.arena = st.zone_arena;
    if (!s.current.held) return;
    WorldSnapshotMsg& snap = s.current.snapshot;
    snap.fortress_flags = st.zone_fortress_flags;
    snap.has_personal_island = 1;
    snap.personal_island.intruder_count = st.zone_raiders;
}

// The staged second warrior in the latest snapshot (once, however many
// frames that snapshot is drawn): the own warrior's record as another
// player's, ahead of where the own warrior is predicted, along its aim.
void restage_partner(const InputScriptStage& st, ClientSession& s) {
    if (!s.current.held || s.entity_id == 0) return;
    std::vector<CombatantState>& list = s.current.snapshot.combatants;
    const CombatantState* own = nullptr;
    for (const CombatantState& c : list) {
        if (c.entity_id == kStagedPartnerEntityId) return;
        if (c.entity_id == s.entity_id) own = &c;
    }
    if (own == nullptr) return;
    CombatantState p = *own;
    p.entity_id = kStagedPartnerEntityId;
    p.player_id = kStagedPartnerPlayerId;
    p.owner_id = p.parent_ship_id = 0;
    p.team = 0;
    p.guild_id = p.crew_id = 0;
    p.flags = static_cast<uint8_t>(p.flags & ~cf::kStatusBot);
    std::memset(p.guild_tag, 0, sizeof p.guild_tag);
    std::memset(p.name, 0, sizeof p.name);
    std::strncpy(p.name, kStagedPartnerName, sizeof p.name - 1);
    const Vec3 from = s.pred.valid ? s.pred.state.pos : own->pos;
    const float yaw = s.pred.aim_yaw, ahead = static_cast<float>(st.partner_ahead_m);
    // The aim's forward on the plan: -z at yaw 0, turning towards -x.
    p.pos = Vec3{from.x - sin_f(yaw) * ahead, from.y, from.z - cos_f(yaw) * ahead};
    list.push_back(p);
}

}  // namespace

void restage_input_script_for_test(ClientApp& a) {
    const InputScriptStage& st = a.input_script_stage;
    ClientSession& s = a.session;
    if (st.kit) {
        const auto lay = [&st](CombatantState& c) {
            c.custom_class = 1;
            c.main_weapon = st.weapon;
            c.offhand = st.offhand;
            c.flags |= manual::kDisarmedFlag;
            c.bone_club = static_cast<uint8_t>((c.bone_club & ~manual::kImprovisedHitsMask) | st.club_hits);
        };
        if (s.pred.valid) lay(s.pred.state);
        if (s.current.held)
            for (CombatantState& c : s.current.snapshot.combatants)
                if (c.entity_id == s.entity_id) lay(c);
    }
    if (st.intake && s.current.held && st.intake_place < s.current.snapshot.intake.size())
        s.current.snapshot.intake[st.intake_place] = st.intake_item;
    if (st.zone) restage_zone(st, s);
    if (st.partner) restage_partner(st, s);
}

void run_input_script_for_test(ClientApp& a) {
    // A pocket crypt run has no welcome to wait for: its script starts at once.
    if (a.input_script.empty() || (a.welcomed_at_s < 0.0 && !a.pocket_mode && a.pocket_toys.empty())) return;
    note_camera_rest(a);
    if (a.input_script_reported < a.input_script_next) {
        report_state(a, a.input_script[a.input_script_reported].action);
        a.input_script_reported = a.input_script_next;
    }
    while (a.input_script_next < a.input_script.size() &&
           a.input_script[a.input_script_next].frame <= a.input_script_frame) {
        const std::string& action = a.input_script[a.input_script_next].action;
        const bool await = action.rfind(kAwaitPrefix, 0) == 0;
        if (await) note_await_start(a);
        if (await && !script_await_holds(a, action.substr(std::strlen(kAwaitPrefix))))
            return;  // the frame count stands still while the script waits
        run_step(action);
        ++a.input_script_next;
    }
    ++a.input_script_frame;
}

}  // namespace tw
