/*
 * Pins the default values and the copy and move behaviour of the records a hub keeps for a player:
 * the dungeon satchel, the sea chart pin and the session that holds both. Defaults that are not
 * zero get a check each, while zero and empty ones are swept through arrays. The move tests
 * confirm that values arrive intact in the new object, and the last test checks how a kind byte
 * selects one of the session's custody stores.
 */
#include <gtest/gtest.h>

#include "server/hub/travel/dungeon_records.h"
#include "server/hub/sessions/player_session.h"

namespace tw::hub {
namespace {

TEST(DungeonSatchel, FreshRecord) {
    const DungeonSatchel s;
    EXPECT_EQ(s.return_region, 2u);
    EXPECT_EQ(s.return_arena, 3);
    EXPECT_EQ(s.entry_depth, 1);
    // The braced list also guards the types: a member wider than a byte would be a narrowing
    // conversion and would not compile here.
    const uint8_t zero_bytes[] = {s.active, s.island_ruins, s.hillside_cave, s.megadungeon, s.mine_tunnel, s.raid,
                                  s.blood_lever, s.cleared, s.chamber, s.depth, s.tier, s.boss_kind,
                                  s.cleared_again, s.extraction_pending, s.has_return_pose, s.relic_mythic};
    for (uint8_t b : zero_bytes) EXPECT_EQ(b, 0);
    EXPECT_EQ(s.seed, 0u);
    EXPECT_EQ(s.quest_id, 0u);
    EXPECT_EQ(s.run_kills, 0);
    EXPECT_EQ(s.return_yaw, 0.0f);
    EXPECT_EQ(s.return_pos.x, 0.0f);
    for (uint16_t v : s.loot) EXPECT_EQ(v, 0);
    EXPECT_TRUE(s.exit_key.empty() && s.tier_text.empty() && s.relic_name.empty() && s.relic_element.empty());
}

TEST(DungeonSatchel, ResetAndMove) {
    DungeonSatchel s;
    s.active = 1;
    // Too large for 16 bits, where it would wrap to 6907, so the check after the move also shows
    // that the field keeps a full region number.
    s.return_region = 400123;
    s.loot[static_cast<size_t>(SatchelLoot::Aether)] = 9;
    s.relic_name = "Bone Crown";
    DungeonSatchel moved = std::move(s);
    EXPECT_EQ(moved.return_region, 400123u);
    EXPECT_EQ(moved.relic_name, "Bone Crown");
    // The amount was stored under SatchelLoot::Aether, so reading index 7 fixes that enumerator's
    // position in the array.
    EXPECT_EQ(moved.loot[7], 9);
    // Assigning a fresh record is the reset. It must bring back the non-zero defaults, region 2,
    // arena 3 and entry depth 1, which clearing everything to zero would lose.
    moved = DungeonSatchel{};
    EXPECT_EQ(moved.return_region, 2u);
    EXPECT_EQ(moved.return_arena, 3);
    EXPECT_EQ(moved.entry_depth, 1);
    EXPECT_EQ(moved.active, 0);
}

TEST(SeaChartPin, SelfAssignmentKeepsEverything) {
    ActiveSeaChartPin p;
    p.active = 1;
    p.tier = 3;
    p.island_q = -4;
    p.unlock_seed = "s7";
    p.chart_id = "chart-1";
    p.guild_id = "g";
    p.expires_at = 99;
    ActiveSeaChartPin& same = p;
    // Source and target are the same object. An assignment that emptied its strings before copying
    // them would leave the seed, chart and guild texts blank.
    p = same;
    EXPECT_EQ(p.unlock_seed, "s7");
    EXPECT_EQ(p.chart_id, "chart-1");
    EXPECT_EQ(p.guild_id, "g");
    EXPECT_EQ(p.island_q, -4);
    EXPECT_EQ(p.expires_at, 99);
}

TEST(PlayerSession, Defaults) {
    const PlayerSession s;
    // The members whose default is not 0 or empty.
    EXPECT_EQ(s.region_id, 1u);
    EXPECT_EQ(s.move_seq, 1u);
    EXPECT_EQ(s.mesh_epoch, 1u);
    EXPECT_EQ(s.display_name, "Argonaut");
    EXPECT_EQ(s.loadout, 1);
    EXPECT_EQ(s.synced_loadout, 1);
    EXPECT_EQ(s.deferred_loadout, 1);
    EXPECT_EQ(s.guild_rank, 2);
    EXPECT_EQ(s.outlaw_cleared_at, -1.0);
    EXPECT_EQ(s.last_spirit_bark_at, -100.0);
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the commas inside the template list and the braces.
    EXPECT_EQ(s.class_slots, (std::array<uint8_t, 3>{0, 1, 2}));
    EXPECT_EQ(s.class_shift_count, 1u);
    EXPECT_EQ(s.class_resend_countdown, 3);
    EXPECT_TRUE(s.vault_resend);
    EXPECT_EQ(s.megadungeon_max_depth, 1);
    EXPECT_EQ(s.megadungeon_depth, 1);
    EXPECT_EQ(s.satchel.return_region, 2u);
    EXPECT_EQ(s.saved_satchel.return_arena, 3);
    // Everything else 0, false or empty.
    const uint64_t zeros[] = {s.player_id, s.home_pod, s.entity_id, s.race, s.personal_crypt_region,
                              s.session_caps, s.kills, s.deaths, s.ping_ms, s.stored_crates,
                              s.stored_special_crates, s.pending_extra_crates, s.carried_plunder_crates,
                              s.plunder_load, s.guild_id_hash, s.outlaw_level, s.outlaw_bounty,
                              s.wallet_gold, s.pending_merc_hires, s.session_generation, s.merc_generation,
                              s.blood_lever, s.active_class, s.owned_cosmetics, s.owned_bling_mask,
                              s.last_input_seq, s.inputs_this_tick, s.tick_count, s.silent_streak,
                              s.starved_hint, s.stale_count, s.stale_hint, s.shared_quest_offer,
                              s.quest_speaker_id, s.open_loot_container, s.vault_lock_mask,
                              s.intake_lock_mask, s.backpack_lock_mask, s.trade_id, s.trade_invite_id,
                              s.crypt_fetch_attempts, static_cast<uint64_t>(s.hearth_bind)};
    // The members lose their names in the array, so the message gives the position counted from 0:
    // "scalar 3" is race.
    for (size_t i = 0; i < std::size(zeros); ++i) EXPECT_EQ(zeros[i], 0u) << "scalar " << i;
    const bool flags[] = {s.has_saved_build, s.hello_received, s.build_applied, s.crypt_fetch_in_flight,
                          s.crypt_fetch_started, s.deferred_build_pending, s.build_sync_pending, s.vesk_backed,
                          s.ticket_rejected, s.stored_ship_flag, s.fortress_lookup_pending, s.guild_officer,
                          s.satchel_saved, s.first_rise_done, s.hydrated, s.interact_latch,
                          s.starter_ship_granted};
    for (size_t i = 0; i < std::size(flags); ++i) EXPECT_FALSE(flags[i]) << "flag " << i;
    const float timers[] = {s.crypt_fetch_wait, s.crypt_refetch_countdown, s.build_sync_cooldown};
    for (float t : timers) EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(s.outlaw_expiry, 0.0);
    const std::string* texts[] = {&s.deferred_build_warrior_key, &s.warrior_key, &s.session_ticket, &s.guild_id,
                                  &s.guild_tag, &s.session_key, &s.shared_quest_offer_from, &s.quest_speaker_name};
    for (const std::string* t : texts) EXPECT_TRUE(t->empty());
    EXPECT_TRUE(s.held_charts.empty() && s.relic_pickups.empty() && s.vault.empty() && s.bound_ossuary.empty() &&
                s.custom_classes.empty() && s.chat_log.empty() && s.delivery_queue.empty());
    for (const auto& store : s.unbound_custody) EXPECT_TRUE(store.empty());
    EXPECT_EQ(s.sea_chart_pin.active, 0);
    EXPECT_EQ(s.deferred_saved_build, SavedBuildConfig{});
    for (const auto& stand : s.armory_stands) EXPECT_EQ(stand, SavedBuildConfig{});
    EXPECT_EQ(s.vanity.blingMask, 0u);
    EXPECT_TRUE(s.goal_tracker.goals.empty() && s.goal_tracker.pinned.empty());
}

TEST(PlayerSession, MovedToSessionOutlivesTheMovedFrom) {
    // The source lives on the heap so that it can be destroyed before the target is read. A target
    // still pointing into the source's strings or vectors would then be reading freed memory.
    auto from = std::make_unique<PlayerSession>();
    from->player_id = 42;
    from->display_name = "Wight";
    from->vault.push_back(InventoryItem{1, 2, 0, 1, 0, 0});
    from->chat_log.push_back({1.0, 3, "hail"});
    PlayerSession to = std::move(*from);
    EXPECT_EQ(from->player_id, 42u);  // plain members stay
    from.reset();
    EXPECT_EQ(to.player_id, 42u);
    EXPECT_EQ(to.display_name, "Wight");
    ASSERT_EQ(to.vault.size(), 1u);
    EXPECT_EQ(to.chat_log[0].text, "hail");
}

TEST(PlayerSession, CustodyKindSelectsModuloFive) {
    PlayerSession s;
    // The kinds sit around the wrap points: 4 stays 4, 5 becomes 0, 9 becomes 4, and at the top of
    // the byte range 254 gives 4 and 255 gives 0. No kind byte can therefore select a store
    // outside the five.
    const uint8_t kinds[] = {0, 4, 5, 9, 254, 255};
    const size_t want[] = {0, 4, 0, 4, 4, 0};
    for (size_t i = 0; i < std::size(kinds); ++i) {
        // Addresses are compared because all the stores are empty and would look equal by value.
        // The cast prints the kind as a number instead of a character.
        EXPECT_EQ(&custody_store(s, kinds[i]), &s.unbound_custody[want[i]]) << "kind " << int(kinds[i]);
    }
}

}  // namespace
}  // namespace tw::hub
