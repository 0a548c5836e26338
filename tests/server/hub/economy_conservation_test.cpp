// Conservation: over random sequences of looting, rolling, trading,
// cancelling, settling, custody moves (stashing, moving between stores,
// binding to the ossuary, cleansing, owed deliveries) and leaving by several
// players, every item and every coin is held by exactly one of the players
// (carried, vault, custody stores, ossuary, owed), the corpse containers, the
// rolls, the trades waiting for the backend, the offline deliveries or the
// players who left; only kills (sources) and salvage (gear into Bone-Dust)
// change the totals.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "server/hub/economy_fixture.h"
#include "server/hub/economy/economy_rules.h"
#include "shared/items/item_identity.h"

namespace tw {
namespace {

using Key = std::pair<uint16_t, uint16_t>;  // resolved definition id, seed

// A tally of goods by resolved definition and seed, plus coins. Since amounts under one key add
// up, moving, splitting or merging stacks leaves the tally alone, while a copied or dropped unit
// shows as a difference.
struct Books {
    std::map<Key, int64_t> items;
    int64_t gold = 0;
    void add(const InventoryItem& it, int64_t times = 1) {
        // Category 0 marks an empty place, so callers pass whole arrays without filtering them
        // first.
        if (it.category == 0) return;
        // The count is signed and scaled by the stack: ten shafts with times 2 add 20, with times
        // -1 they take 10 away.
        items[{resolve_intrinsic_item_def_id(it), it.itemSeed}] += times * stack_count(it);
    }
    // Map equality tells a key with count 0 from an absent key, so spent entries must go before
    // two books are compared.
    void tidy() { std::erase_if(items, [](const auto& kv) { return kv.second == 0; }); }
};

// One random sequence over one hub. The expected book changes only on kills and salvage; the
// census recounts the goods from the hub's state, and the two must agree after each step. The
// test's own choices come from rng, so a seed repeats them.
struct EconomyRun {
    test::EconomyHub e;
    std::mt19937 rng;
    std::vector<uint64_t> players{1, 2, 3, 4};
    // Filled by the first departure, and then blocks further ones in leave().
    std::vector<uint64_t> gone;
    Books expected;
    Books departed;   // what the players who left took with them (the backend keeps it)
    // Requests taken from the hub but not answered yet. They are answered in random order, with
    // other steps in between, so players can move or leave while one is pending.
    std::vector<hub::TradeSettleSyncRequest> settling;
    // Keyed by roll id. A resolved roll may still be in the hub's list at the next step, and
    // without this mark its gear would be taken from the expected book again.
    std::map<uint32_t, bool> salvage_booked;
    size_t completed = 0;   // trades that moved goods: committed here, or settled by the backend
    size_t salvaged = 0;
    size_t custody_moves = 0;   // stashes, transfers, binds and cleanses that took effect
    // A template that kill() copies and varies, so that one spawned bot serves for many corpses.
    CombatantState monster{};

    // Players 1 and 2 are backed warriors and 3 and 4 are guests, so there are pairs for backend
    // settlement as well as for a local commit. The opening census comes last, once joining and
    // the 200 coins each have set the starting stock.
    explicit EconomyRun(uint32_t seed) : rng(seed) {
        for (uint64_t p : players) e.join(p, Vec3{10.0f + static_cast<float>(p) * 0.5f, 0.0f, 10.0f});
        e.back(1, "w-1");
        e.back(2, "w-2");
        e.hub.vesk_settlement_enabled = true;
        e.hub.crews[1] = RegionManager::CrewGroup{1, "", 1, players};
        for (uint64_t p : players) {
            e.hub.player_crews[p] = 1;
            e.session(p).wallet_gold = 200;
        }
        monster = e.monster("Ghoul");
        expected = census();
    }

    // Gives 0 to n - 1. n must be at least 1, because n - 1 wraps round for 0; callers therefore
    // test a list for emptiness before picking from it.
    uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); }
    uint64_t someone() { return players[pick(static_cast<uint32_t>(players.size()))]; }

    // Recounts the goods from the hub's live state and adds what the departed took. Where two
    // structures refer to the same item, such as a corpse slot and its roll, the branches below
    // pick one of them, so that it is counted once.
    Books census() {
        Books b;
        for (const auto& [id, s] : e.hub.sessions) {
            for (const auto& it : s.vault) b.add(it);
            for (const auto& it : s.delivery_queue) b.add(it);
            for (const auto& store : s.unbound_custody) for (const auto& it : store) b.add(it);
            for (const auto& entry : s.bound_ossuary) b.add(entry.item);
            // Intake and backpack live in the region's simulation, not in the session, and either
            // lookup may find nothing.
            if (const auto* in = e.home().find_player_intake(id)) for (const auto& it : *in) b.add(it);
            if (const auto* pk = e.home().find_player_backpack(id)) for (const auto& it : *pk) b.add(it);
            b.gold += s.wallet_gold;
        }
        for (const auto& c : e.hub.loot_containers) {
            b.gold += c.gold;
            for (const auto& slot : c.slots) {
                if (slot.personal != 0) {
                    // A personal slot stores one item but stands for a copy per player who may see
                    // it. With two viewers and one claim, one copy is left here and the other is
                    // already in a store.
                    b.add(slot.item, static_cast<int64_t>(slot.visible_to.size() - slot.claimed_by.size()));
                } else if (slot.roll_id != 0) {
                    for (const auto& r : e.hub.loot_rolls) {
                        // The slot holds the item while the roll is open, or when it ended without
                        // a winner. Once there is a winner, the prize or its dust is in that
                        // player's stores or owed to it, and counting the slot too would double
                        // it.
                        if (r.roll_id == slot.roll_id && (r.resolved == 0 || r.winner_id == 0)) b.add(slot.item);
                    }
                } else if (slot.taken == 0) {
                    b.add(slot.item);
                }
            }
        }
        for (const auto& t : e.hub.trade_sessions) {
            // Offers in an open trade only point at places in the owners' stores, which are
            // counted above. From the moment a trade settles, goods and gold are out of those
            // stores and held by the trade alone.
            if (t.settling == 0) continue;
            for (const auto& it : t.commit_a.outgoing) b.add(it);
            for (const auto& it : t.commit_b.outgoing) b.add(it);
            b.gold += t.side_a.gold + t.side_b.gold;
        }
        for (const auto& [key, list] : e.hub.offline_warrior_intake) for (const auto& it : list) b.add(it);
        for (const auto& [key, n] : departed.items) b.items[key] += n;
        b.gold += departed.gold;
        b.tidy();
        return b;
    }

    // Turns salvaged gear into dust in the expected book: a roll that gave 5 dust takes one sabre
    // off and adds 5 units under the dust's id. It must run before the comparison, because a vote,
    // a time-out or another step may have decided a roll.
    void book_salvage() {
        for (const auto& r : e.hub.loot_rolls) {
            if (r.resolved == 0 || r.salvage_dust == 0) continue;
            if (salvage_booked[r.roll_id]) continue;
            salvage_booked[r.roll_id] = true;
            ++salvaged;
            expected.add(r.item, -1);
            expected.add(InventoryItem{4, 0, 0, static_cast<uint8_t>(r.salvage_dust), kBoneDustDefId, 0});
        }
    }

    // The expected book takes the new corpse's contents as they are, so this run checks what
    // happens to loot after the drop, not how much drops.
    void kill() {
        CombatantState m = monster;
        // About one corpse in three gets the larger scale, which brings higher-rank loot into the
        // sequence beside the common kind.
        m.pose_rate = pick(3) == 0 ? 1.7f : 1.0f;
        m.main_weapon = static_cast<uint8_t>(pick(24));
        m.entity_id = 1000 + pick(1000);
        const size_t before = e.hub.loot_containers.size();
        e.hub.spawn_corpse_loot_container(1, e.home(), m, Vec3{11.0f, 0.0f, 10.0f}, someone());
        // Without a new container, back() would be an older corpse, whose contents would be booked
        // a second time.
        if (e.hub.loot_containers.size() == before) return;
        const auto& c = e.hub.loot_containers.back();
        expected.gold += c.gold;
        // Same rule as in census(): a personal slot brings one copy per viewer, a shared one
        // brings its stack once.
        for (const auto& slot : c.slots) expected.add(slot.item, slot.personal ? static_cast<int64_t>(slot.visible_to.size()) : 1);
    }

    void loot() {
        if (e.hub.loot_containers.empty()) return;
        const auto& c = e.hub.loot_containers[pick(static_cast<uint32_t>(e.hub.loot_containers.size()))];
        LootActionMsg m{};
        m.container_id = c.container_id;
        switch (pick(4)) {
            case 0: m.action = LootActionKind::Open; m.take_all = true; break;
            case 1: m.action = LootActionKind::Claim; m.slot = kLootClaimGoldSlot; break;
            // Slots 0 to 8 may lie past the end of this corpse's list. A refused claim is a valid
            // step too, as it must leave the totals alone.
            case 2: m.action = LootActionKind::Claim; m.slot = static_cast<uint8_t>(pick(9)); break;
            default: m.action = LootActionKind::TakeAll; break;
        }
        e.hub.handle_loot_action(someone(), m, 1);
    }

    // The voter may have voted already or have no part in the roll; such refusals must not move
    // anything either.
    void vote() {
        if (e.hub.loot_rolls.empty()) return;
        LootActionMsg m{};
        m.action = LootActionKind::Vote;
        m.roll_id = e.hub.loot_rolls[pick(static_cast<uint32_t>(e.hub.loot_rolls.size()))].roll_id;
        m.vote = static_cast<LootVote>(pick(4));
        e.hub.handle_loot_action(someone(), m, 1);
    }

    void time_out_a_roll() {
        for (auto& r : e.hub.loot_rolls) {
            // Decides the first open roll with the votes it has, so rolls that never collect a
            // full set of votes end as well. Rolls with a participant in a pending trade are
            // passed over.
            if (r.resolved == 0 && !e.hub.any_roll_participant_pending_trade(r)) {
                e.hub.resolve_loot_roll(r, 1);
                return;
            }
        }
    }

    // Sends one random trade message. Single messages seldom line up into a finished trade, which
    // is why deal() plays whole ones; these steps mainly interrupt, alter or cancel what is open.
    void trade() {
        const uint64_t p = someone();
        const RegionManager::PlayerSession& s = e.session(p);
        TradeActionMsg m{};
        m.action = static_cast<TradeActionKind>(pick(11));
        m.partner_id = someone();
        m.offer_slot = static_cast<uint8_t>(pick(6));
        m.store = static_cast<uint8_t>(pick(3));
        m.store_slot = static_cast<uint16_t>(pick(m.store == kEquipStoreVault ? 30 : 12));
        // A count of 0 offers the whole stack. It comes up in three cases of four: two thirds from
        // the first pick and a quarter of the remaining third.
        m.count = pick(3) == 0 ? static_cast<uint8_t>(pick(4)) : 0;
        // Reaches up to 19 coins above the wallet, so that offers the player cannot pay are tried
        // as well.
        m.gold = pick(s.wallet_gold + 20);
        if (RegionManager::TradeSession* t = e.hub.find_trade(s.trade_id)) {
            m.revision = t->revision;
            // Half of the confirms skip the cool-down that follows a change; the others meet it as
            // it stands.
            if (m.action == TradeActionKind::Confirm && pick(2) == 0) t->cooldown_ticks = 0;
        }
        e.hub.handle_trade_action(p, m);
        count_completions();
    }

    // A whole trade between two players: invite, accept, a few random offers,
    // lock and confirm (any step may be refused on the way).
    void deal() {
        // Both may be the same player, or already busy in another trade; the hub then refuses
        // steps and the totals must still hold.
        const uint64_t a = someone(), b = someone();
        TradeActionMsg m{};
        m.action = TradeActionKind::Invite;
        m.partner_id = b;
        e.hub.handle_trade_action(a, m);
        m.action = TradeActionKind::Accept;
        e.hub.handle_trade_action(b, m);
        for (int i = 0; i < 3; ++i) {
            const uint64_t p = pick(2) == 0 ? a : b;
            TradeActionMsg o{};
            o.action = pick(3) == 0 ? TradeActionKind::Gold : TradeActionKind::Offer;
            o.offer_slot = static_cast<uint8_t>(pick(6));
            o.store = static_cast<uint8_t>(pick(3));
            o.store_slot = static_cast<uint16_t>(pick(o.store == kEquipStoreVault ? 30 : 12));
            o.count = pick(3) == 0 ? static_cast<uint8_t>(pick(4)) : 0;
            o.gold = pick(e.session(p).wallet_gold + 1);
            e.hub.handle_trade_action(p, o);
        }
        RegionManager::TradeSession* t = e.hub.find_trade(e.session(a).trade_id);
        if (t == nullptr) return;
        t->cooldown_ticks = 0;
        TradeActionMsg l{};
        l.action = TradeActionKind::Lock;
        e.hub.handle_trade_action(a, l);
        e.hub.handle_trade_action(b, l);
        TradeActionMsg c{};
        c.action = TradeActionKind::Confirm;
        // Taken from the trade after the offers, since a confirm must name the revision it agrees
        // to. After the second confirm t must not be used, as a commit removes the trade from the
        // hub's list.
        c.revision = t->revision;
        e.hub.handle_trade_action(a, c);
        e.hub.handle_trade_action(b, c);
        count_completions();
    }

    void count_completions() {
        // Draining empties the queue, so a status line is not counted again at a later step. The
        // count hangs on the exact text: rewording it in the hub would leave the total at 0 and
        // fail the final check.
        for (const auto& v : e.hub.drain_trade_syncs()) completed += v.msg.status_text == "Trade complete!" ? 1 : 0;
    }

    // Plays the backend: collects new requests, picks one and answers it with success or failure
    // at even odds. What departed parties gain is booked before the answer is applied, because
    // applying it removes the trade and its sides.
    void answer_settlement() {
        for (auto& r : e.hub.drain_trade_settle_requests()) settling.push_back(std::move(r));
        if (settling.empty()) return;
        const size_t i = pick(static_cast<uint32_t>(settling.size()));
        const hub::TradeSettleSyncRequest r = settling[i];
        settling.erase(settling.begin() + static_cast<std::ptrdiff_t>(i));
        const bool ok = pick(2) == 0;
        const uint32_t id = hub::low_half(r.trade_ids), rev = hub::high_half(r.trade_ids);
        // One answer in six names the next revision, which the hub must ignore. The request then
        // goes back into the list for a later answer.
        const uint32_t answered = pick(6) == 0 ? rev + 1 : rev;
        if (const RegionManager::TradeSession* t = e.hub.find_trade(id); t != nullptr && t->committed_revision == answered) {
            // A party that left: its wallet is the backend's, which settles the gold itself.
            if (t->commit_a.offline) departed.gold += ok ? t->side_b.gold : t->side_a.gold;
            // If A put in 40 coins, B none, and B has left, a success gives B's stored wallet 40
            // and a failure gives it back its own 0.
            if (t->commit_b.offline) departed.gold += ok ? t->side_a.gold : t->side_b.gold;
            // Its vault too: a success stores the vault the request carried
            // (with the partner's goods on vault delivery), a failure keeps the
            // one it had (with its own vault offers).
            const auto backend_keeps = [&](const hub::TradeCommitSide& own, const hub::TradeCommitSide& partner) {
                const hub::TradeCommitSide& from = ok ? partner : own;
                for (size_t k = 0; k < from.outgoing.size(); ++k) {
                    // Only goods that end in the stored vault are booked here. The rest is owed
                    // through the hub's offline list, which the census already counts.
                    if (ok ? t->vault_delivery != 0 : from.outgoing_store[k] == kEquipStoreVault) {
                        departed.add(from.outgoing[k]);
                    }
                }
            };
            if (t->commit_a.offline) backend_keeps(t->commit_a, t->commit_b);
            if (t->commit_b.offline) backend_keeps(t->commit_b, t->commit_a);
        }
        e.hub.apply_vesk_trade_settle(id, answered, ok, "");
        if (e.hub.find_trade(id) != nullptr) settling.push_back(r);  // ignored: asked again later
        count_completions();
    }

    // An intake or vault item put into a custody store (the item leaves its
    // place only when the store takes it).
    void stash() {
        const uint64_t p = someone();
        RegionManager::PlayerSession& s = e.session(p);
        const uint8_t kind = static_cast<uint8_t>(pick(8));
        if (pick(2) == 0) {
            // A reference to the place itself, so that assigning an empty item below clears the
            // player's intake and not a copy.
            InventoryItem& place = e.intake(p)[pick(10)];
            if (place.category == 0 || !e.hub.push_player_unbound_custody_item(p, kind, place)) return;
            place = InventoryItem{};
        } else {
            if (s.vault.empty()) return;
            const size_t i = pick(static_cast<uint32_t>(s.vault.size()));
            if (!e.hub.push_player_unbound_custody_item(p, kind, s.vault[i])) return;
            e.hub.remove_vault_entry(s, i);
        }
        ++custody_moves;
    }

    // Transfers, binds and cleanses, directly or as equipment actions.
    void custody() {
        const uint64_t p = someone();
        RegionManager::PlayerSession& s = e.session(p);
        const uint8_t a = static_cast<uint8_t>(pick(8)), b = static_cast<uint8_t>(pick(8));
        const uint16_t index = static_cast<uint16_t>(pick(6));
        if (pick(4) == 0) s.mythic_cleanse_counter = pick(3);
        bool moved = false;
        switch (pick(6)) {
            case 0: moved = e.hub.transfer_player_unbound_custody(p, a, index, b); break;
            case 1: moved = e.hub.bind_player_unbound_item_to_ossuary(p, a, index, pick(2) == 0); break;
            case 2: moved = e.hub.cleanse_player_bound_mythic(p, index, s.mythic_cleanse_counter); break;
            // Three of the six picks go through an equipment message, so both that route and the
            // direct calls are used.
            default: {
                constexpr EquipActionKind kKinds[3] = {EquipActionKind::BindToOssuary, EquipActionKind::CleanseBoundMythic,
                                                       EquipActionKind::MoveUnboundItem};
                EquipActionMsg m{};
                m.action = static_cast<uint8_t>(kKinds[pick(3)]);
                m.choice = a;
                m.source_slot = b;
                m.store = static_cast<uint8_t>(pick(2));
                m.index = index;
                moved = e.hub.apply_equip_action(p, m);
            }
        }
        // Refused moves are not counted, so the final minimum speaks of moves that took effect.
        custody_moves += moved ? 1 : 0;
    }

    // The owed items of a player (its queue and its warrior's offline list)
    // handed over as the hub's delivery pass does.
    void deliver() {
        const uint64_t p = someone();
        RegionManager::PlayerSession& s = e.session(p);
        if (pick(3) == 0) s.delivery_queue.push_back(InventoryItem{});  // an empty entry is nothing owed
        // Goods pass from owed to stored, both of which the census counts, so the expected book
        // needs no entry.
        e.hub.deliver_pending_warrior_intake(s);
    }

    void wander() {
        const uint64_t p = someone();
        // x runs from 10.0 to 15.9. At the far end a player is 4.9 m from the corpses at 11,
        // beyond looting reach, and may be out of trading range of another, so both distance
        // checks come into play.
        e.place(p, Vec3{10.0f + static_cast<float>(pick(60)) * 0.1f, 0.0f, 10.0f});
    }

    // At most one player leaves per run. Its stores are copied into the departed book before
    // remove_player, which ends the session that s refers to. Goods in a settling trade are not
    // booked here; answer_settlement() does that.
    void leave() {
        if (players.size() <= 2 || !gone.empty()) return;
        const uint64_t p = someone();
        const RegionManager::PlayerSession& s = e.session(p);
        for (const auto& it : s.vault) departed.add(it);
        for (const auto& store : s.unbound_custody) for (const auto& it : store) departed.add(it);
        for (const auto& entry : s.bound_ossuary) departed.add(entry.item);
        // A backed warrior's queue stays owed in the hub's offline list, which the census counts;
        // booking it here as well would count it twice.
        if (!(s.vesk_backed && !s.warrior_key.empty())) for (const auto& it : s.delivery_queue) departed.add(it);
        for (const auto& it : e.intake(p)) departed.add(it);
        for (const auto& it : e.pack(p)) departed.add(it);
        departed.gold += s.wallet_gold;
        e.hub.remove_player(p);
        std::erase(players, p);
        gone.push_back(p);
    }
};

// Makes 24 runs of 400 steps and recounts after each step, so a failure names the seed, step and
// operation at which the totals first parted.
TEST(EconomyConservation, NothingMintedNothingLost) {
    size_t completed = 0, salvaged = 0, custody_moves = 0;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        EconomyRun run(seed);
        for (int step = 0; step < 400; ++step) {
            // The gaps between the bounds are the weights in per cent: 40 to 67 gives trade 28,
            // and leave gets the single value 99.
            const uint32_t op = run.pick(100);
            if (op < 6) run.kill();
            else if (op < 26) run.loot();
            else if (op < 36) run.vote();
            else if (op < 40) run.time_out_a_roll();
            else if (op < 68) run.trade();
            else if (op < 80) run.deal();
            else if (op < 88) run.answer_settlement();
            else if (op < 90) run.e.hub.step_active_trades();
            else if (op < 93) run.stash();
            else if (op < 96) run.custody();
            else if (op < 97) run.deliver();
            else if (op < 99) run.wander();
            else run.leave();
            run.book_salvage();
            Books now = run.census();
            run.expected.tidy();
            ASSERT_EQ(now.gold, run.expected.gold) << "seed " << seed << " step " << step << " op " << op;
            if (now.items != run.expected.items) {
                // This loop reports keys held in a wrong number, including goods that should not
                // exist, where want is 0. Keys that are gone altogether do not appear in it, hence
                // the second loop.
                for (const auto& [k, n] : now.items) {
                    const int64_t want = run.expected.items.count(k) ? run.expected.items.at(k) : 0;
                    if (n != want) ADD_FAILURE() << "item " << k.first << "/" << k.second << " held " << n << ", expected " << want;
                }
                for (const auto& [k, n] : run.expected.items) {
                    if (now.items.count(k) == 0) ADD_FAILURE() << "item " << k.first << "/" << k.second << " lost (" << n << ")";
                }
                FAIL() << "seed " << seed << " step " << step << " op " << op;
            }
        }
        // Summed over the seeds, since a single run need not reach each path often enough.
        completed += run.completed;
        salvaged += run.salvaged;
        custody_moves += run.custody_moves;
    }
    // The sequences must reach the paths that move things, or they prove nothing.
    EXPECT_GT(completed, 20u);
    EXPECT_GT(salvaged, 5u);
    EXPECT_GT(custody_moves, 100u);
}

}  // namespace
}  // namespace tw
