/*
 * Feeds hand-written player-state answers to parse_crypt_read_json and checks the result field by
 * field. The tests fix which input is required, how out-of-range numbers are brought into range,
 * what null or a missing key means, and where lists are cut. The helpers preset the job's own
 * fields and wrap a fragment in the smallest answer the parser accepts, so a test shows just the
 * part it is about.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "shared/items/action_slots.h"
#include "server/sync/sync_jobs.h"

namespace tw {
namespace {

// Presets the player and key as a job would, so tests can see that parsing leaves them alone. The
// parser's verdict is returned through ok when the caller asks for it; otherwise a refused body
// goes unnoticed here.
CryptBuildFetchResult read(const std::string& body, bool* ok = nullptr) {
    CryptBuildFetchResult r;
    r.player_id = 7;
    r.warrior_key = "w";
    const bool got = parse_crypt_read_json(body, r);
    if (ok) *ok = got;
    return r;
}

// Puts inner after equippedLoadout, without which the parser refuses the answer, and closes both
// objects. inner must therefore be one or more complete members with no trailing comma.
std::string crypt(const std::string& inner) { return R"({"crypt":{"equippedLoadout":1,)" + inner + "}}"; }

TEST(CryptReadAnswer, WithoutLoadoutNothingIsRead) {
    bool ok = true;
    const CryptBuildFetchResult r =
        read(R"({"crypt":{"buildConfig":{"mainWeapon":5,"offhand":1,"spellElement":1},"vault":[{"category":1}]}})", &ok);
    EXPECT_FALSE(ok);
    // The body holds a complete buildConfig and a vault, yet both are ignored once equippedLoadout
    // is missing.
    EXPECT_EQ(r.build, crypt_default_build());
    EXPECT_FALSE(r.has_vault);
    EXPECT_EQ(r.player_id, 7u) << "the job's fields stay";
    EXPECT_EQ(r.warrior_key, "w");
}

TEST(CryptReadAnswer, LoadoutClamped) {
    // The loadout is held to 0 through 4: 9 becomes 4, -3 becomes 0 and 2 passes unchanged. Only
    // the first pair spells out its type; the others take it from there.
    for (const auto& [text, want] : {std::pair{"9", 4}, {"-3", 0}, {"2", 2}}) {
        bool ok = false;
        const CryptBuildFetchResult r = read(std::string(R"({"crypt":{"equippedLoadout":)") + text + "}}", &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(r.equipped_loadout, want) << text;
    }
}

TEST(CryptReadAnswer, BuildRules) {
    CryptBuildFetchResult r = read(crypt(
        R"("buildConfig":{"mainWeapon":30,"offhand":2,"spellElement":-1,"beltSidearm":null,"boneArmor":[9,-1,2],"slotItemDefIds":[70000,5],"standName":"A very long stand name that is cut"})"));
    EXPECT_EQ(r.build.has_build, 1);
    // 30 is above the range and comes out as its upper end, 23, so the build is kept and not
    // rejected.
    EXPECT_EQ(r.build.mainWeapon, 23);
    EXPECT_EQ(r.build.offhand, 2);
    EXPECT_EQ(r.build.spellElement, 0);
    EXPECT_EQ(r.build.beltSidearm, 24) << "null: none";
    // The piece value 9 is brought down to 4. The -1 beside it becomes 1, unlike spellElement's
    // -1, which becomes 0.
    EXPECT_EQ(r.build.boneArmor[0], 4);
    EXPECT_EQ(r.build.boneArmor[1], 1) << "the minus sign is skipped";
    EXPECT_EQ(r.build.boneArmor[2], 2);
    // 70000 does not fit in 16 bits. It is held at 65535; plain truncation would have given 4464.
    EXPECT_EQ(r.build.slotItemDefIds[0], 65535);
    // The name sent has 34 characters and is cut to 23.
    EXPECT_EQ(std::strlen(r.build.standName), 23u);

    // Leaving beltSidearm out is not the same as sending null: null gave 24 above, while here
    // mainWeapon 2 leads to 3.
    r = read(crypt(R"("buildConfig":{"mainWeapon":2,"offhand":0,"spellElement":1})"));
    EXPECT_EQ(r.build.beltSidearm, 3) << "without beltSidearm";
    // One missing required member discards the whole build, including the mainWeapon that was
    // sent.
    r = read(crypt(R"("buildConfig":{"mainWeapon":2,"offhand":0})"));
    EXPECT_EQ(r.build, crypt_default_build()) << "spellElement missing";
    // A built-in weapon definition in slot 0 overrides mainWeapon.
    r = read(crypt(R"("buildConfig":{"mainWeapon":2,"offhand":0,"spellElement":1,"slotItemDefIds":[61444,0,61442]})"));
    // Id 61444 turns the sent mainWeapon 2 into 3. beltSidearm is 1 here, not the 3 that the same
    // mainWeapon gave without slot items.
    EXPECT_EQ(r.build.mainWeapon, 3);
    EXPECT_EQ(r.build.beltSidearm, 1);
}

TEST(CryptReadAnswer, StandsClassesSlots) {
    const std::string body = crypt(
        R"("armoryStands":[null,{"mainWeapon":4,"offhand":0,"spellElement":1},{"standName":"only a name"}],)"
        R"("customClasses":[{"crest":12,"build":null},{"crest":3,"mainWeapon":1,"offhand":0,"spellElement":2,"actions":[{"kind":9,"paramA":300,"itemDefId":70000},null]},)"
        R"({"build":{"mainWeapon":6,"offhand":0,"spellElement":0,"standName":"Cls"}}],)"
        R"("fieldSackSlots":[3, null, 20])");
    const CryptBuildFetchResult r = read(body);
    EXPECT_TRUE(r.has_armory_stands);
    // Stands keep their positions: a null entry becomes the default build at its own index and
    // does not move the ones after it.
    EXPECT_EQ(r.armory_stands[0], crypt_default_build());
    EXPECT_EQ(r.armory_stands[1].mainWeapon, 4);
    EXPECT_STREQ(r.armory_stands[2].standName, "only a name");
    // A stand may carry a name without a build, so has_build has to be checked before the weapons
    // are used.
    EXPECT_EQ(r.armory_stands[2].has_build, 0);
    // Unlike stands, classes close up after a drop: the entry with crest 3 was second in the
    // answer and is now at index 0.
    ASSERT_EQ(r.custom_classes.size(), 2u) << "the class with a null build is dropped";
    EXPECT_EQ(r.custom_classes[0].crest, 3);
    // Out-of-range action values stop at their limit: kind 9 becomes 4, paramA 300 becomes 255
    // (wrapping would give 44) and itemDefId 70000 becomes 65535.
    EXPECT_EQ(r.custom_classes[0].actions[0].kind, 4);
    EXPECT_EQ(r.custom_classes[0].actions[0].paramA, 255);
    EXPECT_EQ(r.custom_classes[0].actions[0].itemDefId, 65535);
    // This class nests its weapons under "build", the previous one has them directly in the class
    // object; both forms are read.
    EXPECT_EQ(r.custom_classes[1].build.mainWeapon, 6);
    EXPECT_STREQ(r.custom_classes[1].build.standName, "Cls");
    EXPECT_EQ(r.custom_classes[1].crest, 0);
    EXPECT_EQ(r.custom_classes[1].actions, build_default_actions_for_weapon(6, r.custom_classes[1].build.beltSidearm,
                                                                            kNoClassSwitch, kNoClassSwitch))
        << "a class without actions starts from its weapon's default bar";
    EXPECT_EQ(r.custom_classes[0].actions[2], build_default_actions_for_weapon(1, r.custom_classes[0].build.beltSidearm,
                                                                               kNoClassSwitch, kNoClassSwitch)[2])
        << "slots the answer leaves out keep the default";
    EXPECT_TRUE(r.has_field_sack_slots);
    // 255 stands for an empty slot. It replaces the null and also the 20, which is not accepted as
    // a slot value.
    EXPECT_EQ(r.field_sack_slots, (std::array<uint8_t, 3>{3, 255, 255}));

    // An empty array counts as no slots sent: the flag stays false and all three entries keep 255.
    const CryptBuildFetchResult empty = read(crypt(R"("fieldSackSlots":[])"));
    EXPECT_FALSE(empty.has_field_sack_slots);
    EXPECT_EQ(empty.field_sack_slots, (std::array<uint8_t, 3>{255, 255, 255}));
}

TEST(CryptReadAnswer, ClassCapAndVaultCap) {
    std::string classes, vault;
    // Builds 17 classes, one more than the 16 that are kept. The comma goes before every element
    // but the first.
    for (int i = 0; i < 17; ++i) classes += std::string(i ? "," : "") + R"({"mainWeapon":1,"offhand":0,"spellElement":0})";
    // 300 items, plus one of category 9 after them, against a cap of 256. Going over the cap
    // shortens the list and does not fail the read.
    for (int i = 0; i < 300; ++i) vault += std::string(i ? "," : "") + R"({"category":4,"subtype":1,"count":0})";
    const CryptBuildFetchResult r = read(crypt(R"("customClasses":[)" + classes + R"(],"vault":[)" + vault +
                                               R"(,{"category":9}])"));
    EXPECT_EQ(r.custom_classes.size(), 16u);
    ASSERT_EQ(r.vault_items.size(), 256u);
    EXPECT_EQ(r.vault_items[0].count, 1) << "count 0 is stored as 1";
    EXPECT_TRUE(r.has_vault);
}

TEST(CryptReadAnswer, GuildOutlawInventoryVanity) {
    const std::string body =
        R"({"crypt":{"equippedLoadout":0,"hearthBind":3,"questStateJson":"{\"q\":1}"},"inventory":{"gold":55},)"
        R"("outlaw":{"branded":true,"unpaidBloodFineGold":12,"expiresInMs":18446744073709551615},)"
        R"("guild":{"id":"g1","tag":"TAG","rank":"Leader"},)"
        R"("vanity":{"ownedCosmetics":["hat_party_t2","gem_knuckle_rings","nope"],"ownedBlingMask":1,)"
        R"("equipped":{"crownWireId":5,"mantleWireId":2,"blingMask":65535},"hideHelmWhenSafe":true,"firstRiseCompleted":true}})";
    const CryptBuildFetchResult r = read(body);
    EXPECT_TRUE(r.has_hearth_bind);
    EXPECT_EQ(r.hearth_bind, 3);
    EXPECT_TRUE(r.has_quest_state);
    EXPECT_EQ(r.quest_state_json, "{\"q\":1}");
    EXPECT_EQ(r.inventory_gold, 55u);
    EXPECT_TRUE(r.outlaw_branded);
    EXPECT_EQ(r.unpaid_blood_fine_gold, 12u);
    // The largest 64-bit value must survive exactly; reading it through a double would round it to
    // 2^64, which no longer fits.
    EXPECT_EQ(r.brand_expires_in_ms, UINT64_MAX);
    EXPECT_EQ(r.guild_id, "g1");
    EXPECT_EQ(r.guild_tag, "TAG");
    EXPECT_EQ(r.guild_rank, 2) << "rank names are exact";
    EXPECT_TRUE(r.has_vanity);
    // The unknown name "nope" adds no bit and does not spoil the names around it.
    EXPECT_EQ(r.owned_vanity_bits, 2);
    // Two sources are merged: ownedBlingMask gives bit 0, the cosmetics list adds bit 13, together
    // 8193.
    EXPECT_EQ(r.owned_bling_mask, (1u << 13) | 1u);
    // Unlike the clamped build fields, a wire id out of range falls back to 0: 5 is refused here,
    // while 4 is accepted further down.
    EXPECT_EQ(r.vanity_loadout.crownWireId, 0);
    EXPECT_EQ(r.vanity_loadout.mantleWireId, 0);
    // Only the low 15 bits are kept, so 65535 loses its top bit and becomes 32767.
    EXPECT_EQ(r.vanity_loadout.blingMask, 0x7FFFu);
    EXPECT_EQ(r.vanity_loadout.hideHelmWhenSafe, 1);
    EXPECT_TRUE(r.first_rise_completed);

    // Here firstRiseCompleted sits beside the vanity object and not in it, so it must not be
    // picked up.
    const CryptBuildFetchResult outside =
        read(R"({"crypt":{"equippedLoadout":1},"vanity":{"equipped":{"crownWireId":4}},"firstRiseCompleted":true})");
    EXPECT_EQ(outside.vanity_loadout.crownWireId, 4);
    EXPECT_FALSE(outside.first_rise_completed) << "outside the vanity object";
}

// The custody stores as the backend keeps them: the ossuary with its flags,
// the five stores in kind order (each within its kind's cap), the cleanses left.
TEST(CryptReadAnswer, CustodyStoresAndTheCleanseCounter) {
    const std::string dust = R"({"category":4,"subtype":0,"count":5,"itemDefId":61488})";
    // 30 entries for the first store, six more than it may hold.
    std::string backpack = "[";
    for (int i = 0; i < 30; ++i) backpack += (i ? "," : "") + dust;
    backpack += "]";
    // Six entries are sent for five stores: an overfull list, null, a list, an object, and two
    // more lists. The sixth lies past the end and must be ignored. Each bad entry empties its own
    // store and leaves the later ones in place.
    CryptBuildFetchResult r = read(crypt(
        R"("vault":[],"custody":{"cleanseCounter":2,"ossuary":[{"category":1,"subtype":3,"count":1,"itemDefId":0,"itemSeed":9,"mythic":1,"auxValue":77},{"category":0},{"category":3,"subtype":1,"mythic":5}],"stores":[)" +
        backpack + R"(,null,[{"category":2,"subtype":1}],{"x":1},[)" + dust + R"(],[)" + dust + "]]}"));
    ASSERT_TRUE(r.has_custody);
    EXPECT_EQ(r.cleanse_counter, 2u);
    ASSERT_EQ(r.ossuary.size(), 2u) << "an entry without a category is skipped";
    EXPECT_EQ(r.ossuary[0].item.subtype, 3);
    // The answer sent itemDefId 0, so a nonzero id here was filled in while reading.
    EXPECT_NE(r.ossuary[0].item.itemDefId, 0) << "resolved like a vault item";
    EXPECT_EQ(r.ossuary[0].item.itemSeed, 9);
    EXPECT_EQ(r.ossuary[0].mythic, 1);
    EXPECT_EQ(r.ossuary[0].aux_value, 77u);
    EXPECT_EQ(r.ossuary[1].mythic, 0) << "only 1 is mythic";
    EXPECT_EQ(r.custody_stores[0].size(), 24u) << "the backpack's cap";
    EXPECT_EQ(r.custody_stores[0][0].count, 5);
    EXPECT_TRUE(r.custody_stores[1].empty()) << "null";
    EXPECT_EQ(r.custody_stores[2].size(), 1u);
    EXPECT_TRUE(r.custody_stores[3].empty()) << "not an array";
    EXPECT_EQ(r.custody_stores[4].size(), 1u);
    EXPECT_TRUE(r.has_vault) << "the vault before it is still read";

    // A negative counter becomes 0, and an empty stores list still counts as custody having been
    // sent.
    r = read(crypt(R"("custody":{"cleanseCounter":-4,"stores":[]})"));
    EXPECT_TRUE(r.has_custody);
    EXPECT_EQ(r.cleanse_counter, 0u);
    r = read(crypt(R"("vault":[])"));
    EXPECT_FALSE(r.has_custody) << "no custody key: the session's stores are left alone";
}

}  // namespace
}  // namespace tw
