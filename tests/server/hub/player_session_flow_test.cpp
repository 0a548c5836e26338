/*
 * Drives players through a RegionManager, from the join through hellos, backend answers and input
 * to the leave, and checks what each step does to the session, the region and the queues meant for
 * the backend. The usual path is add_player, then update_player_identity with a hello that wraps a
 * signed ticket, then the action under test, and last remove_player. The hub's ticket secret and
 * backend switches have to be set before the hello that depends on them. Queues keep their content
 * until drained, so tests drain them before a step whose output they count. The last tests cover
 * ship cargo and the search for the nearest dock.
 */
#include <gtest/gtest.h>
#include "shared/base/sanitizers.h"

#include <ctime>
#include <string>
#include <vector>

#include "server/hub/travel/ocean_docks.h"
#include "shared/scene/sea_islands.h"
#include "server/hub/sessions/player_join.h"
#include "server/hub/travel/region_manager.h"
#include "server/hub/sessions/session_tickets.h"

// Bytes live on the heap of the whole test program, for the flat-memory check.
#if TW_ADDRESS_SANITIZER
extern "C" size_t __sanitizer_get_current_allocated_bytes();
// AddressSanitizer brings its own allocator, so the count has to come from the sanitizer;
// mallinfo2 would not see its blocks.
static size_t live_heap_bytes() { return __sanitizer_get_current_allocated_bytes(); }
#else
#include <malloc.h>
// Counts bytes in allocated blocks only. Freed memory that the allocator keeps for reuse does not
// show up as growth.
static size_t live_heap_bytes() { return mallinfo2().uordblks; }
#endif

namespace tw {
namespace {

int64_t unix_now() { return static_cast<int64_t>(std::time(nullptr)); }

// A ticket as the backend signs it: valid for an hour, with the agent and
// teleport rights and a crypt id outside the crypt range (the hub allocates one).
std::string good(const std::string& sub, const std::string& secret, int64_t lifetime_s = 3600) {
    // The ticket is issued ten seconds in the past and expires at now - 10 + lifetime_s. The
    // default leaves 3590 seconds, while a lifetime of 5 gives a ticket that ran out five seconds
    // ago, which is how the expired case is made.
    const int64_t now = unix_now();
    return sign_tw1_ticket(sub, "Bones", 100000, now - 10, now - 10 + lifetime_s, secret, 0x13);
}

// The registered flag is only the client's own claim, and the ticket is what the hub can verify.
// An empty ticket makes a guest's hello.
ClientHelloMsg hello(const std::string& ticket, bool registered = false) {
    ClientHelloMsg h{};
    h.name = "Bones";
    h.loadout = 2;
    h.session_ticket = ticket;
    h.registered = registered;
    return h;
}

// Every per-player entry the hub and the hub region keep.
size_t per_player_entries(RegionManager& hub, uint64_t id) {
    // Adds up the entries of every kind, so 0 means that nothing of the player is left, while a
    // higher sum does not say which container holds it. A new per-player container has to be added
    // here, or a leave that forgets it would go unnoticed.
    ArenaSim& home = *hub.region_sim(1);
    size_t n = hub.sessions.count(id) + hub.player_crews.count(id) + hub.whale_maw_returns.count(id) +
               hub.whale_maw_ships.count(id) + hub.coastal_swimmer_positions.count(id) +
               hub.crypt_lift_riders.count(id);
    for (const auto& r : hub.crypt_fetch_requests) n += r.player_id == id;
    for (const auto& q : hub.quest_syncs) n += q.player_id == id;
    for (const auto& c : hub.chat_relays) n += c.player_id == id;
    for (const auto& e : hub.private_events) n += e.player_id == id;
    for (const auto& v : hub.loot_roll_syncs) n += v.player_id == id;
    for (const auto& v : hub.trade_syncs) n += v.player_id == id;
    n += hub.chat_rate.count(id) + hub.voice_rate.count(id) + hub.last_report_s.count(id);
    for (const auto& [pid, pin] : home.chart_pins) n += pid == id;
    // Counts the warrior itself if it still has a place in the hub region.
    n += home.find_player_combatant(id) != nullptr;
    return n;
}

// Joins with loadout 4 and no name, then checks the welcome message and everything a new session
// starts with.
TEST(PlayerJoin, StarterContentAndWelcome) {
    RegionManager hub(0);
    // Switched on before the join, since the starting goal is given out while the player is added.
    hub.quest_goals_enabled = true;
    const WelcomeMsg w = hub.add_player(11, 4, nullptr, true);
    EXPECT_EQ(w.player_id, 11u);
    EXPECT_EQ(w.region_id, 1u);
    EXPECT_EQ(w.arrival_count, 1u);
    EXPECT_NE(w.skeleton_id, 0u);
    EXPECT_EQ(w.session_caps, 0);
    const RegionManager::PlayerSession& s = hub.sessions.at(11);
    EXPECT_EQ(s.display_name, "Argonaut");
    EXPECT_EQ(s.vault.size(), 26u);
    EXPECT_EQ(s.vault.back(), (InventoryItem{4, 8, 0, 3, 0xF035, 0}));
    EXPECT_EQ(s.custom_classes.size(), 5u);
    // The loadout chosen at the join is also the index of the active class, the last of the five
    // starter classes.
    EXPECT_EQ(s.active_class, 4);
    // The Gothic Knight is dressed slot by slot: gothic plate on all six
    // slots covers every bone, the jaw included, and names each piece.
    const SavedBuildConfig& gothic = s.armory_stands[2];
    EXPECT_EQ(std::string(gothic.standName), "III. Gothic Knight");
    for (uint8_t bone = 0; bone < 12; ++bone) EXPECT_EQ(gothic.boneArmor[bone], 4) << int(bone);
    EXPECT_EQ(gothic.mainWeapon, 1);
    EXPECT_EQ(gothic.spellElement, 2);
    EXPECT_EQ(gothic.beltSidearm, 3);
    // The first three entries of slotItemDefIds belong to weapons and the next six to armour, so
    // the armour slots are read from index 3.
    for (int slot = 0; slot < 6; ++slot) EXPECT_NE(gothic.slotItemDefIds[3 + slot], 0) << slot;
    // The key is made of the server instance, the player id and a counter that starts at 0 and
    // rises with each change of identity. Later tests see :1, :2 and :3.
    EXPECT_EQ(s.session_key, hub.server_instance_id + ":11:0");
    ASSERT_EQ(s.goal_tracker.goals.size(), 1u);
    EXPECT_EQ(s.goal_tracker.pinned, (std::vector<uint32_t>{1}));
    EXPECT_FALSE(s.starter_ship_granted);
}

// Every starter stand is saved as its warrior would save it: each weapon and
// each worn armour piece is named by its item definition, so the stand's
// pieces can be found in the vault and the backend keeps what it shows.
TEST(PlayerJoin, StarterStandsNameEveryPieceTheyWear) {
    // Each row lists nine item definitions, three for weapons and then six for armour, and 0
    // stands for an empty slot. Rows have to be in the order of the stands, because they are
    // matched by index.
    struct Case { const char* name; std::array<uint16_t, 9> ids; };
    const Case cases[] = {
        {"I. Skirmisher", {0xF001, 0xF00A, 0xF004, 0, 0, 0, 0, 0, 0}},
        {"II. Argonaut", {0xF001, 0xF00A, 0xF004, 0xF013, 0xF017, 0xF01B, 0, 0, 0xF027}},
        {"III. Gothic Knight", {0xF002, 0, 0xF004, 0xF014, 0xF018, 0xF01C, 0xF020, 0xF024, 0xF028}},
        {"IV. Shroud Weaver", {0xF007, 0, 0xF004, 0xF011, 0xF015, 0, 0, 0xF021, 0}},
        {"V. Crypt Warden", {0xF003, 0, 0xF004, 0, 0xF016, 0xF01A, 0xF01E, 0, 0}},
    };
    const auto stands = make_default_armory_stands();
    for (size_t i = 0; i < stands.size(); ++i) {
        EXPECT_EQ(std::string(stands[i].standName), cases[i].name);
        for (size_t k = 0; k < cases[i].ids.size(); ++k) {
            EXPECT_EQ(stands[i].slotItemDefIds[k], cases[i].ids[k]) << cases[i].name << " slot " << k;
        }
    }
    // The bone-by-bone stands wear exactly their listed bones.
    struct Bones { size_t stand; uint8_t kind; uint16_t mask; };
    // Bit n of the mask stands for bone n. For stand 4, 0xf2 has bits 1, 4, 5, 6 and 7 set, so
    // those five bones wear kind 2. The other seven must read 0, so a bone armoured by mistake
    // fails too.
    for (const Bones& b : {Bones{1, 3, 0xa56}, Bones{3, 1, 0x507}, Bones{4, 2, 0xf2}}) {
        for (uint8_t bone = 0; bone < 12; ++bone) {
            EXPECT_EQ(stands[b.stand].boneArmor[bone], (b.mask >> bone & 1u) != 0 ? b.kind : 0)
                << "stand " << b.stand << " bone " << int(bone);
        }
    }
}

// The loadout in use starts as the one the warrior joined or first said
// hello with; one that names no preset falls back to the warrior's own.
TEST(PlayerIdentity, TheLoadoutInUseFollowsTheJoinAndTheFirstHello) {
    RegionManager hub(0);
    hub.add_player(1, 4, nullptr, true);
    EXPECT_EQ(hub.sessions.at(1).synced_loadout, 4);
    EXPECT_FALSE(hub.sessions.at(1).custom_build);
    // kLoadoutCount is one past the last preset and so names none. Both hellos below have to deal
    // with a value like this.
    hub.sessions.at(1).synced_loadout = kLoadoutCount;
    ClientHelloMsg h = hello("");
    h.loadout = 3;
    hub.update_player_identity(1, h);
    EXPECT_EQ(hub.sessions.at(1).loadout, 3);
    EXPECT_EQ(hub.sessions.at(1).synced_loadout, 3);
    // A later hello keeps both, but still repairs a loadout in use of none.
    hub.sessions.at(1).synced_loadout = kLoadoutCount;
    // The hello now asks for loadout 0. The repaired value is 3, so it comes from the session's
    // own loadout and not from the new message.
    h.loadout = 0;
    hub.update_player_identity(1, h);
    EXPECT_EQ(hub.sessions.at(1).loadout, 3);
    EXPECT_EQ(hub.sessions.at(1).synced_loadout, 3);
}

// Checks that a field sack holds only classes that exist, each at most once, and reads two entries
// of the weapon crest table.
TEST(PlayerJoin, FieldSackAndCrestRules) {
    // n is the number of classes, and 255 marks an empty place. With 4 classes, {3, 3, 1} loses
    // its second 3. With 2 classes, {7, 8, 9} has no valid entry left, so the sack is filled again
    // from class 0 with as many as exist, which gives {0, 1, 255}.
    struct Case { std::array<uint8_t, 3> in; size_t n; std::array<uint8_t, 3> want; };
    for (const Case& c : {Case{{3, 3, 1}, 4, {3, 255, 1}}, Case{{7, 8, 9}, 2, {0, 1, 255}}, Case{{0, 1, 2}, 5, {0, 1, 2}},
                          Case{{9, 9, 9}, 1, {0, 255, 255}}}) {
        std::array<uint8_t, 3> s = c.in;
        sanitize_session_field_sack(s, c.n);
        EXPECT_EQ(s, c.want);
    }
    EXPECT_EQ(default_crest_for_weapon(22), 11);
    EXPECT_EQ(default_crest_for_weapon(24), 0);
}

// Sends the same valid hello twice. The first turns the guest into a backed warrior, and the
// second must change nothing and ask the backend for nothing.
TEST(PlayerIdentity, VerifiedTicketBacksTheSessionAndQueuesOneFetch) {
    RegionManager hub(0);
    hub.ticket_secret = "s3cret";
    hub.add_player(1, 1, nullptr, true);
    hub.update_player_identity(1, hello(good("w-1", "s3cret")));
    hub.update_player_identity(1, hello(good("w-1", "s3cret")));
    const RegionManager::PlayerSession& s = hub.sessions.at(1);
    EXPECT_TRUE(s.vesk_backed);
    EXPECT_EQ(s.warrior_key, "w-1");
    // The ticket was signed with 0x13, and the session is expected to hold 0x03 of it.
    EXPECT_EQ(s.session_caps, 0x03);
    EXPECT_EQ(hub.player_session_caps(1), 0x03);
    // The ticket's crypt id of 100000 is just above the range, so the hub picks an id of its own
    // between 10000 and 99999.
    EXPECT_GE(s.personal_crypt_region, 10000u);
    EXPECT_LE(s.personal_crypt_region, 99999u);
    // The counter stands at 1 after two hellos, because the second one brought no new identity.
    EXPECT_EQ(s.session_key, hub.server_instance_id + ":1:1");
    EXPECT_EQ(s.loadout, 2);
    EXPECT_EQ(hub.drain_crypt_fetch_requests().size(), 1u) << "the second hello queues no second fetch";
}

// Sends two hellos with different loadouts and reads the warrior in the region as well as the
// session, since the two must agree.
TEST(PlayerIdentity, TheFirstHelloDressesTheNewWarriorInItsLoadout) {
    // The server admits a warrior with loadout 1 before the client's hello
    // says which it wants; the first hello's loadout is the one it plays.
    RegionManager hub(0);
    hub.add_player(1, 1, nullptr, true);
    ClientHelloMsg h = hello("");
    h.loadout = 3;
    hub.update_player_identity(1, h);
    const CombatantState* st = hub.region_sim(1)->find_player_combatant(1);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(hub.sessions.at(1).loadout, 3);
    EXPECT_EQ(st->loadout, 3);
    // A later hello keeps the warrior as it is.
    h.loadout = 0;
    hub.update_player_identity(1, h);
    EXPECT_EQ(hub.region_sim(1)->find_player_combatant(1)->loadout, 3);
}

// Changes the ticket's warrior on a live connection. Everything that belonged to the old one has
// to go, and work still under way for it must not touch the new one.
TEST(PlayerIdentity, SwitchingWarriorsRotatesTheKeyAndResetsTheOldIdentity) {
    RegionManager hub(0);
    hub.ticket_secret = "s";
    hub.add_player(1, 1, nullptr, true);
    hub.update_player_identity(1, hello(good("w-1", "s")));
    RegionManager::PlayerSession& s = hub.sessions.at(1);
    // Fills the session with values that differ from the defaults, so that each reset can be seen.
    // A guild rank of 0 has to come back as 2, the rank of a plain member.
    s.guild_rank = 0;
    s.guild_id = "g";
    s.owned_cosmetics = 3;
    s.hydrated = true;
    // Removes the fetch queued for w-1, so that the single one found later is for w-2.
    hub.drain_crypt_fetch_requests();
    hub.update_player_identity(1, hello(good("w-2", "s")));
    EXPECT_EQ(s.warrior_key, "w-2");
    EXPECT_EQ(s.session_key, hub.server_instance_id + ":1:2");
    EXPECT_EQ(s.guild_rank, 2);
    EXPECT_TRUE(s.guild_id.empty());
    EXPECT_EQ(s.owned_cosmetics, 0);
    EXPECT_FALSE(s.hydrated);
    const auto fetches = hub.drain_crypt_fetch_requests();
    ASSERT_EQ(fetches.size(), 1u) << "the new warrior's build is fetched";
    EXPECT_EQ(fetches[0].warrior_key, "w-2");
    // The failure names w-1 while the fetch under way is for w-2, so it is ignored. Were the flag
    // cleared, the session would forget that an answer for w-2 is still to come.
    hub.note_crypt_fetch_failed(1, "w-1");
    EXPECT_TRUE(s.crypt_fetch_in_flight) << "a late failure of the old warrior's fetch changes nothing";

    // A session that has applied a build keeps that mark across an identity
    // change, and the region's guild rank follows the session's reset.
    ArenaSim& home = *hub.region_sim(1);
    // Clears both fetch marks and leaves build_applied set. That makes build_applied the only
    // thing that can hold back another fetch for w-3.
    s.build_applied = true;
    s.crypt_fetch_in_flight = false;
    s.crypt_fetch_started = false;
    // The region keeps its own copy of the guild rank beside the session's. A copy left unreset
    // would give w-3 the rank of the warrior before it.
    home.guild_ranks[1] = 0;
    hub.update_player_identity(1, hello(good("w-3", "s")));
    EXPECT_EQ(s.session_key, hub.server_instance_id + ":1:3");
    EXPECT_TRUE(s.build_applied) << "an identity change keeps build_applied";
    EXPECT_TRUE(hub.drain_crypt_fetch_requests().empty()) << "an applied build is not fetched again";
    ASSERT_EQ(home.guild_ranks.count(1), 1u);
    EXPECT_EQ(home.guild_ranks.at(1), 2) << "the region's guild rank is reset to member";
}

// Takes one connection through w-1, w-2, a guest and w-3. Each change must settle the mercenary
// contracts of the warrior who leaves and of the one who arrives, and set up the voice check
// again.
TEST(PlayerIdentity, IdentityChangeRefundsMercenariesAndSchedulesTheVoiceCheck) {
    RegionManager hub(0);
    hub.ticket_secret = "s";
    hub.vesk_sync_enabled = true;
    hub.add_player(1, 1, nullptr, true);
    hub.update_player_identity(1, hello(good("w-1", "s")));
    const std::string first_key = hub.sessions.at(1).session_key;
    auto refunds = hub.drain_merc_lifecycle_requests();
    ASSERT_EQ(refunds.size(), 1u) << "a guest had no warrior to refund; the new one gets the others' contracts back";
    EXPECT_EQ(refunds[0].employer_warrior_key, "w-1");
    // The record for a newly arrived warrior names the connection to leave out and has no session
    // key of its own. It covers contracts from that warrior's other connections and spares the
    // present one.
    EXPECT_EQ(refunds[0].excluded_session_key, first_key);
    EXPECT_TRUE(refunds[0].session_key.empty());
    EXPECT_EQ(hub.sanctioned_players.count(1), 1u) << "muted until the first check answers";
    EXPECT_EQ(hub.voice_check_at_s.at(1), -1000.0);
    ASSERT_EQ(hub.drain_voice_mute_initial_requests().size(), 1u);

    ArenaSim& home = *hub.region_sim(1);
    // Hires straight in the region, without the backend, so that the identity change finds a
    // mercenary to send away.
    ASSERT_NE(home.hire_mercenary(1, 1, 1, nullptr, 0, 0, "c-9", nullptr), 0u);
    hub.update_player_identity(1, hello(good("w-1", "s")));
    EXPECT_TRUE(hub.drain_merc_lifecycle_requests().empty()) << "the same warrior again changes nothing";
    EXPECT_EQ(home.count_player_mercenaries(1), 1);

    hub.update_player_identity(1, hello(good("w-2", "s")));
    refunds = hub.drain_merc_lifecycle_requests();
    // One record pays back w-1 for contracts made under the old key, and the other clears w-2's
    // contracts from every connection but the new one. The old warrior's record comes first.
    ASSERT_EQ(refunds.size(), 2u);
    EXPECT_EQ(refunds[0].kind, hub::MercLifecycleKind::Dismiss) << "connection keys travel on a dismiss record";
    EXPECT_EQ(refunds[1].kind, hub::MercLifecycleKind::Dismiss);
    EXPECT_EQ(refunds[0].employer_warrior_key, "w-1");
    EXPECT_EQ(refunds[0].session_key, first_key) << "the old warrior is paid back under the old connection";
    EXPECT_EQ(refunds[1].employer_warrior_key, "w-2");
    EXPECT_EQ(refunds[1].excluded_session_key, hub.sessions.at(1).session_key);
    EXPECT_EQ(home.count_player_mercenaries(1), 0) << "the old identity's mercenaries leave with it";

    // Dropping the ticket: the player stays muted and is never checked again.
    hub.update_player_identity(1, hello(""));
    EXPECT_EQ(hub.sanctioned_players.count(1), 1u);
    EXPECT_EQ(hub.voice_check_at_s.count(1), 0u);
    refunds = hub.drain_merc_lifecycle_requests();
    ASSERT_EQ(refunds.size(), 1u) << "only the old warrior's refund; a guest has none of its own";
    EXPECT_EQ(refunds[0].employer_warrior_key, "w-2");

    // Leaving with a mercenary refunds it and forgets the sanction state.
    hub.update_player_identity(1, hello(good("w-3", "s")));
    // Drops the records caused by the change to w-3, so that the one counted below comes from the
    // leave.
    hub.drain_merc_lifecycle_requests();
    ASSERT_NE(home.hire_mercenary(1, 1, 1, nullptr, 0, 0, "c-10", nullptr), 0u);
    // The key is copied before remove_player, because the session that holds it is gone
    // afterwards.
    const std::string last_key = hub.sessions.at(1).session_key;
    hub.remove_player(1);
    refunds = hub.drain_merc_lifecycle_requests();
    ASSERT_EQ(refunds.size(), 1u);
    EXPECT_EQ(refunds[0].employer_warrior_key, "w-3");
    EXPECT_EQ(refunds[0].session_key, last_key);
    EXPECT_EQ(hub.sanctioned_players.count(1), 0u);
    EXPECT_EQ(hub.voice_check_at_s.count(1), 0u);
    EXPECT_TRUE(hub.drain_voice_mute_initial_requests().empty());
}

// Covers both ways to have no voice check, then makes sure that a change of warrior queues no
// refunds without the backend.
TEST(PlayerIdentity, NoVoiceCheckInSandboxOrWithoutTheBackend) {
    for (const bool sandbox : {false, true}) {
        RegionManager hub(0);
        hub.ticket_secret = "s";
        // The loop value serves for two settings. In the first round the backend is off and the
        // hub is public; in the second it is on but the hub is a sandbox. Either one alone has to
        // be enough to leave the player unmuted and unchecked.
        hub.vesk_sync_enabled = sandbox;  // backend off, or on but in sandbox mode
        hub.local_sandbox = sandbox;
        hub.add_player(1, 1, nullptr, true);
        hub.update_player_identity(1, hello(good("w-1", "s")));
        EXPECT_TRUE(hub.sanctioned_players.empty()) << sandbox;
        EXPECT_TRUE(hub.drain_voice_mute_initial_requests().empty()) << sandbox;
    }
    RegionManager hub(0);
    hub.ticket_secret = "s";
    hub.add_player(1, 1, nullptr, true);
    hub.update_player_identity(1, hello(good("w-1", "s")));
    hub.update_player_identity(1, hello(good("w-2", "s")));
    EXPECT_TRUE(hub.drain_merc_lifecycle_requests().empty()) << "no refunds while the backend is off";
}

// Every other player sees a hello's name: control bytes go, spaces fold, and
// a name of nothing but them leaves the one the session had.
TEST(PlayerIdentity, HelloNamesAreCleanedAsChatIs) {
    // The bell and line end vanish from the first name, and runs of spaces shrink to one in the
    // second. The third is empty after cleaning, so the session keeps Argonaut, the name it was
    // given at the join.
    struct Case { const char* name; const char* want; };
    for (const Case& c : {Case{"Bo\x07nes\r\n", "Bones"}, Case{"  Old   Salt ", "Old Salt"},
                          Case{"\x01\x02 \t", "Argonaut"}}) {
        RegionManager hub(0);
        hub.add_player(1, 1, nullptr, true);
        ClientHelloMsg h = hello("");
        h.name = c.name;
        hub.update_player_identity(1, h);
        EXPECT_EQ(hub.sessions.at(1).display_name, c.want) << c.want;
    }
}

// Tries every way a hello can fall short of a verified ticket, and separates a ticket that was
// refused from one that was not offered or could not be checked.
TEST(PlayerIdentity, WithoutAVerifiedTicketTheSessionIsAGuest) {
    // backed and rejected are the expected results. rejected is true only when a ticket was sent
    // to a hub that has a secret. No ticket, or no secret to check it with, gives a plain guest
    // without the mark.
    struct Case { const char* name; const char* secret; std::string ticket; bool registered; bool sandbox;
                  bool backed; bool rejected; };
    for (const Case& c : {
             Case{"ticket signed under another secret", "s", good("w-2", "other"), true, false, false, true},
             Case{"expired ticket", "s", good("w-2", "s", 5), true, false, false, true},
             Case{"ticket living longer than a day", "s", good("w-2", "s", 24 * 3600 + 1), true, false, false, true},
             Case{"not a ticket", "s", "good:w-2", true, false, false, true},
             Case{"no ticket with secret", "s", "", true, false, false, false},
             Case{"client flag, public server", "", good("w-2", "s"), true, false, false, false},
             Case{"client flag, local sandbox", "", "", true, true, true, false},
         }) {
        RegionManager hub(0);
        hub.ticket_secret = c.secret;
        hub.local_sandbox = c.sandbox;
        hub.add_player(1, 1, nullptr, true);
        hub.update_player_identity(1, hello(c.ticket, c.registered));
        const RegionManager::PlayerSession& s = hub.sessions.at(1);
        EXPECT_EQ(s.vesk_backed, c.backed) << c.name;
        EXPECT_EQ(s.ticket_rejected, c.rejected) << c.name;
        // The sandbox row counts as backed and still has no warrior key. A key comes only from a
        // verified ticket, and without one there is no build to fetch.
        EXPECT_TRUE(s.warrior_key.empty()) << c.name;
        EXPECT_EQ(s.session_caps, 0) << c.name;
        EXPECT_TRUE(hub.crypt_fetch_requests.empty()) << c.name;
        EXPECT_EQ(s.display_name, "Bones") << c.name;
    }
}

// Delivers the same fetch answer twice, first under another warrior's key and then under the right
// one, with a vault larger than a session may hold.
TEST(PlayerIdentity, ForgedFetchAnswerForAnotherWarriorIsIgnoredAndHostileVaultIsCapped) {
    RegionManager hub(0);
    hub.ticket_secret = "s";
    hub.add_player(1, 1, nullptr, true);
    hub.update_player_identity(1, hello(good("w-1", "s")));
    CryptBuildFetchResult answer;
    answer.player_id = 1;
    answer.warrior_key = "w-other";
    answer.ok = true;
    answer.equipped_loadout = 2;
    answer.has_vault = true;
    answer.vault_items.assign(500, InventoryItem{1, 0, 0, 1, 0xF001, 0});
    hub.apply_authoritative_vesk_build(answer);
    RegionManager::PlayerSession& s = hub.sessions.at(1);
    // 26 is the size of the starter vault, so nothing of the wrong answer was taken over, although
    // its player id was right.
    EXPECT_EQ(s.vault.size(), 26u);
    EXPECT_FALSE(s.vault_loaded);
    answer.warrior_key = "w-1";
    // Only the warrior key differs from the first delivery. Of the 500 items sent, the first limit
    // reached is the vault's 256.
    hub.apply_authoritative_vesk_build(answer);
    EXPECT_EQ(s.vault.size(), 256u) << "the stored vault is taken whole, up to its 256 items";
    EXPECT_TRUE(s.vault_loaded);
    EXPECT_TRUE(s.build_applied || s.deferred_build_pending) << "applied now or when the combatant is idle";
}

// What still waits for a leaving warrior's intake is kept for its next
// visit: empty entries are not, and the per-warrior cap holds on leaving too.
TEST(PlayerLeave, WaitingDeliveriesAreKeptForTheWarriorWithinTheCap) {
    // Two of the three queued entries hold an item. 0 stored + 2 gives 2, one below the cap + 2
    // stops at the cap, and a full store stays as it is.
    struct Case { size_t already; size_t want; };
    for (const Case& c : {Case{0, 2}, Case{hub::kOfflineDeliveryPerWarriorCap - 1, hub::kOfflineDeliveryPerWarriorCap},
                          Case{hub::kOfflineDeliveryPerWarriorCap, hub::kOfflineDeliveryPerWarriorCap}}) {
        RegionManager hub(0);
        hub.ticket_secret = "s";
        hub.add_player(1, 1, nullptr, true);
        hub.update_player_identity(1, hello(good("w-1", "s")));
        const InventoryItem flask{4, 8, 0, 1, 0xF035, 0};
        hub.offline_warrior_intake["w-1"].assign(c.already, flask);
        hub.sessions.at(1).delivery_queue = {flask, InventoryItem{}, InventoryItem{1, 2, 0, 1, 0xF003, 0}};
        hub.remove_player(1);
        const auto& kept = hub.offline_warrior_intake["w-1"];
        EXPECT_EQ(kept.size(), c.want) << "already " << c.already;
        for (const InventoryItem& item : kept) EXPECT_NE(item.category, 0) << "already " << c.already;
    }
}

// Gives one player an entry of many kinds, plays thirty ticks, then removes it and checks that no
// entry is left and that its waiting items went to the right place.
TEST(PlayerLeave, JoinPlayLeaveLeavesNoPerPlayerEntry) {
    RegionManager hub(0);
    hub.ticket_secret = "s";
    hub.add_player(1, 1, nullptr, true);
    hub.update_player_identity(1, hello(good("w-1", "s")));
    RegionManager::PlayerSession& s = hub.sessions.at(1);
    // The player leads a crew of one, so its leaving has to remove the crew as well as the link in
    // player_crews.
    hub.crews[7] = RegionManager::CrewGroup{7, "", 1, {1}};
    hub.player_crews[1] = 7;
    hub.whale_maw_returns[1] = Vec3{};
    hub.chat_rate[1] = {};
    hub.last_report_s[1] = 0.0;
    hub.enqueue_loot_roll_sync_for_player(1);
    auto* intake = hub.region_sim(1)->find_player_intake_mut(1);
    ASSERT_NE(intake, nullptr);
    (*intake)[0] = InventoryItem{4, 3, 0, 1, 0xF030, 0};
    hub.region_sim(1)->slots[0].since_combat_s = 100.0f;  // not in combat
    for (auto& slot : hub.region_sim(1)->slots) {
        if (slot.active && slot.state.player_id == 1) slot.since_combat_s = 100.0f;
    }
    ClientInputMsg in{};
    // Every round sends an input, steps the region and encodes a snapshot, so whatever per-player
    // state those calls build up exists before the leave.
    for (uint32_t i = 1; i <= 30; ++i) {
        in.seq = i;
        hub.apply_player_input(1, in);
        hub.step(1);
        std::vector<uint8_t> buf;
        hub.build_and_encode_snapshot(1, 64, buf);
    }
    // Makes sure the counter finds something first. Without this check the 0 after the leave would
    // prove little.
    ASSERT_GT(per_player_entries(hub, 1), 0u);
    s.delivery_queue.push_back(InventoryItem{4, 2, 0, 1, 0xF02F, 0});
    s.vault_loaded = true;  // the backend's stores arrived: the vault may take the intake
    // Drops the events queued so far, so that the one found after the leave is the vault sync.
    hub.drain_sync_events(true);
    hub.remove_player(1);
    EXPECT_EQ(per_player_entries(hub, 1), 0u);
    EXPECT_TRUE(hub.crews.empty());
    ASSERT_EQ(hub.offline_warrior_intake.count("w-1"), 1u) << "waiting deliveries are kept for the warrior";
    // Of the two waiting items only the one in the delivery queue is kept offline. The one in the
    // intake goes into the vault, which is why a vault sync follows.
    EXPECT_EQ(hub.offline_warrior_intake.at("w-1").size(), 1u);
    EXPECT_EQ(hub.drain_sync_events(true).size(), 1u) << "the banked intake reaches the backend as a vault sync";
}

// A player who disconnects while its session is staged for another pod: the
// plunder it carried is sunk at the backend and its held build sync goes out,
// as for a player leaving from here.
TEST(PlayerLeave, AStagedSessionGivesUpItsPlunderAndSendsItsHeldSync) {
    RegionManager hub(0);
    // Player 5 is never added to the hub and has no entry in hub.sessions. Its session exists only
    // inside the staged transfer, so remove_player has to find it there.
    hub::StagedOutgoingTransfer t{};
    t.transfer_id = 41;
    t.is_player = true;
    t.session.player_id = 5;
    t.session.vesk_backed = true;
    t.session.warrior_key = "w-5";
    t.session.carried_plunder_crates = 2;
    t.session.plunder_load = 3;
    t.session.pending_build_sync.idempotency_key = "equip:w-5:held";
    t.session.pending_build_sync.warrior_id = "w-5";
    t.session.build_sync_pending = true;
    hub.staged_transfers.emplace(t.transfer_id, t);
    hub.remove_player(5);
    EXPECT_TRUE(hub.staged_transfers.empty());
    ASSERT_EQ(hub.plunder_sink_requests.size(), 1u);
    EXPECT_EQ(hub.plunder_sink_requests[0].warrior_key, "w-5");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // The rest of the key is left open.
    EXPECT_EQ(hub.plunder_sink_requests[0].idempotency_key.rfind("plunder-sink:w-5:", 0), 0u);
    const std::vector<VeskSyncEvent> ev = hub.drain_sync_events(true);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].idempotency_key, "equip:w-5:held");
}

// Any one of the plunder marks a leaving session holds (carried crates, the
// hold's plunder load, the plunder flag kept while away from the ocean) is
// given up and sunk at the backend; a session without any sinks nothing.
TEST(PlayerLeave, AnyPlunderMarkIsSunkOnLeaving) {
    // The rows set each mark by itself, so a leave that looked at only one or two of them would
    // fail here. One sink request is expected whichever mark is set.
    struct Case { const char* label; uint8_t carried; uint16_t load; bool flag; size_t sinks; };
    for (const Case& c : {Case{"nothing", 0, 0, false, 0}, Case{"carried crates", 2, 0, false, 1},
                          Case{"plunder load", 0, 3, false, 1}, Case{"the plunder flag alone", 0, 0, true, 1}}) {
        RegionManager hub(0);
        hub::StagedOutgoingTransfer t{};
        t.transfer_id = 42;
        t.is_player = true;
        t.session.player_id = 6;
        t.session.vesk_backed = true;
        t.session.warrior_key = "w-6";
        t.session.carried_plunder_crates = c.carried;
        t.session.plunder_load = c.load;
        t.session.stored_ship_flag = c.flag;
        hub.staged_transfers.emplace(t.transfer_id, t);
        hub.remove_player(6);
        EXPECT_EQ(hub.plunder_sink_requests.size(), c.sinks) << c.label;
    }
}

// Compares the heap before and after 200 complete visits. Each visit uses an id not seen before,
// so an entry left behind per player would add up instead of being reused.
TEST(PlayerLeave, TwoHundredJoinsAndLeavesKeepMemoryFlat) {
    RegionManager hub(0);
    ClientInputMsg in{};
    // Shared by all cycles, so that the buffer keeps its capacity and does not disturb the
    // measurement.
    std::vector<uint8_t> buf;
    auto cycle = [&](uint64_t id) {
        hub.add_player(id, 1, nullptr, true);
        hub.update_player_identity(id, hello(""));
        in.seq = 1;
        hub.apply_player_input(id, in);
        hub.step(1);
        hub.build_and_encode_snapshot(id, 64, buf);
        // The queues are emptied in each cycle, because events nobody collects would stay in
        // memory and look like a leak.
        hub.drain_events();
        hub.drain_quest_syncs();
        hub.drain_chat_relays();
        hub.remove_player(id);
    };
    // Warm: buffers and tables reach their size (the town's NPCs and harbour
    // workers take a few hundred ticks to set out on their first errands).
    for (uint64_t id = 1; id <= 300; ++id) cycle(id);
    const size_t live_before = live_heap_bytes();
    const size_t sessions_bucket = hub.sessions.bucket_count();
    for (uint64_t id = 1000; id < 1200; ++id) cycle(id);
    // The comparison is exact, so a few bytes left behind by a single visit are enough to fail.
    EXPECT_EQ(live_heap_bytes(), live_before) << "live heap bytes after 200 joins and leaves";
    EXPECT_TRUE(hub.sessions.empty());
    // One player is present at a time, so the session table has no reason to grow past its warmed
    // size.
    EXPECT_EQ(hub.sessions.bucket_count(), sessions_bucket);
    EXPECT_EQ(hub.region_sim(1)->player_count(), 0);
}

// Cargo action 3 sells crates and action 2 lifts them by hand. The test checks where selling
// works, how many crates can be lifted and which ones are left alone.
TEST(PlayerInput, ShipCargoActions) {
    RegionManager hub(0);
    hub.add_player(1, 1, nullptr, true);
    ArenaSim& home = *hub.region_sim(1);
    ClientInputMsg in{};
    in.cargo_action = 3;
    hub.apply_player_input(1, in);
    EXPECT_TRUE(hub.drain_loot_notices().empty()) << "no ship of one's own";
    const uint64_t id = home.spawn_ship_of_class(1, Vec3{0.0f, 0.0f, 78.4f}, 0.0f, ShipHullClass::OarSkiff, nullptr);
    ArenaSim::ShipSlot* ship = home.find_player_ship(1);
    ASSERT_TRUE(id != 0 && ship != nullptr);
    // At a hub pier the crate is sold at the home pier's price.
    struct Case { Vec3 pos; bool at_pier; };
    // The last two rows differ by 0.2 m in z, 23.9 against 24.1 from the same point, so the reach
    // of that pier ends between them. Only the ship is moved, so it is the ship's position that
    // counts.
    for (const Case& c : {Case{{0.0f, 0.0f, 78.4f}, true}, Case{{30.0f, 0.0f, 30.0f}, false},
                          Case{{-71.5f, 0.0f, 29.5f + 23.9f}, true}, Case{{-71.5f, 0.0f, 29.5f + 24.1f}, false}}) {
        ship->net.pos = c.pos;
        ship->net.cargo_crates = 1;
        hub.apply_player_input(1, in);
        const auto notices = hub.drain_loot_notices();
        if (!c.at_pier) {
            // Away from a pier the crate has to stay aboard, as no gold was paid for it.
            EXPECT_TRUE(notices.empty()) << c.pos.x << " " << c.pos.z;
            EXPECT_EQ(ship->net.cargo_crates, 1);
        } else {
            ASSERT_EQ(notices.size(), 1u) << c.pos.x << " " << c.pos.z;
            EXPECT_EQ(notices[0].notice.gold, 16);
            EXPECT_EQ(ship->net.cargo_crates, 0);
        }
    }

    // Lifting by hand: at most two crates, never the plunder's share, and an
    // empty hold drops the cargo warp lock.
    in.cargo_action = 2;
    // 4 crates less 3 of plunder leaves one free. The first lift takes it, 4 to 3, and the second
    // finds nothing it may take.
    ship->net.cargo_crates = 4;
    hub.sessions.at(1).plunder_load = 3;
    hub.apply_player_input(1, in);
    hub.apply_player_input(1, in);
    EXPECT_EQ(ship->net.cargo_crates, 3);
    EXPECT_EQ(ship->lifted_crates, 1) << "the last three crates are the plunder's";
    // With the plunder gone, three more tries move just one crate, 3 to 2. That brings the lifted
    // count to its limit of 2.
    hub.sessions.at(1).plunder_load = 0;
    for (int i = 0; i < 3; ++i) hub.apply_player_input(1, in);
    EXPECT_EQ(ship->net.cargo_crates, 2);
    EXPECT_EQ(ship->lifted_crates, 2);
    // Starts again with empty hands and one crate. Lifting it empties the hold, which clears 0x02
    // from the flags and leaves the unrelated 0x08 set.
    ship->lifted_crates = 0;
    ship->net.cargo_crates = 1;
    ship->net.flags = 0x02 | 0x08;
    hub.apply_player_input(1, in);
    EXPECT_EQ(ship->net.cargo_crates, 0);
    EXPECT_EQ(ship->net.flags, 0x08);
}

// Looks up the nearest dock for points at, just inside and just outside the radius. The home pier
// is 0, charted islands count from 1 and -1 means none in reach.
TEST(OceanDocks, NearestDockWithinTheRadius) {
    const ChartedSeaIslands isles = charted_sea_islands(0);
    const Vec3 d3 = isles[2].dock;
    struct Case { const char* what; Vec3 pos; float radius; int want; };
    // The radius itself still counts: 18.0 from the pier is a hit and 18.01 is not. The third
    // island has index 2 in the chart and comes back as 3, because 0 is taken by the home pier.
    for (const Case& c : {Case{"home pier", {0.0f, 0.0f, 78.5f}, 18.0f, 0},
                          Case{"home pier at the edge", {0.0f, 0.0f, 78.5f + 18.0f}, 18.0f, 0},
                          Case{"just outside", {0.0f, 0.0f, 78.5f + 18.01f}, 18.0f, -1},
                          Case{"third island's dock", {d3.x + 1.0f, 5.0f, d3.z}, 18.0f, 3},
                          Case{"open sea", {5000.0f, 0.0f, -5000.0f}, 18.0f, -1}}) {
        EXPECT_EQ(nearest_ocean_dock(c.pos, c.radius, 0), c.want) << c.what;
    }
}

}  // namespace
}  // namespace tw
