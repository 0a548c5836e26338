// The handlers of the server's messages, fed as wire bytes: what each kind
// leaves in the session, the feed lines and colours it pushes, and the rules
// for the pointer and the panels.
#include <gtest/gtest.h>

#include "shared/base/build_stamp.h"

#include <string>
#include <utility>
#include <vector>

#include "client/session/server_handlers.h"
#include "session_fixture.h"
#include "shared/base/utf8_text.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/wire.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {
namespace {

// Each test builds message structs, turns them into wire bytes with the protocol's own serializers
// and hands them to handle_server_packet, so encoding, decoding and handling are tested together.
// The rig owns the session and installs hooks that count or record what a handler asks of the rest
// of the client. Expectations then read both the session's fields and these records. Packets fed
// to one rig build on each other, so their order within a test matters, and counts are totals
// since the rig was made.
struct SrvLine {
    std::string text;
    FeedColour colour;
};

// The hooks capture this rig's address, so a rig must stay where it was built: a copied or moved
// one would carry hooks that still write into the first.
struct SrvRig {
    ClientSession s;
    std::vector<SrvLine> feed;
    int releases = 0, unlocks = 0, relocks = 0, update_checks = 0, tome_closes = 0;
    std::vector<bool> mouse_locks;
    // This and voice_gain are answers the hooks give back to the handlers. They are read at the
    // moment of the call, so a test may change them between two packets.
    bool modal_open = false;
    float voice_gain = 1.0f;
    std::vector<std::pair<uint64_t, size_t>> voices;

    SrvRig() {
        s.hooks.push_feed = [this](const std::string& t, const FeedColour& c) { feed.push_back({t, c}); };
        s.hooks.release_all_input = [this] { ++releases; };
        s.hooks.unlock_pointer = [this] { ++unlocks; };
        s.hooks.relock = [this] { ++relocks; };
        s.hooks.any_gameplay_modal_open = [this] { return modal_open; };
        s.hooks.request_update_check = [this] { ++update_checks; };
        s.hooks.close_command_tome = [this] { ++tome_closes; };
        s.hooks.set_mouse_lock = [this](bool on) { mouse_locks.push_back(on); };
        s.hooks.voice_gain_at = [this](const Vec3&) { return voice_gain; };
        // Keeps the speaker and the number of samples only; the sample values are checked apart,
        // by calling decode_ulaw_frame directly.
        s.hooks.push_remote_voice = [this](uint64_t id, const std::vector<float>& v, const Vec3&) {
            voices.emplace_back(id, v.size());
        };
    }
    // The serializers' results are passed as temporaries, which live until this call returns.
    void bytes(const std::vector<uint8_t>& b) { handle_server_packet(s, b.data(), b.size()); }
};

// The player is the same in every Welcome built here, so tests vary the region, the arena and the
// arrival count. A second arrival is passed as 2.
WelcomeMsg srv_welcome(uint64_t region, uint64_t skeleton, ArenaId arena, uint32_t arrival = 1) {
    WelcomeMsg w;
    w.region_id = region;
    w.skeleton_id = skeleton;
    w.player_id = 7;
    w.arrival_count = arrival;
    w.tuning.arena = arena;
    w.sandbox = true;  // a local sandbox: no update check unless a test asks
    return w;
}

// Compares with gtest's float tolerance of a few units in the last place, and expects full opacity
// as well.
void expect_colour(const FeedColour& c, float r, float g, float b) {
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
}

TEST(ServerHandlers, ArenaAnnouncementsOnARegionChange) {
    struct Case {
        ArenaId arena;
        uint8_t palette;
        const char* line;
        uint8_t chamber;
    };
    // The palette matters for the island row, whose line names the highlands. A null line means
    // that the arena is entered without any announcement.
    const Case cases[] = {
        {ArenaId::GraveyardHub, 0, "Returned to Graveyard Hub", 0},
        {ArenaId::DungeonWind, 0, "Entered Chamber 2/4: Gale Chasm (Wind)", 2},
        {ArenaId::DungeonAether, 0, "Entered Chamber 4/4: Void Archon Sanctum (Aether Boss)", 4},
        {ArenaId::BiomeIsland, 7, "Stepped ashore onto Gale-Spire Highlands!", 0},
        {ArenaId::RaidSanctum, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        // A new rig for each row, so a feed of one line can only come from this row's second
        // Welcome.
        SrvRig r;
        r.bytes(serialize_welcome(srv_welcome(1, 5, ArenaId::GraveyardHub)));
        ASSERT_TRUE(r.s.welcomed);
        EXPECT_TRUE(r.feed.empty()) << "the first Welcome announces nothing";
        // Region 1 becomes 9 and the arrival count 1 becomes 2 while the other id stays 5: a move
        // within the session, not a repeat of the first Welcome.
        WelcomeMsg next = srv_welcome(9, 5, c.arena, 2);
        next.procgen.palette = c.palette;
        r.bytes(serialize_welcome(next));
        if (c.line == nullptr) {
            EXPECT_TRUE(r.feed.empty());
            continue;
        }
        // Fatal, because the next line indexes the feed. It ends the whole test, so later rows do
        // not run after a failure here.
        ASSERT_EQ(r.feed.size(), 1u);
        EXPECT_EQ(r.feed[0].text, c.line);
        EXPECT_EQ(r.s.panels.chamber, c.chamber);
    }
}

TEST(ServerHandlers, ASameSessionWelcomeKeepsTheRegionButDropsAgentRights) {
    SrvRig r;
    WelcomeMsg w = srv_welcome(1, 5, ArenaId::GraveyardHub);
    w.sandbox = false;
    w.session_caps = kCapAgentAct;
    r.bytes(serialize_welcome(w));
    // A marker: a reset of the region's state would empty this list. It is planted after the first
    // Welcome, so that only the repeats are measured.
    r.s.jitter.entries.emplace_back();
    r.s.agent.act_drive = true;
    r.s.agent.autopilot.enabled = true;
    // The very same rights again: what the agent was doing goes on.
    r.bytes(serialize_welcome(w));
    EXPECT_EQ(r.s.jitter.entries.size(), 1u) << "nothing is reset";
    EXPECT_TRUE(r.s.agent.act_drive);
    // The new rights replace the old ones and are not added to them. With kCapAgentAct gone, both
    // the drive and the autopilot must stop, though the region stays as it was.
    w.session_caps = kCapGmObserve;
    r.bytes(serialize_welcome(w));
    EXPECT_EQ(r.s.jitter.entries.size(), 1u);
    EXPECT_EQ(r.s.session_caps, kCapGmObserve);
    EXPECT_FALSE(r.s.agent.act_drive);
    EXPECT_FALSE(r.s.agent.autopilot.enabled);
}

TEST(ServerHandlers, FirstWelcomeStepsAndAnUpdateCheckOnEveryArrival) {
    SrvRig r;
    r.s.crew.pending = true;
    r.s.crew.code = "BONES";
    // A leftover count from earlier tries; arming the invite must start again from 0.
    r.s.crew.attempts = 3;
    r.s.preferred_arena = 5;
    WelcomeMsg w = srv_welcome(1, 5, ArenaId::RaidSanctum);
    w.sandbox = false;
    // A build text unlike our own, together with sandbox off, is what makes the handler ask for an
    // update check.
    w.server_build = "0.3.0-other";
    r.bytes(serialize_welcome(w));
    // Compares the whole record: exactly one call, and it turned the lock on.
    EXPECT_EQ(r.mouse_locks, std::vector<bool>{true});
    ASSERT_EQ(r.feed.size(), 1u);
    EXPECT_EQ(r.feed[0].text, "Crew invite BONES armed - joining after Grave-Rise...");
    EXPECT_EQ(r.s.crew.attempts, 0);
    // Not an auto-server connection: an arena outside the instances becomes the preference.
    EXPECT_EQ(r.s.preferred_arena, static_cast<uint8_t>(ArenaId::RaidSanctum));
    EXPECT_EQ(r.update_checks, 1);
    EXPECT_EQ(r.tome_closes, 1);
    // Another region of the same session: the updater is asked again (it
    // starts no second check while one runs), no second mouse lock.
    w.region_id = 4;
    w.arrival_count = 2;
    r.bytes(serialize_welcome(w));
    EXPECT_EQ(r.update_checks, 2);
    EXPECT_EQ(r.mouse_locks.size(), 1u);

    // Our own build, or a local sandbox: no check at all.
    SrvRig same;
    WelcomeMsg own = srv_welcome(1, 5, ArenaId::GraveyardHub);
    // Sandbox is off here so that the matching build alone can account for the missing check.
    own.sandbox = false;
    own.server_build = build_version_text();
    same.bytes(serialize_welcome(own));
    EXPECT_EQ(same.update_checks, 0);

    // An auto-server connection whose arena already is the clamped preference sends nothing.
    SrvRig solo;
    solo.s.auto_server = true;
    solo.s.preferred_arena = 5;
    solo.bytes(serialize_welcome(srv_welcome(1, 5, ArenaId::GraveyardHub)));
    EXPECT_EQ(solo.s.tuning.arena, ArenaId::GraveyardHub);
    // Makes the next Welcome count as the first of a connection again, since the preference is
    // weighed there. With preference 0 the session moves from the hub to the courtyard without
    // waiting for another Welcome.
    solo.s.welcomed = false;
    solo.s.preferred_arena = 0;
    solo.bytes(serialize_welcome(srv_welcome(1, 5, ArenaId::GraveyardHub)));
    EXPECT_EQ(solo.s.tuning.arena, ArenaId::TempleCourtyard) << "the request's arena is adopted at once";
}

// The world map's open-sea flag survives a level change only for a client
// already welcomed into the open ocean: the first Welcome of a connection,
// even into the open sea, starts the map afresh.
TEST(ServerHandlers, TheFirstWelcomeClearsTheMapsOpenSeaFlag) {
    for (bool welcomed_before : {false, true}) {
        SrvRig r;
        if (welcomed_before) r.bytes(serialize_welcome(srv_welcome(1, 5, ArenaId::OpenOcean)));
        // Set after the optional earlier Welcome, which could otherwise clear it before the step
        // under test.
        r.s.level.map_opened_in_ocean = true;
        WelcomeMsg w = srv_welcome(2, 5, ArenaId::OpenOcean, 2);
        // One more than the seed the session holds now, so the Welcome is sure to describe a
        // different level whatever that seed is.
        w.procgen.seed = r.s.level.desc.seed + 1;  // a new level without a layout
        r.bytes(serialize_welcome(w));
        ASSERT_TRUE(r.s.welcomed);
        // The loop variable is also the expected value: false means the flag was cleared, true
        // means it was kept.
        EXPECT_EQ(r.s.level.map_opened_in_ocean, welcomed_before) << welcomed_before;
    }
}

TEST(ServerHandlers, LootNoticeTextOrder) {
    LootNoticeMsg m;
    // No goods give an empty text, not a row of zeros.
    EXPECT_EQ(loot_notice_text(m), "");
    m.gold = 12;
    m.bone_dust = 3;
    m.cut_stone = 1;
    m.chart_name = "Drowned Reach";
    m.relic_name = "Ninth Lantern";
    // Two spaces join the parts in a fixed order, and amounts of zero are left out. The relic-only
    // case below shows that no separator is left in front.
    EXPECT_EQ(loot_notice_text(m), "+12 Gold  +3 Bone-Dust  +1 Cut Stone  SeaChart(Drowned Reach)  Relic: Ninth Lantern");
    LootNoticeMsg relic_only;
    relic_only.relic_name = "Ninth Lantern";
    EXPECT_EQ(loot_notice_text(relic_only), "Relic: Ninth Lantern");
}

TEST(ServerHandlers, LootNoticeBanners) {
    struct Case {
        const char* name;
        LootNoticeMsg m;
        const char* title;
        const char* feed;
        uint8_t icon;
        float seconds;
    };
    LootNoticeMsg spoils;
    spoils.gold = 12;
    spoils.iron = 3;
    // Still carries the 12 gold and 3 iron, so this row shows that a loss hides the amounts in the
    // feed while the icon is still picked from the goods.
    LootNoticeMsg fallen = spoils;
    fallen.spoils_lost = true;
    LootNoticeMsg extracted;
    extracted.extracted = true;
    extracted.linen = 2;
    extracted.chart_name = "Isle";
    LootNoticeMsg cleared;
    cleared.exit_unlocked = true;
    cleared.chamber = 3;
    LootNoticeMsg empty;
    // The icon follows the goods: iron wins over gold, a chart over linen, and a message without
    // goods falls back to kIconSpoils. The empty message leaves the banner untitled with no time
    // to show.
    const Case cases[] = {
        {"spoils", spoils, "SPOILS CLAIMED", "+12 Gold  +3 Iron", kIconIron, 4.0f},
        {"fallen", fallen, "FALLEN IN THE ELEMENTAL CRYPT - SPOILS LOST",
         "FALLEN IN THE ELEMENTAL CRYPT - SPOILS LOST", kIconIron, 5.0f},
        {"extracted", extracted, "EXTRACTED FROM THE AETHER SANCTUM!", "Extracted! +2 Linen  SeaChart(Isle)",
         kIconSeaChart, 6.5f},
        {"cleared", cleared, "CHAMBER 3/4 CLEARED - PORTAL UNSEALED!", "CHAMBER 3/4 CLEARED - PORTAL UNSEALED! ()",
         kIconSpoils, 5.0f},
        {"empty", empty, "", nullptr, kIconSpoils, 0.0f},
    };
    for (const Case& c : cases) {
        SrvRig r;
        r.bytes(serialize_loot_notice(c.m));
        EXPECT_EQ(r.s.panels.banner.title, c.title) << c.name;
        EXPECT_EQ(r.s.panels.banner.icon, c.icon) << c.name;
        EXPECT_FLOAT_EQ(r.s.panels.banner.seconds, c.seconds) << c.name;
        if (c.feed == nullptr) {
            EXPECT_TRUE(r.feed.empty()) << c.name;
        } else {
            ASSERT_EQ(r.feed.size(), 1u) << c.name;
            EXPECT_EQ(r.feed[0].text, c.feed) << c.name;
        }
    }
    SrvRig r;
    r.bytes(serialize_loot_notice(cleared));
    EXPECT_EQ(r.s.panels.chamber, 3);
    EXPECT_TRUE(r.s.panels.banner.chamber_cleared);
    expect_colour(r.feed[0].colour, 0.98f, 0.84f, 0.4f);
}

TEST(ServerHandlers, ServerTextsAreDataAndCutsFallOnCharacters) {
    SrvRig r;
    // A registrar status full of conversions reaches the feed as it is.
    SeaRegistrarStateMsg reg;
    reg.ok = false;
    // Taken as a printf format, this would read arguments that do not exist and shrink "%%" to
    // "%". Equal text in the feed shows that it was copied as plain data.
    reg.status_text = "%s%n%x %%";
    r.bytes(serialize_sea_registrar_state(reg));
    ASSERT_EQ(r.feed.size(), 1u);
    EXPECT_EQ(r.feed[0].text, "%s%n%x %%");
    expect_colour(r.feed[0].colour, 0.96f, 0.36f, 0.32f);
    EXPECT_TRUE(r.s.panels.registrar.status_is_error);
    // An empty status changes the modal and pushes nothing.
    reg.ok = true;
    reg.status_text.clear();
    reg.wallet_gold = 55;
    r.bytes(serialize_sea_registrar_state(reg));
    // Still the one line from the refused request above.
    EXPECT_EQ(r.feed.size(), 1u);
    EXPECT_EQ(r.s.panels.registrar.wallet_gold, 55u);
    EXPECT_FALSE(r.s.panels.registrar.status_is_error);

    // A crew code cut to 15 bytes never splits a character: "é" is 2 bytes.
    CrewActionMsg crew;
    crew.action = CrewActionKind::Answer;
    // 14 letters and a 2-byte character: a plain cut at 15 would keep a lone 0xC3, so the cut
    // steps back to 14.
    crew.code = "ABCDEFGHIJKLMN\xC3\xA9";  // 16 bytes, the cut falls inside the last character
    r.bytes(serialize_crew_action(crew));
    EXPECT_EQ(r.s.crew.active_code, "ABCDEFGHIJKLMN");
    EXPECT_EQ(r.feed.back().text, "Crew Code Active: ABCDEFGHIJKLMN (?crew=ABCDEFGHIJKLMN)");
    crew.action = CrewActionKind::Leave;
    crew.code.clear();
    r.bytes(serialize_crew_action(crew));
    EXPECT_TRUE(r.s.crew.active_code.empty());

    // The dash takes bytes 1 to 3. A limit of 2 falls inside it and keeps only "a", while a limit
    // of 4 ends right after it and keeps it whole.
    EXPECT_EQ(utf8_cut("a\xE2\x80\x94z", 2), "a");
    EXPECT_EQ(utf8_cut("a\xE2\x80\x94z", 4), "a\xE2\x80\x94");
    EXPECT_EQ(utf8_cut("abc", 2), "ab");
}

TEST(ServerHandlers, VoiceFramesFromListedSpeakersOnly) {
    SrvRig r;
    test::welcome_offline(r.s);
    // Differs from speaker 9, so the frame is not taken for the player's own voice.
    r.s.player_id = 1;
    VoiceFrameMsg v;
    v.speaker_id = 9;
    v.payload.assign(400, 0xFF);  // travels cut to 320
    r.bytes(serialize_voice_frame(v));
    EXPECT_TRUE(r.voices.empty()) << "before the first snapshot";
    CombatantState speaker;
    // The entity and player numbers differ on purpose: the frame's speaker 9 has to be found by
    // player_id, not by entity_id.
    speaker.entity_id = 90;
    speaker.player_id = 9;
    // Without a held snapshot there is no list of speakers to look in, which is why the first
    // frame was dropped.
    r.s.current.held = true;
    r.s.current.snapshot.combatants = {speaker};
    r.bytes(serialize_voice_frame(v));
    ASSERT_EQ(r.voices.size(), 1u);
    EXPECT_EQ(r.voices[0].second, 320u);
    ASSERT_EQ(r.s.voice.speaking.size(), 1u);
    EXPECT_FLOAT_EQ(r.s.voice.speaking[0].second, 0.45f);
    // Muted, quiet, out of crew, own voice, an NPC body: dropped.
    r.s.voice.muted = {9};
    r.bytes(serialize_voice_frame(v));
    // Each condition is undone before the next is set, so every dropped frame has a single cause.
    r.s.voice.muted.clear();
    r.s.voice.crew_only = true;
    r.bytes(serialize_voice_frame(v));
    r.s.voice.crew_only = false;
    r.voice_gain = 0.001f;
    r.bytes(serialize_voice_frame(v));
    r.voice_gain = 1.0f;
    r.s.current.snapshot.combatants[0].flags |= cf::kStatusBot;
    r.bytes(serialize_voice_frame(v));
    // Still the one frame accepted before the mute; none of the four after it got through.
    EXPECT_EQ(r.voices.size(), 1u);

    std::vector<float> out;
    // Mu-law has two codes for zero, 0xFF and 0x7F. 0x00 and 0x80 are its negative and positive
    // extremes, which reach about 0.98 after the division by 32768, not 1.0.
    const uint8_t codes[] = {0xFF, 0x7F, 0x00, 0x80};
    decode_ulaw_frame(codes, 4, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[2], -32124.0f / 32768.0f);
    EXPECT_FLOAT_EQ(out[3], 32124.0f / 32768.0f);
}

TEST(ServerHandlers, PanelsOpenAndCloseOnTheServersWord) {
    SrvRig r;
    test::welcome_offline(r.s);
    QuestSyncMsg q;
    q.npc_id = 3;
    q.offers = {11, 12};
    q.turn_ins = {40};
    q.goals.push_back(QuestGoalNet{});
    q.goals[0].id = 77;
    r.bytes(serialize_quest_sync(q));
    EXPECT_TRUE(r.s.panels.quest_card_open);
    // The card opens on the quest to hand in, 40, ahead of the offers 11 and 12.
    EXPECT_EQ(r.s.panels.quest_card_selected_id, 40u);
    EXPECT_EQ(r.s.panels.quest_log_selected, 77u);
    EXPECT_EQ(r.releases, 1);
    EXPECT_EQ(r.unlocks, 1);

    LootRollSyncMsg roll;
    roll.window_open = true;
    roll.container_id = 5;
    r.bytes(serialize_loot_roll_sync(roll));
    r.bytes(serialize_loot_roll_sync(roll));  // the roll already shown
    // One release from the quest card and one from the roll; the repeated roll adds none, so input
    // is not interrupted again by a resend.
    EXPECT_EQ(r.releases, 2);
    roll.window_open = false;
    r.modal_open = true;
    r.bytes(serialize_loot_roll_sync(roll));
    EXPECT_EQ(r.relocks, 0) << "a modal is open";
    // Opened again because only a change from open to closed can capture the pointer; another
    // closed message alone would not test it.
    roll.window_open = true;
    r.bytes(serialize_loot_roll_sync(roll));
    roll.window_open = false;
    r.modal_open = false;
    r.bytes(serialize_loot_roll_sync(roll));
    EXPECT_EQ(r.relocks, 1);

    TradeSyncMsg t;
    t.trade_open = true;
    t.session_id = 4;
    t.revision = 2;
    // Fits in 32 bits but lies above the entry's cap, so the field shows the cap instead.
    t.my_gold = 4000000000u;
    // Counted in ticks at 60 a second: 90 / 60 = 1.5 seconds in the panel.
    t.review_cooldown = 90;
    r.bytes(serialize_trade_sync(t));
    EXPECT_EQ(r.s.panels.trade_gold_entry, kTradeGoldEntryCap);
    EXPECT_FLOAT_EQ(r.s.panels.trade_review_cooldown_s, 1.5f);
    r.s.panels.trade_gold_entry = 123;  // the player types
    r.bytes(serialize_trade_sync(t));
    EXPECT_EQ(r.s.panels.trade_gold_entry, 123u) << "same id and revision";
    // A new revision means that the offer itself changed, so the server's 10 replaces the typed
    // 123. Under the old revision a resend must not overwrite typing.
    t.revision = 3;
    t.my_gold = 10;
    r.bytes(serialize_trade_sync(t));
    EXPECT_EQ(r.s.panels.trade_gold_entry, 10u);
    r.s.panels.trade_offer_picker = true;
    t.trade_open = false;
    r.bytes(serialize_trade_sync(t));
    EXPECT_FALSE(r.s.panels.trade_offer_picker);
    // One from the loot roll above and one from the closing trade.
    EXPECT_EQ(r.relocks, 2);
}

// A trade invite frees the pointer for the banner's buttons while it waits
// for an answer; a declined or withdrawn invite captures it again, an
// accepted one leaves it to the trade window.
TEST(ServerHandlers, ATradeInviteFreesThePointerUntilItIsAnswered) {
    SrvRig r;
    r.s.welcomed = true;
    TradeSyncMsg t;
    t.incoming_invite = true;
    t.session_id = 9;
    t.partner_name = "Brann";
    r.bytes(serialize_trade_sync(t));
    EXPECT_TRUE(trade_invite_pending(r.s.panels));
    EXPECT_EQ(r.unlocks, 1);
    EXPECT_EQ(r.releases, 0) << "the player keeps walking";
    // Only the arrival of an invite frees the pointer, so a resend must not unlock it a second
    // time.
    r.bytes(serialize_trade_sync(t));  // the same invite again
    EXPECT_EQ(r.unlocks, 1);
    t.incoming_invite = false;  // declined
    r.bytes(serialize_trade_sync(t));
    EXPECT_FALSE(trade_invite_pending(r.s.panels));
    EXPECT_EQ(r.relocks, 1);
    t.incoming_invite = true;
    // The same session id as the declined invite, yet it counts as new because no invite was
    // pending in between.
    r.bytes(serialize_trade_sync(t));
    EXPECT_EQ(r.unlocks, 2);
    t.incoming_invite = false;  // accepted: the trade window opens
    // Both flags change in one message. If the invite's end were handled without looking at the
    // window, the pointer would be captured just as the trade needs it.
    t.trade_open = true;
    r.bytes(serialize_trade_sync(t));
    EXPECT_EQ(r.relocks, 1) << "the trade window keeps the pointer";
    // The window, unlike the invite, does stop the player's held input.
    EXPECT_EQ(r.releases, 1);
}

TEST(ServerHandlers, ReceiptsAndTuning) {
    SrvRig r;
    PersonalIslandArrivalReceiptMsg m;
    m.island_id = "isle-1";
    m.cargo_arrival_token = "tok";
    r.bytes(serialize_personal_island_arrival_receipt(m));
    EXPECT_EQ(r.s.panels.receipt_id, "isle-1");
    ASSERT_EQ(r.feed.size(), 1u);
    EXPECT_EQ(r.feed[0].text, "Harbor Dock Cargo Receipt issued - crate hauling unlocked!");
    expect_colour(r.feed[0].colour, 0.42f, 0.94f, 0.68f);

    // Starts from a different arena than the message names, so the final check can only pass if
    // the handler took the message's value.
    r.s.tuning.arena = ArenaId::OpenOcean;
    AdminTuningMsg a;
    a.tuning.arena = ArenaId::GraveyardHub;
    a.bots_aggressive = false;
    r.bytes(serialize_admin(a));
    EXPECT_FALSE(r.s.bots_aggressive);
    // The answer names the region's arena (the server writes the region's own
    // arena into it, as into the Welcome), so the client follows a map change
    // or a refused one instead of keeping the map it asked for.
    EXPECT_EQ(r.s.tuning.arena, ArenaId::GraveyardHub);
}

}  // namespace
}  // namespace tw
