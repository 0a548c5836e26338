// Equipment admission and slot locks, mercenaries, crews and the Sea Registrar.
#include <gtest/gtest.h>

#include <cmath>

#include "server/hub/sessions/player_join.h"
#include "server/hub/travel/region_manager.h"
#include "server/sim/core/slot_fields.h"
#include "support/backed_player.h"

namespace tw {
namespace {

// Walks the slots of region 1 only and returns a pointer into the slot that belongs to the player,
// so a write through it changes the live simulation. The result is null once the player has moved
// to another region. Tests that dereference it directly rely on add_player having placed the
// player in region 1 just before.
CombatantState* combatant(RegionManager& hub, uint64_t player) {
    for (auto& slot : hub.region_sim(1)->slots) {
        if (slot.active && slot.state.player_id == player) return &slot.state;
    }
    return nullptr;
}

// Builds the message from its default values and sets the action alone, so each test writes only
// the fields its case depends on and the rest stay at their defaults.
EquipActionMsg equip(EquipActionKind k) {
    EquipActionMsg m{};
    m.action = static_cast<uint8_t>(k);
    return m;
}

// Sends lock toggles through apply_equip_action under changing conditions: first the warrior's
// phase, then the store and index, then an open trade. It also removes a vault entry to show that
// locks belong to items and not to positions.
TEST(EquipActions, AdmissionRefusesBrokenWarriorsAndTradesAndLocksFollowTheirItems) {
    RegionManager hub(0);
    hub.add_player(1, 1, nullptr, true);
    RegionManager::PlayerSession& s = hub.sessions.at(1);
    CombatantState* c = combatant(hub, 1);
    ASSERT_NE(c, nullptr);
    EquipActionMsg lock = equip(EquipActionKind::ToggleTradeLock);
    lock.store = kEquipStoreVault;
    // One unchanged message is sent in each of the four phases. Toggles on entries 3 and 5 are
    // accepted further down, once the phase is Ready.
    for (CombatPhase p : {CombatPhase::Shattered, CombatPhase::RisingFromGrave, CombatPhase::Downed,
                          CombatPhase::Reassembling}) {
        c->phase = p;
        EXPECT_FALSE(hub.apply_equip_action(1, lock)) << int(p);
    }
    c->phase = CombatPhase::Ready;
    // Growing the vault to 70 entries makes index 64 a real item. The refusal below therefore
    // comes from the limit on lockable entries and not from a missing one: the mask is a uint64_t
    // with one bit per entry, which covers 0 to 63.
    s.vault.resize(70, InventoryItem{1, 0, 0, 1, 0, 0});
    lock.index = 64;
    EXPECT_FALSE(hub.apply_equip_action(1, lock)) << "vault entries from 64 on cannot be locked";
    lock.store = kEquipStoreIntake;
    lock.index = 10;
    EXPECT_FALSE(hub.apply_equip_action(1, lock));
    lock.index = 0;
    EXPECT_FALSE(hub.apply_equip_action(1, lock)) << "an empty place";
    lock.store = kEquipStoreVault;
    // Starting from no locks, the two toggles set bits 3 and 5, so the mask is 8 + 32 = 40 before
    // the removal.
    for (uint16_t i : {3, 5}) {
        lock.index = i;
        EXPECT_TRUE(hub.apply_equip_action(1, lock));
    }
    // Taking out entry 3 moves every later entry down by one, and the mask has to move with them.
    // Bit 3 goes with its item and bit 5 becomes bit 4, so 40 turns into 16. Without the shift the
    // lock would end up on whatever item slid into place 5.
    hub.remove_vault_entry(s, 3);
    EXPECT_EQ(s.vault_lock_mask, uint64_t{1} << 4) << "the old entry 5 is now entry 4 and keeps its lock";

    // Only the session's trade_id is set. hub.trade_sessions gets no entry 9, so the toggle on
    // entry 7 has to be accepted without one.
    s.trade_id = 9;
    EquipActionMsg split = equip(EquipActionKind::SplitStack);
    EXPECT_FALSE(hub.apply_equip_action(1, split)) << "no splits while trading";
    lock.index = 7;
    EXPECT_TRUE(hub.apply_equip_action(1, lock)) << "locks can still be toggled in a trade";
}

// The lock masks reach the client only in a trade view: a toggled lock sends
// one at once, and inside an open trade that view is the trade's own, so the
// trade window stays open.
TEST(EquipActions, ALockToggleRefreshesTheStoreViewAndKeepsAnOpenTradeShown) {
    RegionManager hub(0);
    hub.add_player(1, 1, nullptr, true);
    RegionManager::PlayerSession& s = hub.sessions.at(1);
    combatant(hub, 1)->phase = CombatPhase::Ready;
    // Four entries are enough for the two indexes used here, 2 and 3.
    s.vault.resize(4, InventoryItem{1, 0, 0, 1, 0, 0});
    EquipActionMsg lock = equip(EquipActionKind::ToggleTradeLock);
    lock.store = kEquipStoreVault;
    lock.index = 2;
    // Empties the queue of anything already waiting, so that the count of one below belongs to the
    // toggle alone.
    hub.drain_trade_syncs();
    ASSERT_TRUE(hub.apply_equip_action(1, lock));
    std::vector<RegionManager::PlayerTradeSync> out = hub.drain_trade_syncs();
    ASSERT_EQ(out.size(), 1u) << "the lock is shown at once";
    EXPECT_EQ(out[0].player_id, 1u);
    EXPECT_EQ(out[0].msg.vault_locked_mask, uint64_t{1} << 2);
    EXPECT_FALSE(out[0].msg.trade_open);

    // An open trade needs both halves: an entry in trade_sessions with invite_pending 0, and the
    // same id in the session's trade_id. Player 2 never joins this hub, and the test expects a
    // single sync, the one for player 1.
    RegionManager::TradeSession t{};
    t.trade_id = 9;
    t.invite_pending = 0;
    t.side_a.player_id = 1;
    t.side_b.player_id = 2;
    hub.trade_sessions.push_back(t);
    s.trade_id = 9;
    lock.index = 3;
    ASSERT_TRUE(hub.apply_equip_action(1, lock));
    out = hub.drain_trade_syncs();
    ASSERT_EQ(out.size(), 1u);
    // The mask is sent whole and not as a change: bit 2 from the first toggle is still there
    // beside the new bit 3, which gives 4 + 8 = 12.
    EXPECT_EQ(out[0].msg.vault_locked_mask, (uint64_t{1} << 2) | (uint64_t{1} << 3));
    EXPECT_TRUE(out[0].msg.trade_open) << "a lock set in a trade must not close the trade window";
    EXPECT_EQ(out[0].msg.session_id, 9u);

    // An invite from another player waits for an answer: the view keeps it.
    hub.trade_sessions.clear();
    // The session leaves the trade and is tied to the invite by trade_invite_id instead. Player 1
    // is now side_b, the one invited, while side_a is the player who asked. lock.index is still 3,
    // so this message hits the entry locked just above.
    s.trade_id = 0;
    RegionManager::TradeSession invite{};
    invite.trade_id = 10;
    invite.invite_pending = 1;
    invite.side_a.player_id = 2;
    invite.side_b.player_id = 1;
    hub.trade_sessions.push_back(invite);
    s.trade_invite_id = 10;
    ASSERT_TRUE(hub.apply_equip_action(1, lock));
    out = hub.drain_trade_syncs();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].msg.incoming_invite) << "a lock set while invited must not withdraw the invite banner";
    EXPECT_EQ(out[0].msg.session_id, 10u);
}

// A lineage picked through an equipment action is the session's: the next
// region the player moves to admits it with that lineage, not the hello's.
TEST(EquipActions, ALineageChangeFollowsThePlayerIntoTheNextRegion) {
    RegionManager hub(0);
    hub.set_local_sandbox_mode(true);
    hub.add_player(1, 1, nullptr, true);
    RegionManager::PlayerSession& s = hub.sessions.at(1);
    // Checks the starting lineage, so that the 1 seen later can only come from the SetRace action.
    ASSERT_EQ(s.race, 0);
    combatant(hub, 1)->phase = CombatPhase::Ready;
    EquipActionMsg race = equip(EquipActionKind::SetRace);
    race.choice = 1;
    ASSERT_TRUE(hub.apply_equip_action(1, race));
    EXPECT_EQ(s.race, 1);
    constexpr uint64_t kCryptRegion = 100700;
    // The target region has to exist before transfer_player can admit anyone to it, so it is
    // created first.
    hub.ensure_crypt_region(kCryptRegion, ArenaId::EmptyCryptCell, "", nullptr);
    ASSERT_TRUE(hub.transfer_player(1, kCryptRegion, ArenaId::EmptyCryptCell, "", false, Vec3{}, 0.0f, false));
    // The warrior is looked up again in the crypt region, because the combatant helper searches
    // region 1 only and the slot there is no longer the player's.
    const ArenaSim::CombatantSlot* moved = hub.region_sim(kCryptRegion)->find_player_slot(1);
    ASSERT_NE(moved, nullptr);
    // Read from the new region's own state and not from the session, which shows that the
    // admission took the lineage over.
    EXPECT_EQ(sf::lineage(moved->state), 1);
}

// A two-handed weapon from a full vault (256 items) is refused only when it
// would push a held off-hand out with no room for it: an off-hand that the
// worn two-hander already sets aside, a Loose-Bone Club's hand and a club that
// is used up hold nothing to push.
TEST(EquipActions, AFullVaultRefusesATwoHanderOnlyWhenAnOffHandWouldBePushedOut) {
    // One row per reason an off-hand may or may not be held. The flags are added to the warrior's
    // own, and applied is the result expected from apply_equip_action.
    struct Case {
        const char* name;
        uint8_t worn_weapon;
        uint8_t flags;
        bool applied;
    };
    constexpr uint8_t kZweihander = 1, kArmingSword = 0, kClub = 21, kClubUsedUp = 0x08;
    // In the first row the swap takes a two-hander out of the full vault and puts the sword back,
    // 256 - 1 + 1 = 256, so the pushed-out shield would be item 257 and the swap is refused. In
    // the other rows no off-hand is held, only the main weapon changes places and the count stays
    // within 256.
    for (const Case& c : std::initializer_list<Case>{
             {"a shield beside a sword is pushed out", kArmingSword, 0, false},
             {"a worn two-hander holds no off-hand", kZweihander, 0, true},
             {"the club's hand holds no off-hand", kClub, 0, true},
             {"a used-up club holds no off-hand", kArmingSword, kClubUsedUp, true},
         }) {
        // Each row gets its own hub, since an accepted swap changes both the vault and the worn
        // weapon and would spoil the next row.
        RegionManager hub(0);
        hub.set_local_sandbox_mode(true);
        hub.add_player(1, 1, nullptr, true);
        constexpr uint64_t kCell = 100800;
        hub.ensure_crypt_region(kCell, ArenaId::EmptyCryptCell, "", nullptr);
        ASSERT_TRUE(hub.transfer_player(1, kCell, ArenaId::EmptyCryptCell, "", false, Vec3{}, 0.0f, false));
        RegionManager::PlayerSession& s = hub.sessions.at(1);
        // Every entry is the same two-hander, so index 0 picks a valid weapon and the vault has no
        // free place.
        s.vault.assign(256, InventoryItem{1, kZweihander, 0, 1, 0, 0});
        // The player was moved to the cell above, so its slot is looked up there and not in region
        // 1.
        ArenaSim::CombatantSlot* slot = hub.region_sim(kCell)->find_player_slot(1);
        ASSERT_NE(slot, nullptr);
        CombatantState& st = slot->state;
        st.phase = CombatPhase::Ready;
        st.custom_class = 1;
        st.main_weapon = c.worn_weapon;
        st.offhand = 1;  // a shield, held unless the worn weapon sets it aside
        st.flags = static_cast<uint8_t>(st.flags | c.flags);
        EquipActionMsg swap = equip(EquipActionKind::SwapVaultIntoPlace);
        swap.target_kind = static_cast<uint8_t>(EquipTargetKind::MainWeapon);
        swap.index = 0;
        EXPECT_EQ(hub.apply_equip_action(1, swap), c.applied) << c.name;
        // Checked for refused and accepted swaps alike: neither outcome may leave the vault above
        // its limit.
        EXPECT_LE(s.vault.size(), 256u) << c.name;
    }
}

// Follows one stack through refused and accepted splits, then covers the sandbox rules for buying
// and wearing wardrobe pieces.
TEST(EquipActions, SplitsAndWardrobe) {
    RegionManager hub(0);
    hub.set_local_sandbox_mode(true);
    hub.add_player(1, 1, nullptr, true);
    RegionManager::PlayerSession& s = hub.sessions.at(1);
    combatant(hub, 1)->phase = CombatPhase::Ready;
    // The count byte holds the amount in its low bits and a separate mark in the top bit, so this
    // stack is 10 items with the mark set. Code that compared the raw byte would see 138 and let
    // the whole stack of 10 be split off.
    s.vault = {InventoryItem{4, 3, 0, 0x80 | 10, 0, 0}};
    EquipActionMsg split = equip(EquipActionKind::SplitStack);
    split.store = kEquipStoreVault;
    EXPECT_FALSE(hub.apply_equip_action(1, split)) << "count and choice both 0";
    split.amount = 10;
    EXPECT_FALSE(hub.apply_equip_action(1, split)) << "the whole stack";
    // Splitting 4 from 10 leaves 6 in the old stack, which keeps the mark, and puts 4 in a new
    // entry at the end without it.
    split.amount = 4;
    ASSERT_TRUE(hub.apply_equip_action(1, split));
    ASSERT_EQ(s.vault.size(), 2u);
    EXPECT_EQ(s.vault[0].count, 0x80 | 6);
    EXPECT_EQ(s.vault[1].count, 4) << "the new stack's top bit is clear";
    // The source stack was written without an item definition, yet the new entry has to carry one.
    EXPECT_NE(s.vault[1].itemDefId, 0);
    // Fills the vault up to 64 entries. Entry 0 still holds 6 items, more than the 4 asked for, so
    // it is the size of the vault that refuses this split. The limit is lower than the 256 items a
    // vault can hold.
    s.vault.resize(64, InventoryItem{4, 3, 0, 10, 0, 0});
    EXPECT_FALSE(hub.apply_equip_action(1, split)) << "a vault of 64 takes no split";

    EquipActionMsg buy = equip(EquipActionKind::BuyWardrobePiece);
    // The choice is also the bit number in owned_bling_mask: buying piece 9 sets bit 9, which is
    // 512.
    buy.choice = 9;
    EXPECT_TRUE(hub.apply_equip_action(1, buy)) << "free for a guest in the sandbox";
    EXPECT_NE(s.owned_bling_mask & (1u << 9), 0u);
    EquipActionMsg vanity = equip(EquipActionKind::SetVanity);
    // Piece 9 is the only one bought here, so the accepted vanity change rests on the sandbox rule
    // and not on the owned mask.
    vanity.choice = 4;
    vanity.source_slot = 1;
    vanity.index = 0x7FFF;
    EXPECT_TRUE(hub.apply_equip_action(1, vanity)) << "the sandbox wardrobe owns everything";
}

// Buys the same piece three times with different purses, then reads the events queued for the
// backend to see how the purchase is reported.
TEST(EquipActions, BackedWardrobeCostsGoldOnceAndSendsItsUnlock) {
    RegionManager hub(0);
    // The secret is set before the admission, because a hub without one verifies no ticket and the
    // player would not be backed.
    hub.ticket_secret = "equip-secret";
    testing::admit_backed_player(hub, 1, "w-1");
    RegionManager::PlayerSession& s = hub.sessions.at(1);
    combatant(hub, 1)->phase = CombatPhase::Ready;
    s.vault_loaded = true;
    s.wallet_gold = 450;
    EquipActionMsg buy = equip(EquipActionKind::BuyWardrobePiece);
    buy.choice = 9;  // 500 gold
    EXPECT_FALSE(hub.apply_equip_action(1, buy));
    // 600 - 500 leaves 100. The repeated purchase is accepted with only 100 in the purse, less
    // than the price, so ownership must be checked before the gold is.
    s.wallet_gold = 600;
    ASSERT_TRUE(hub.apply_equip_action(1, buy));
    EXPECT_EQ(s.wallet_gold, 100u);
    ASSERT_TRUE(hub.apply_equip_action(1, buy));
    EXPECT_EQ(s.wallet_gold, 100u) << "an owned piece charges nothing";
    std::vector<VeskSyncEvent> ev = hub.drain_sync_events(true);
    ASSERT_EQ(ev.size(), 2u);
    // The key is made of the warrior key and the piece's slug, with no time or counter in it, so
    // reporting the same purchase again gives the same key and the backend can recognise the
    // repeat.
    EXPECT_EQ(ev[0].idempotency_key, "gold_wardrobe:w-1:gem_gold_diamond_grillz");
    EXPECT_EQ(ev[0].unlock_bling_slug, "gem_gold_diamond_grillz");
    EquipActionMsg vanity = equip(EquipActionKind::SetVanity);
    vanity.choice = 2;
    EXPECT_FALSE(hub.apply_equip_action(1, vanity)) << "a crown not owned";
}

// A sandbox guest standing at the hub's Port Tavern chest, ready to act.
struct AtTheChest : ::testing::Test {
    RegionManager hub{0};
    // Points into hub.sessions and is set by SetUp. It stays valid as long as player 1 is not
    // removed.
    RegionManager::PlayerSession* s = nullptr;
    void SetUp() override {
        hub.add_player(1, 1, nullptr, true);
        s = &hub.sessions.at(1);
        combatant(hub, 1)->phase = CombatPhase::Ready;
        // Stands exactly on the chest's position, so no distance limit can get in the way unless a
        // test moves the warrior.
        combatant(hub, 1)->pos = kPortTownInnChestPos;
    }
    // Sets choice to 255 instead of leaving it at its default. Tests whose action reads the
    // choice, such as the link edits, overwrite it.
    EquipActionMsg cls(EquipActionKind k, uint16_t index, const char* name = "") {
        EquipActionMsg m = equip(k);
        m.index = index;
        m.choice = 255;
        m.name = name;
        return m;
    }
};

// Binds at the chest, reads the line sent back to the player, then steps away along x to show that
// the distance counts.
TEST_F(AtTheChest, HearthBindsOnlyAtABindableChest) {
    ASSERT_TRUE(hub.apply_equip_action(1, equip(EquipActionKind::BindHearthExitChest)));
    EXPECT_EQ(s->hearth_bind, HearthBindKind::PortTavern);
    const auto lines = hub.drain_chat_relays();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].relay.text, "Bound [H] Exit Chest to Fjord Port Inn Chest.");
    // The same action fails 2.9 m from the chest, so the reach is shorter than that.
    combatant(hub, 1)->pos = kPortTownInnChestPos + Vec3{2.9f, 0.0f, 0.0f};
    EXPECT_FALSE(hub.apply_equip_action(1, equip(EquipActionKind::BindHearthExitChest))) << "2.9 m away";
}

// Classes are addressed by their index, and so are the links, the field sack and the active class.
// The test saves, links and deletes classes to show that these references stay correct as the list
// grows and shrinks.
TEST_F(AtTheChest, CustomClassesAreSavedCappedDeletedAndLinked) {
    s->custom_classes.resize(3);
    for (auto& c : s->custom_classes) c.enabled = 1;
    s->class_slots = {0, 1, 2};
    // Index 3 equals the number of classes, so the save appends a class instead of overwriting
    // one. The default name counts from one, hence Class 4 for index 3, and the new class becomes
    // the active one.
    ASSERT_TRUE(hub.apply_equip_action(1, cls(EquipActionKind::SaveCustomClass, 3, "   ")));
    ASSERT_EQ(s->custom_classes.size(), 4u);
    EXPECT_STREQ(s->custom_classes[3].build.standName, "Class 4") << "a name of spaces becomes the default";
    EXPECT_EQ(s->active_class, 3);
    EXPECT_EQ(s->custom_classes[3].crest, default_crest_for_weapon(s->custom_classes[3].build.mainWeapon));
    // With the list at its cap the valid indexes end at 15, so 16 would need one more place.
    s->custom_classes.resize(kMaxCustomClasses);
    EXPECT_FALSE(hub.apply_equip_action(1, cls(EquipActionKind::SaveCustomClass, 16))) << "a 17th class";
    // Goes back to three classes with the last one active, so that deleting class 1 has to move
    // the active index as well.
    s->custom_classes.resize(3);
    s->active_class = 2;

    // Class 0 links class 2 and class 1 in two action slots; field sack slot 2 holds class 2.
    EquipActionMsg link = cls(EquipActionKind::EditActionSlot, 0);
    // Choice 4 makes the edit a link: index names the class being edited, source_slot the class
    // linked to and target_slot the action slot that holds the link. With three classes the valid
    // sources are 0 to 2, so 3 is refused.
    link.choice = 4;
    link.source_slot = 3;
    EXPECT_FALSE(hub.apply_equip_action(1, link)) << "a link to a class that does not exist";
    link.source_slot = 2;
    link.target_slot = 0;
    ASSERT_TRUE(hub.apply_equip_action(1, link));
    link.source_slot = 1;
    link.target_slot = 1;
    ASSERT_TRUE(hub.apply_equip_action(1, link));
    EquipActionMsg swap = cls(EquipActionKind::EditActionSlot, 0);
    // Choice 250 exchanges two action slots, and source_slot now means a slot and not a class.
    // Slot 0 linked class 2 and slot 1 linked class 1, so afterwards paramA reads 1 and 2.
    swap.choice = 250;
    swap.target_slot = 0;
    swap.source_slot = 1;
    ASSERT_TRUE(hub.apply_equip_action(1, swap));
    EXPECT_EQ(s->custom_classes[0].actions[0].paramA, 1);
    EXPECT_EQ(s->custom_classes[0].actions[1].paramA, 2);

    // Deleting class 1 follows one rule for every stored index: a reference to 1 itself is
    // cleared, and a higher one drops by one. Slot 0's link to 1 is emptied, while slot 1's link,
    // field sack slot 2 and the active class all go from 2 to 1. A missed reference would point
    // past the end of the two classes left.
    ASSERT_TRUE(hub.apply_equip_action(1, cls(EquipActionKind::DeleteCustomClass, 1)));
    ASSERT_EQ(s->custom_classes.size(), 2u);
    EXPECT_EQ(s->class_slots[2], 1) << "the slot that held class 2 now holds it as class 1";
    EXPECT_EQ(s->custom_classes[0].actions[0], ActionSlotSpec{}) << "the link to the deleted class is cleared";
    EXPECT_EQ(s->custom_classes[0].actions[1].paramA, 1) << "the link to class 2 follows it down";
    EXPECT_EQ(s->active_class, 1);
    // Deleting the active class 1 leaves a single class. That one cannot be deleted, so a session
    // keeps at least one.
    ASSERT_TRUE(hub.apply_equip_action(1, cls(EquipActionKind::DeleteCustomClass, 1)));
    EXPECT_FALSE(hub.apply_equip_action(1, cls(EquipActionKind::DeleteCustomClass, 0))) << "the only class";
}

// Covers two ways gear changes hands: a build saved to an armory stand and worn again, and a pet
// that moves from the vault to a perch and back.
TEST_F(AtTheChest, StandsAndPetsMoveThroughTheVault) {
    s->armory_stands[2] = SavedBuildConfig{};
    EXPECT_FALSE(hub.apply_equip_action(1, cls(EquipActionKind::LoadBuild, 2))) << "an empty stand";
    ASSERT_TRUE(hub.apply_equip_action(1, cls(EquipActionKind::SaveBuild, 2)));
    // Sets another class active first, so that the change to 2 is visible. Stand indexes wrap
    // round the five stands: 7 mod 5 is 2, the stand just saved.
    s->active_class = 0;
    ASSERT_TRUE(hub.apply_equip_action(1, cls(EquipActionKind::LoadBuild, 7))) << "stand 7 mod 5";
    ASSERT_GT(s->custom_classes.size(), 2u);
    EXPECT_EQ(s->active_class, 2) << "wearing stand 2 makes class 2 active";

    EquipActionMsg perch = equip(EquipActionKind::SetPetPerch);
    perch.source_slot = 250;
    perch.target_slot = 1;
    // The parrot is entry 0 and the other pet entry 1. perch.index is not set before the first
    // try, so that one is for the parrot.
    s->vault = {InventoryItem{5, 4, 0, 1, 0, 0}, InventoryItem{5, 1, 0, 1, 0, 0}};
    hub.set_local_sandbox_mode(false);
    EXPECT_FALSE(hub.apply_equip_action(1, perch)) << "a Pirate Parrot needs a living prime spirit";
    perch.index = 1;
    ASSERT_TRUE(hub.apply_equip_action(1, perch));
    ASSERT_EQ(s->vault.size(), 1u) << "the perched pet left the vault";
    // Clearing the perch appends the pet to the end of the vault, behind the parrot that never
    // left. It went in without an item definition and comes back with one.
    EquipActionMsg down = equip(EquipActionKind::ClearPetPerch);
    down.target_slot = 1;
    ASSERT_TRUE(hub.apply_equip_action(1, down));
    ASSERT_EQ(s->vault.size(), 2u);
    EXPECT_EQ(s->vault[1], (InventoryItem{5, 1, 0, 1, 0xF052, 0})) << "the pet's vault item";
}

// A backed player with backend syncing on. Syncing is enabled before the admission, and a newly
// verified warrior then queues a refund record of its own, so SetUp clears that queue to let each
// test count only what it causes.
struct Mercs : ::testing::Test {
    RegionManager hub{0};
    void SetUp() override {
        hub.ticket_secret = "merc-secret";
        hub.vesk_sync_enabled = true;
        testing::admit_backed_player(hub, 1, "w-1");
        hub.merc_lifecycle_requests.clear();
    }
    HireMercenaryMsg hire(MercenaryClass c, const char* name = "") {
        HireMercenaryMsg m{};
        m.merc_class = c;
        m.loadout = 1;
        m.name = name;
        return m;
    }
};

// Walks through refused and accepted requests until the player's places are full, companions being
// hired at once and a named veteran only after the backend answers.
TEST_F(Mercs, LimitsCompanionsAndDismissals) {
    EXPECT_FALSE(hub.handle_hire_mercenary(1, hire(MercenaryClass::Companion, "Named")));
    HireMercenaryMsg all{};
    all.request = kMercRequestDismissAll;
    EXPECT_TRUE(hub.handle_hire_mercenary(1, all)) << "dismissing none of none is fine";
    // Dismissing one mercenary needs a target and fails without any, unlike dismissing all.
    // Neither request may queue anything for the backend.
    HireMercenaryMsg one{};
    one.request = kMercRequestDismissOne;
    EXPECT_FALSE(hub.handle_hire_mercenary(1, one));
    EXPECT_TRUE(hub.merc_lifecycle_requests.empty());
    ASSERT_TRUE(hub.handle_hire_mercenary(1, hire(MercenaryClass::Companion)));
    ASSERT_TRUE(hub.handle_hire_mercenary(1, hire(MercenaryClass::Companion)));
    ASSERT_TRUE(hub.handle_hire_mercenary(1, hire(MercenaryClass::NamedHire, "Vet")));
    // The veteran is counted as pending until its answer comes. 2 hired + 1 pending fills the
    // three places; if pending hires were left out, a fourth could be taken before the answer
    // arrived.
    EXPECT_EQ(hub.sessions.at(1).pending_merc_hires, 1u);
    EXPECT_FALSE(hub.handle_hire_mercenary(1, hire(MercenaryClass::Companion))) << "two hired and one pending: full";
}

// A veteran's name reaches every player and the backend: cleaned as chat is.
TEST_F(Mercs, AVeteransNameIsCleanedBeforeTheBackendSeesIt) {
    // The leading and trailing blanks and the newline go, the tab becomes one space, and the
    // escape byte is dropped while the printable [2J after it stays as plain text.
    ASSERT_TRUE(hub.handle_hire_mercenary(1, hire(MercenaryClass::NamedHire, "  Old\x1b[2J\tSalt\n ")));
    EXPECT_EQ(hub.drain_merc_hire_requests().at(0).veteran_name, "Old[2J Salt");
}

// Sends three answers for one request: one made stale, one that is current but has no contract id,
// and one for a player who is not there. The request queue is cleared in between so that each
// count belongs to one answer.
TEST_F(Mercs, AnswersThatCannotBeHonouredAreRefunded) {
    ASSERT_TRUE(hub.handle_hire_mercenary(1, hire(MercenaryClass::NamedHire, "Vet")));
    const hub::MercHireRequest req = hub.drain_merc_hire_requests().at(0);
    HireMercenaryMsg all{};
    all.request = kMercRequestDismissAll;
    hub.handle_hire_mercenary(1, all);  // makes the waiting hire stale
    MercHireResult a{};
    a.player_id = 1;
    a.employer_warrior_key = "w-1";
    a.hired = true;
    a.contract_id = "c-1";
    // The key and the two caller values are copied from the request, because the hub uses them to
    // match an answer to the hire it belongs to.
    a.idempotency_key = req.idempotency_key;
    a.caller_a = req.caller_a;
    a.caller_b = req.caller_b;
    hub.apply_vesk_merc_hire(a);
    ASSERT_EQ(hub.merc_lifecycle_requests.size(), 1u);
    EXPECT_EQ(hub.merc_lifecycle_requests[0].kind, hub::MercLifecycleKind::Refund);
    // The pending count falls although nobody was hired. If it stayed, the refunded hire would go
    // on taking one of the player's places.
    EXPECT_EQ(hub.sessions.at(1).pending_merc_hires, 0u);
    // caller_b carries the session's mercenary generation. Dismissing all moved that on, which
    // made the first answer stale; setting it to the present value makes this answer current
    // again.
    a.caller_b = hub.sessions.at(1).merc_generation;
    a.contract_id.clear();
    hub.merc_lifecycle_requests.clear();
    hub.apply_vesk_merc_hire(a);
    EXPECT_TRUE(hub.merc_lifecycle_requests.empty()) << "spawned without a contract id: nothing delivered";
    a.player_id = 99;
    a.contract_id = "c-2";
    hub.apply_vesk_merc_hire(a);
    ASSERT_EQ(hub.merc_lifecycle_requests.size(), 1u) << "a player who left gets the charge back";
    EXPECT_EQ(hub.merc_lifecycle_requests[0].kind, hub::MercLifecycleKind::Refund);
}

// Follows one crew from its invite code to its end, with players who join by code, a fifth who
// finds it full, a member who leaves and the leader who leaves last.
TEST(Crews, CreateJoinLeave) {
    RegionManager hub(0);
    for (uint64_t p = 1; p <= 6; ++p) hub.add_player(p, 1, nullptr, true);
    std::string code;
    CrewActionMsg create{};
    create.action = CrewActionKind::CreateInvite;
    ASSERT_TRUE(hub.handle_crew_action(1, create, code));
    EXPECT_EQ(code.size(), 6u);
    std::string again;
    EXPECT_FALSE(hub.handle_crew_action(1, create, again)) << "a second crew within two seconds";
    EXPECT_EQ(hub.player_crew_code(1), code);
    // Normalising drops separators and blanks and raises letters to upper case, so a code can be
    // typed with dashes, spaces or dots. Nothing but blanks gives an empty code.
    EXPECT_EQ(hub::normalize_crew_code("ab-c d12"), "ABCD12");
    EXPECT_EQ(hub::normalize_crew_code("a.b.c.d.e.f"), "ABCDEF");
    EXPECT_EQ(hub::normalize_crew_code("  "), "");

    CrewActionMsg join{};
    join.action = CrewActionKind::JoinByCode;
    // Joins with a dash in the middle to send the code through that normalising. The reply is the
    // crew's code as it was created, without the dash.
    join.code = code.substr(0, 3) + "-" + code.substr(3);
    // Puts everyone in Ready and long out of combat, so that neither the phase nor a recent fight
    // can stand in the way of a join.
    for (auto& slot : hub.region_sim(1)->slots) {
        slot.since_combat_s = 100.0f;
        if (slot.active) slot.state.phase = CombatPhase::Ready;
    }
    for (uint64_t p = 2; p <= 4; ++p) {
        std::string reply;
        ASSERT_TRUE(hub.handle_crew_action(p, join, reply)) << p;
        EXPECT_EQ(reply, code);
    }
    std::string reply;
    // The leader and players 2 to 4 make four members, so player 5 finds no place.
    EXPECT_FALSE(hub.handle_crew_action(5, join, reply)) << "four at most";
    EXPECT_EQ(hub.crews.at(hub.player_crew_id(1)).members.size(), 4u);
    CrewActionMsg leave{};
    leave.action = CrewActionKind::Leave;
    EXPECT_TRUE(hub.handle_crew_action(3, leave, reply));
    EXPECT_EQ(hub.crews.at(hub.player_crew_id(1)).members.size(), 3u) << "a member leaving keeps the crew";
    // Disbanding has to clear three records together: the crew, each member's link to it and its
    // code. A code left behind would still lead to a crew that no longer exists.
    EXPECT_TRUE(hub.handle_crew_action(1, leave, reply));
    EXPECT_TRUE(hub.crews.empty()) << "the leader leaving disbands it";
    EXPECT_EQ(hub.player_crew_id(2), 0u);
    EXPECT_TRUE(hub.crew_codes.empty());
}

// A follower whose move is refused keeps its dungeon satchels; one who
// follows leaves them behind.
TEST(Crews, AFollowerKeepsItsSatchelsWhenTheMoveIsRefused) {
    RegionManager hub(0);
    for (uint64_t p = 1; p <= 2; ++p) hub.add_player(p, 1, nullptr, true);
    ArenaSim& isle = hub.ensure_biome_island_region(IslandBiome::Wind);
    uint64_t isle_id = 0;
    // ensure_biome_island_region returns the simulation and not its id, so the id is found by
    // comparing addresses.
    for (const auto& [id, r] : hub.regions) {
        if (r.get() == &isle) isle_id = id;
    }
    // The leader is moved to the island before the crew exists. Joining then asks the follower to
    // travel to the leader's region, which is the move under test.
    ASSERT_TRUE(hub.transfer_player(1, isle_id, isle.arena, "", true, Vec3{0.0f, 1.0f, 0.0f}, 0.0f, false));
    std::string code;
    CrewActionMsg create{};
    create.action = CrewActionKind::CreateInvite;
    ASSERT_TRUE(hub.handle_crew_action(1, create, code));
    for (ArenaSim* r : {hub.region_sim(1), &isle}) {
        for (auto& slot : r->slots) {
            slot.since_combat_s = 100.0f;
            if (slot.active) slot.state.phase = CombatPhase::Ready;
        }
    }
    RegionManager::PlayerSession& s = hub.sessions.at(2);
    s.saved_satchel.run_kills = 7;
    s.satchel_saved = true;
    // Fills the island with bots until no slot is left, so the follower cannot be admitted there.
    while (isle.spawn_bot(1) != 0) {
    }
    CrewActionMsg join{};
    join.action = CrewActionKind::JoinByCode;
    join.code = code;
    std::string reply;
    hub.handle_crew_action(2, join, reply);
    EXPECT_EQ(hub.player_region(2), 1u) << "the island is full";
    EXPECT_TRUE(s.satchel_saved);
    EXPECT_EQ(s.saved_satchel.run_kills, 7);

    // Leaves the crew so the same join can be tried again, now with room on the island. The join
    // rates are cleared as well, so that the first attempt does not count against the second.
    hub.handle_crew_action(2, CrewActionMsg{CrewActionKind::Leave, {}, {}}, reply);
    isle.remove_all_bots();
    hub.crew_join_rates.clear();
    ASSERT_TRUE(hub.handle_crew_action(2, join, reply));
    EXPECT_EQ(hub.player_region(2), isle_id);
    EXPECT_FALSE(hub.sessions.at(2).satchel_saved);
    EXPECT_EQ(hub.sessions.at(2).saved_satchel.run_kills, 0);
}

// A sandbox player named Rook standing at the registrar's desk. Tests send their requests through
// act and compare the answer, mostly by its status text.
struct Registrar : ::testing::Test {
    RegionManager hub{0};
    void SetUp() override {
        hub.set_local_sandbox_mode(true);
        hub.add_player(1, 1, "Rook", true);
        stand_at(13.25f, 57.85f);
    }
    void stand_at(float x, float z) {
        CombatantState* c = combatant(hub, 1);
        ASSERT_NE(c, nullptr);
        c->pos = Vec3{x, 0.8f, z};
        c->phase = CombatPhase::Ready;
    }
    // Empties the answer queue, sends one action and returns the last answer. When the registrar
    // does not answer at all the result is a default message, so an empty status text can mean
    // silence.
    SeaRegistrarStateMsg act(uint8_t action, int16_t q, int16_t r, bool guild = false, std::string deed = "") {
        hub.sea_registrar_states.clear();
        SeaRegistrarActionMsg m{};
        m.action = action;
        m.q = q;
        m.r = r;
        m.guild_deed = guild;
        m.archived_deed_id = deed;
        hub.handle_sea_registrar_action(1, m);
        return hub.sea_registrar_states.empty() ? SeaRegistrarStateMsg{} : hub.sea_registrar_states.back().state;
    }
};

// Goes through the claims in an order that matters: each step depends on the gold and the deeds
// left by the one before.
TEST_F(Registrar, ZonesPricesAndDeeds) {
    struct Zone { int16_t q, r; const char* name; };
    for (const Zone& z : {Zone{1, 0, "hub_sanctuary"}, Zone{0, 5, "shipping_lane"}, Zone{4, 2, "shipping_lane"},
                          Zone{3, 0, "landmark_biome"}, Zone{11, 1, "continent_reserve"}}) {
        EXPECT_EQ(act(1, z.q, z.r).status_text, std::string("Parcel lies in reserved '") + z.name + "' waters.");
    }
    // One gold short: the claim fails and the purse is untouched. With 4600 the same parcel is
    // sold and 0 is left, so the earlier refusal did not reserve it.
    hub.sessions.at(1).wallet_gold = 4599;
    SeaRegistrarStateMsg st = act(1, 3, 1);
    EXPECT_EQ(st.status_text, "Insufficient Gold in wallet for this ring's deed.");
    EXPECT_EQ(hub.sessions.at(1).wallet_gold, 4599u);
    hub.sessions.at(1).wallet_gold = 4600;
    st = act(1, 3, 1);
    EXPECT_EQ(st.status_text, "Deed sealed for Rook's Cay at (+3, +1)!");
    EXPECT_EQ(st.wallet_gold, 0u);
    EXPECT_TRUE(st.has_parcel);
    ASSERT_EQ(st.parcels.size(), 1u);
    EXPECT_NE(st.parcels[0].parcel_flags & kParcelOwnedByViewer, 0);
    EXPECT_EQ(hub.deeded_landmasses[0].landmass_id, "sandbox-lm-1-3_1");
    // A player may hold one personal deed, and a guild deed is counted apart from it. That is why
    // parcel (-2, +5) is refused as a second personal deed and then sold as a guild deed.
    hub.sessions.at(1).wallet_gold = 10000;
    EXPECT_EQ(act(1, -2, 5).status_text, "You already hold an active Personal Island Deed.");
    EXPECT_EQ(act(1, 3, 1, true).status_text, "Selected hex parcel is already claimed.");
    EXPECT_EQ(act(1, -2, 5, true).status_text, "Deed sealed for Rook's Cay at (-2, +5)!");
    // The personal deed was registered first, so it is the front entry. It is removed because
    // unpacking an archived homestead needs the personal place to be free.
    hub.deeded_landmasses.erase(hub.deeded_landmasses.begin());  // the personal deed is gone
    EXPECT_EQ(act(2, 5, -1, false, "nope").status_text, "Archived deed not found.");
    SeaRegistrarArchivedDeedNet d{};
    d.id = "old-1";
    hub.seed_sandbox_archived_deed(1, d, 0, 25, 0);
    // Unpacking uses the archived deed up, so the list in the answer is empty afterwards.
    st = act(2, 4, 1, false, "old-1");
    EXPECT_EQ(st.status_text, "Unpacked Restored Homestead onto (+4, +1) for 0 Gold!");
    EXPECT_TRUE(st.archived_deeds.empty());
    stand_at(16.0f, 57.85f);
    EXPECT_EQ(act(0, 0, 0).status_text, "") << "three metres from the desk: no answer at all";
}

// Registers deeds directly, without the desk or any gold, and checks which parcels are taken, what
// a second registration keeps and what it replaces.
TEST(DeedRegistry, ParcelRulesAndInheritedProgress) {
    RegionManager hub(0);
    for (auto [q, r] : {std::pair{2, 1}, {-5, 3}}) {
        RegionManager::DeededLandmassEntry e{};
        e.q = static_cast<int16_t>(q);
        e.r = static_cast<int16_t>(r);
        EXPECT_NE(hub.register_deeded_landmass(e), 0u) << q << "," << r;
    }
    // A refused parcel returns 0 and adds no entry. The two accepted above therefore stay at
    // indexes 0 and 1, and the next deed lands at 2.
    for (auto [q, r] : {std::pair{0, 4}, {3, 0}, {-2, 2}, {4, 2}, {11, -1}}) {
        RegionManager::DeededLandmassEntry e{};
        e.q = static_cast<int16_t>(q);
        e.r = static_cast<int16_t>(r);
        EXPECT_EQ(hub.register_deeded_landmass(e), 0u) << q << "," << r;
    }
    EXPECT_EQ(hub::derived_parcel_seed(1, 1), hub::derived_parcel_seed(1, 1));
    RegionManager::DeededLandmassEntry e{};
    e.q = 3;
    e.r = 1;
    e.landmass_id = "lm-a";
    e.dungeon_seed = 77;
    e.starter_mine_iron_remaining = 20;
    e.dungeon_cleared_stratum = 2;
    e.progress_known = 1;
    hub.register_deeded_landmass(e);
    // Registers the same landmass again with older data. Seed 0 does not replace 77, the mine
    // keeps min(20, 25) = 20 and the stratum keeps max(2, 1) = 2. Progress moves forward only, so
    // a late answer cannot refill a mine or close a cleared level.
    e.dungeon_seed = 0;
    e.starter_mine_iron_remaining = 25;
    e.dungeon_cleared_stratum = 1;
    hub.register_deeded_landmass(e);
    const RegionManager::DeededLandmassEntry& got = hub.deeded_landmasses[2];
    EXPECT_EQ(got.dungeon_seed, 77u) << "the same landmass keeps its seed";
    EXPECT_EQ(got.starter_mine_iron_remaining, 20) << "and the smaller mine";
    EXPECT_EQ(got.dungeon_cleared_stratum, 2) << "and the deeper stratum";
    // This parcel is already registered at index 1. The new deed replaces that entry in place, so
    // the list stays at three, and the guild hash is worked out from the guild id.
    RegionManager::DeededLandmassEntry fort{};
    fort.q = -5;
    fort.r = 3;
    fort.fortress = 1;
    fort.guild_id = "guild-x";
    hub.register_deeded_landmass(fort);
    EXPECT_EQ(hub.deeded_landmasses[1].guild_hash, guild_id_of_key("guild-x"));
    EXPECT_EQ(hub.deeded_landmasses.size(), 3u) << "a parcel holds one deed";
}

// A region under the deed's id that holds no island (so no starter mine)
// must not pass its empty mine on: the deed's own progress stands.
TEST(DeedRegistry, ARegionWithoutAnIslandLeavesTheDeedsMineAlone) {
    RegionManager hub(0);
    RegionManager::DeededLandmassEntry e{};
    e.q = 3;
    e.r = 1;
    e.landmass_id = "lm-a";
    e.starter_mine_iron_remaining = 20;
    e.dungeon_cleared_stratum = 2;
    e.progress_known = 1;
    const uint64_t id = hub.register_deeded_landmass(e);
    ASSERT_NE(id, 0u);
    // Creates a crypt under the id the deed was given, so the region lookup during the next
    // registration succeeds but finds no personal island.
    hub.ensure_crypt_region(id, ArenaId::PersonalCrypt, "", nullptr);
    ASSERT_EQ(hub.region_sim(id)->personal_island.active, 0);
    // The deed is sent again with less progress. Since the smaller mine wins, an empty one read
    // from the crypt would beat both 20 and 25.
    e.starter_mine_iron_remaining = 25;
    e.dungeon_cleared_stratum = 1;
    EXPECT_EQ(hub.register_deeded_landmass(e), id);
    ASSERT_EQ(hub.deeded_landmasses.size(), 1u);
    EXPECT_EQ(hub.deeded_landmasses[0].starter_mine_iron_remaining, 20) << "the registered mine, not an empty one";
    EXPECT_EQ(hub.deeded_landmasses[0].dungeon_cleared_stratum, 2);
    // An island region does pass its own mine on.
    ArenaSim& island = *hub.ensure_personal_island_region(1, "Isle");
    RegionManager::DeededLandmassEntry p{};
    p.q = 2;
    p.r = 1;
    p.owner_key = 1;
    p.starter_mine_iron_remaining = 25;
    p.progress_known = 1;
    // The live island has 9 iron left and the deed says 25. The value is set before registering,
    // because it is during the registration that the island's mine is read.
    island.set_starter_mine_iron_remaining(9);
    EXPECT_EQ(hub.register_deeded_landmass(p), hub.personal_island_region_id(1));
    EXPECT_EQ(hub.deeded_landmasses.back().starter_mine_iron_remaining, 9);
}

}  // namespace
}  // namespace tw
