// Player join and identity: the session with its starter stands, classes,
// vault and goal; the welcome; applying a client hello (the session ticket,
// the warrior key, the name, loadout and race) and the first build fetch.
#include "server/hub/sessions/player_join.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "server/hub/economy/economy_rules.h"
#include "server/hub/travel/region_manager.h"
#include "server/hub/sessions/session_tickets.h"
#include "server/hub/backend/sync_json.h"
#include "shared/base/build_stamp.h"
#include "shared/base/utf8_text.h"
#include "shared/items/armor_slots.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {

namespace {

constexpr uint8_t kBronze = 3, kIron = 2, kLinen = 1, kGothic = 4;
constexpr uint32_t kStarterQuestId = 1;  // the Weaver's Crag

struct StandSpec {
    const char* name;
    WeaponKind main;
    uint8_t offhand;
    ElementKind element;
    uint8_t armour_kind;
    std::array<int8_t, 6> bones;  // -1 ends the list
    uint8_t slots;                // not 0: dressed slot by slot instead (bit s: armour slot s)
};

constexpr uint8_t kAllArmorSlots = 0x3F;
constexpr StandSpec kStands[kArmoryStandCount] = {
    {"I. Skirmisher", 0, 1, 1, 0, {-1, -1, -1, -1, -1, -1}, 0},
    {"II. Argonaut", 0, 1, 0, kBronze, {1, 2, 4, 6, 9, 11}, 0},
    {"III. Gothic Knight", 1, 0, 2, kGothic, {-1, -1, -1, -1, -1, -1}, kAllArmorSlots},
    {"IV. Shroud Weaver", 6, 0, 3, kLinen, {0, 1, 2, 8, 10, -1}, 0},
    {"V. Crypt Warden", 2, 0, 0, kIron, {1, 4, 5, 6, 7, -1}, 0},
};
constexpr WeaponKind kStarterSidearm = 3;  // Ossuary Dagger
// A last-check time that makes the next moderation check due at once.
constexpr double kVoiceCheckDueNowS = -1000.0;


// A stand is the build a warrior of class 1 in the stand's weapons would save:
// armour laid bone by bone, or slot by slot through the armour-slot rule, so
// the saved build names each worn piece as the warrior's own export would.
SavedBuildConfig make_stand_from_state(const StandSpec& spec) {
    CombatantState st{};
    st.loadout = 1;
    cf::custom_loadout(st) = 1;
    st.main_weapon = spec.main;
    st.offhand = spec.offhand;
    st.spell_element = spec.element;
    st.belt_sidearm = kStarterSidearm;
    for (int8_t bone : spec.bones) {
        if (bone < 0) continue;
        st.bone_armor[bone] = spec.armour_kind;
        st.worn_armor = static_cast<uint16_t>(st.worn_armor | (1u << bone));
    }
    for (ArmorSlotId slot = 0; slot < kArmorSlotCount; ++slot) {
        if ((spec.slots >> slot & 1u) != 0) apply_armor_slot_to_state(st, slot, spec.armour_kind);
    }
    return export_saved_build_from_state(st, spec.name);
}

}  // namespace

std::string make_session_key(const std::string& instance, uint64_t player_id, uint64_t generation) {
    return instance + ":" + std::to_string(player_id) + ":" + std::to_string(generation);
}

std::array<SavedBuildConfig, kArmoryStandCount> make_default_armory_stands() {
    std::array<SavedBuildConfig, kArmoryStandCount> stands{};
    for (size_t i = 0; i < stands.size(); ++i) stands[i] = make_stand_from_state(kStands[i]);
    return stands;
}

std::vector<CustomClassConfig> make_custom_classes_from_stands(
    const std::array<SavedBuildConfig, kArmoryStandCount>& stands) {
    std::vector<CustomClassConfig> classes;
    for (const SavedBuildConfig& stand : stands) {
        if (stand.has_build == 0) continue;
        CustomClassConfig c{};
        c.enabled = 1;
        c.crest = default_crest_for_weapon(stand.mainWeapon);
        c.build = stand;
        c.actions = build_default_actions_for_weapon(stand.mainWeapon, stand.beltSidearm, kNoClassSwitch, kNoClassSwitch);
        classes.push_back(c);
    }
    if (classes.empty()) return make_default_custom_classes();
    return classes;
}

void sanitize_session_field_sack(std::array<uint8_t, 3>& slots, size_t n) {
    bool kept[256] = {};
    for (uint8_t& slot : slots) {
        if (slot < n && !kept[slot]) {
            kept[slot] = true;
        } else {
            slot = hub::kEmptyClassSlot;
        }
    }
    const bool none = std::all_of(slots.begin(), slots.end(), [&](uint8_t s) { return s >= n; });
    if (none && n >= 1) slots = {0, static_cast<uint8_t>(n < 2 ? 255 : 1), static_cast<uint8_t>(n < 3 ? 255 : 2)};
}


std::vector<InventoryItem> make_starter_vault() {
    std::vector<InventoryItem> v;
    v.reserve(26);
    for (uint8_t kind : {0, 1, 2, 4, 3, 6, 5}) v.push_back(InventoryItem{1, kind, 0, 1, static_cast<uint16_t>(0xF001 + kind), 0});
    v.push_back(InventoryItem{2, 1, 0, 1, 0xF00A, 0});
    v.push_back(InventoryItem{2, 3, 0, 1, 0xF00C, 0});
    v.push_back(InventoryItem{2, 4, 0, 1, 0xF00D, 0});
    for (uint8_t slot = 0; slot < 6; ++slot) {
        v.push_back(InventoryItem{3, kGothic, static_cast<uint8_t>(0x80 | slot), 1, static_cast<uint16_t>(0xF014 + 4 * slot), 0});
    }
    for (uint8_t slot = 0; slot < 6; ++slot) {
        v.push_back(InventoryItem{3, kBronze, static_cast<uint8_t>(0x80 | slot), 1, static_cast<uint16_t>(0xF013 + 4 * slot), 0});
    }
    for (uint8_t slot : {0, 1, 4}) {
        v.push_back(InventoryItem{3, kLinen, static_cast<uint8_t>(0x80 | slot), 1, static_cast<uint16_t>(0xF011 + 4 * slot), 0});
    }
    v.push_back(InventoryItem{4, 8, 0, 3, 0xF035, 0});
    return v;
}

RegionManager::PlayerSession* RegionManager::find_session(uint64_t player_id) {
    auto it = sessions.find(player_id);
    return it == sessions.end() ? nullptr : &it->second;
}

const RegionManager::PlayerSession* RegionManager::find_session(uint64_t player_id) const {
    auto it = sessions.find(player_id);
    return it == sessions.end() ? nullptr : &it->second;
}

uint64_t RegionManager::player_region(uint64_t player_id) const {
    if (const PlayerSession* s = find_session(player_id)) return s->region_id;
    auto route = proxied_routes.find(player_id);
    return route != proxied_routes.end() ? route->second.region_id : kHubRegionId;
}

WelcomeMsg RegionManager::add_player(uint64_t player_id, LoadoutId loadout, const char* name, bool rising) {
    ArenaSim* hub_region = region_sim(kHubRegionId);
    if (loadout >= kLoadoutCount) loadout = 1;
    const bool named = name != nullptr && name[0] != '\0';
    const CombatantState* c = hub_region != nullptr ? hub_region->add_player(player_id, loadout, named ? name : nullptr, rising)
                                                    : nullptr;

    PlayerSession s{};
    s.player_id = player_id;
    s.region_id = kHubRegionId;
    s.move_seq = 1;
    s.entity_id = c != nullptr ? c->entity_id : 0;
    s.display_name = named ? utf8_cut(std::string_view(name, strnlen(name, kHelloNameMax + 1)), kHelloNameMax)
                           : std::string("Argonaut");
    s.loadout = loadout;
    s.synced_loadout = loadout;
    s.custom_build = false;
    s.session_key = make_session_key(server_instance_id, player_id, 0);
    s.armory_stands = make_default_armory_stands();
    s.custom_classes = make_custom_classes_from_stands(s.armory_stands);
    s.class_slots = {0, 1, 2};
    sanitize_session_field_sack(s.class_slots, s.custom_classes.size());
    s.active_class = s.custom_classes.empty()
                         ? 0
                         : static_cast<uint8_t>(std::min<size_t>(loadout, s.custom_classes.size() - 1));
    s.class_shift_count = 1;
    s.class_resend_countdown = 3;
    s.vault = make_starter_vault();
    s.vault_resend = true;
    s.hearth_bind = HearthBindKind::MidHillVault;
    s.owned_cosmetics = local_sandbox ? 0x10F : 0;
    s.owned_bling_mask = local_sandbox ? 0x7FFF : 0;
    s.starter_ship_granted = !quest_goals_enabled;
    if (quest_goals_enabled) {
        s.goal_tracker.activate_or_stage_goal(builtin_quest_goal_catalog(), kStarterQuestId, 0, nullptr);
        s.goal_tracker.pin_goal(kStarterQuestId);
    }
    if (hub_region != nullptr && c != nullptr) {
        hub_region->set_player_hearth_bind(player_id, s.hearth_bind);
        hub_region->set_player_vanity(player_id, s.vanity);
        hub_region->sync_player_custom_classes(player_id, s.custom_classes, s.class_slots, s.active_class, true);
    }
    sessions.insert_or_assign(player_id, std::move(s));
    enqueue_quest_sync_for_player(player_id, false);
    // Restores the harbour ships; the player's own ship only when it is already
    // entitled (with the starter quest on, the Dockmaster grants it later).
    ensure_starter_harbor_ship(player_id, false);
    return build_player_welcome(player_id);
}

WelcomeMsg RegionManager::build_player_welcome(uint64_t player_id) const {
    WelcomeMsg w{};
    w.server_build = build_version_text();
    const PlayerSession* s = find_session(player_id);
    if (s == nullptr) return w;
    w.region_id = s->region_id;
    w.arrival_count = s->move_seq;
    w.player_id = player_id;
    w.skeleton_id = s->entity_id;
    w.sandbox = local_sandbox;
    w.session_caps = s->session_caps & 0x0F;
    if (const ArenaSim* region = region_sim(s->region_id)) {
        w.tuning = region->tuning;
        w.tuning.arena = region->arena;  // the region's own arena, as the tuning messages send it
        w.anatomy = region->anatomy;
        w.procgen = region->procgen_desc;
    }
    return w;
}

uint8_t RegionManager::player_session_caps(uint64_t player_id) const {
    const PlayerSession* s = find_session(player_id);
    return s != nullptr ? static_cast<uint8_t>(s->session_caps & 0x0F) : 0;
}

void RegionManager::update_player_identity(uint64_t player_id, const ClientHelloMsg& hello) {
    PlayerSession* s = find_session(player_id);
    if (s == nullptr) return;
    const std::string old_key = s->warrior_key;
    const bool old_backed = s->vesk_backed;
    const std::string old_session_key = s->session_key;

    if (!s->hello_received) {
        s->loadout = hello.loadout < kLoadoutCount ? hello.loadout : 1;
        s->synced_loadout = s->loadout;
        s->race = hello.race <= 1 ? hello.race : 0;
    }
    s->ticket_rejected = false;
    // The hello's name is outside text: bounded to what the wire allows and
    // cleaned as chat is, since every other player sees it.
    const std::string hello_name = sanitize_chat_text(hello.name, kHelloNameMax);
    auto become_guest = [&]() {
        s->vesk_backed = false;
        s->warrior_key.clear();
        s->personal_crypt_region = 0;
        s->session_ticket.clear();
        s->session_caps = 0;
        if (!hello_name.empty()) s->display_name = hello_name;
    };
    if (!ticket_secret.empty()) {
        if (hello.session_ticket.empty() || hello.session_ticket.size() > kSessionTicketMax) {
            become_guest();
            if (!hello.session_ticket.empty()) s->ticket_rejected = true;
        } else {
            const VerifiedTicketClaims claims =
                verify_tw1_ticket(hello.session_ticket, ticket_secret, 0, ticket_max_lifetime_s);
            if (!claims.ok) {
                become_guest();
                s->ticket_rejected = true;
            } else {
                s->vesk_backed = true;
                s->warrior_key = claims.sub;
                s->session_caps = static_cast<uint8_t>(claims.caps & 0x0F);
                const std::string ticket_name = sanitize_chat_text(claims.name, kHelloNameMax);
                if (!ticket_name.empty()) s->display_name = ticket_name;
                else if (!hello_name.empty()) s->display_name = hello_name;
                s->personal_crypt_region = (claims.crypt_region_id >= 10000 && claims.crypt_region_id <= 99999)
                                               ? static_cast<uint64_t>(claims.crypt_region_id)
                                               : allocate_personal_crypt_region_id(claims.sub);
                s->session_ticket = hello.session_ticket;
            }
        }
    } else {
        // No secret to verify with: the client's own "registered" flag is
        // believed only in local sandbox mode; a public server keeps it a guest.
        if (!hello_name.empty()) s->display_name = hello_name;
        s->vesk_backed = local_sandbox && hello.registered;
        s->session_ticket.clear();
        s->warrior_key.clear();
        s->personal_crypt_region = 0;
        s->session_caps = 0;
    }

    // A loadout in use that names no preset falls back to the warrior's own.
    if (s->synced_loadout >= kLoadoutCount) s->synced_loadout = s->loadout;

    ArenaSim* region = region_sim(s->region_id);
    if (region != nullptr) {
        region->set_player_identity(player_id, s->display_name, s->loadout);
        region->set_player_race(player_id, s->race);
        region->set_player_tomb_eligibility(player_id, s->vesk_backed && !s->warrior_key.empty());
    }
    s->hello_received = true;

    if (s->warrior_key != old_key || s->vesk_backed != old_backed) {
        ++s->session_generation;
        ++s->merc_generation;
        s->session_key = make_session_key(server_instance_id, player_id, s->session_generation);

        // The old identity's mercenaries leave with it and are paid back under
        // the old connection; the new warrior gets back any contract that is
        // not this connection's (one left open by an earlier connection).
        if (region != nullptr) region->dismiss_mercenaries(player_id, true, nullptr);
        if (vesk_sync_enabled && !old_key.empty() && !old_session_key.empty()) {
            merc_lifecycle_requests.push_back(hub::connection_merc_release(old_key, old_session_key, ""));
        }
        if (vesk_sync_enabled && s->vesk_backed && !s->warrior_key.empty()) {
            merc_lifecycle_requests.push_back(hub::connection_merc_release(s->warrior_key, "", s->session_key));
        }
        s->crypt_fetch_in_flight = false;
        s->crypt_fetch_started = false;
        s->crypt_fetch_attempts = 0;
        s->crypt_fetch_wait = 0.0f;
        s->crypt_refetch_countdown = 0.0f;
        s->hydrated = false;
        s->vault_loaded = false;
        // build_applied stays: the combatant keeps the build it wears, and a
        // session that has applied one fetches none for the new identity.
        s->deferred_build_pending = false;
        const bool sandbox_wardrobe = !s->vesk_backed && local_sandbox;
        s->owned_cosmetics = sandbox_wardrobe ? 0x10F : 0;
        s->owned_bling_mask = sandbox_wardrobe ? 0x7FFF : 0;
        s->vanity = VanityLoadout{};
        s->first_rise_done = false;
        s->fortress_lookup_pending = false;
        s->guild_id.clear();
        s->guild_id_hash = 0;
        s->guild_tag.clear();
        s->guild_officer = false;
        s->guild_rank = 2;
        if (region != nullptr) {
            region->set_player_guild(player_id, 0, std::string());
            region->guild_ranks[player_id] = s->guild_rank;
            region->set_player_vanity(player_id, s->vanity);
        }

        // A backed warrior stays muted until its first moderation check
        // answers; a player that was backed and no longer is keeps whatever
        // standing it had, and is never checked again under this identity.
        if (vesk_sync_enabled && !local_sandbox) {
            if (s->vesk_backed && !s->warrior_key.empty()) {
                sanctioned_players.insert(player_id);
                voice_check_at_s[player_id] = kVoiceCheckDueNowS;
                voice_mute_initial.push_back(VoiceMuteRefreshRequest{player_id, s->warrior_key});
            } else {
                if (old_backed) sanctioned_players.insert(player_id);
                voice_check_at_s.erase(player_id);
                voice_check_backoff_s.erase(player_id);
            }
        }
    }

    if (!s->vesk_backed || s->warrior_key.empty()) return;
    if (warrior_has_pending_trade_settle(s->warrior_key)) return;
    deliver_pending_warrior_intake(*s);
    if (!s->build_applied && !s->crypt_fetch_in_flight && !s->crypt_fetch_started) {
        s->crypt_fetch_in_flight = true;
        s->crypt_fetch_started = true;
        s->crypt_fetch_wait = 0.0f;
        s->crypt_fetch_attempts = 1;
        crypt_fetch_requests.push_back(CryptFetchRequest{player_id, s->warrior_key});
    }
}

}  // namespace tw
