// Combat event presentation: every event kind through the handler, with the
// feed and forensic lines and colours it must leave; the particle pools,
// their caps and the generator's draw order; ripples, blips, barks, the
// haptic pulses and the forensic log's length and cuts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/presentation/combat_presentation.h"
#include "client/render/dust_light.h"
#include "client/world/combatant_pass.h"
#include "client/world/instance_streaming.h"
#include "shared/character/equipment.h"
#include "shared/character/weapons.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {
namespace {

// These are entity ids. The players behind them are 1, 5 and 6, different on purpose of use: some
// maps are keyed by the entity and others by the player.
constexpr uint64_t kMe = 42, kGrim = 2, kUlla = 3;

struct CpLine {
    std::string text;
    FeedColour colour;
};

CombatantState cp_test_body(uint64_t id, uint64_t player, const char* name, Vec3 pos) {
    CombatantState c;
    c.entity_id = id;
    c.player_id = player;
    // Copies at most one byte less than the array holds, so a long name cannot take the place of
    // the terminator.
    std::strncpy(c.name, name, sizeof c.name - 1);
    c.pos = pos;
    return c;
}

// One session with three warriors and a presentation wired to its own pools, ripples and dust, so
// a test can read back all that an event left. The presentation points at the rig's members and
// the feed hook captures this, so a rig must stay where it was built: a copy would still write
// into the first one.
struct CpRig {
    ClientSession s;
    CombatPresentation p;
    ParticlePools pools;
    WaterRippleManager ripples;
    DustPulse dust;
    CombatFrameContext ctx;
    std::vector<CpLine> feed;

    explicit CpRig(ArenaId arena = ArenaId::TempleCourtyard) {
        s.welcomed = true;
        s.entity_id = kMe;
        s.player_id = 1;
        s.tuning.arena = arena;
        // Forensic lines are stamped with this time, and the table test compares against the same
        // 12.5.
        s.clock = 12.5;
        // Marks the snapshot as present. NamesWithoutASnapshot clears it, and names can then no
        // longer be looked up.
        s.current.held = true;
        // The order matters to the tests, which reach Grim as index 1 and Ulla as index 2.
        s.current.snapshot.combatants = {cp_test_body(kMe, 1, "Mira", {0, 0, 0}),
                                         cp_test_body(kGrim, 5, "Grim", {3, 0, 0}),
                                         cp_test_body(kUlla, 6, "Ulla", {0, 0, 3})};
        // Takes the place of the on-screen feed and keeps each line with its colour in the order
        // of arrival.
        s.hooks.push_feed = [this](const std::string& t, const FeedColour& c) { feed.push_back({t, c}); };
        p.pools = &pools;
        p.ripples = &ripples;
        p.rumble_dust = &dust;
    }
    // Builds one message and passes it straight to the handler, so its effects are complete when
    // the call returns. The defaults describe an event without detail, amount or text, close to
    // all three warriors.
    void event(CombatEventKind kind, uint64_t actor, uint64_t target, uint8_t detail = 0, float value = 0.0f,
               const std::string& text = "", Vec3 pos = {1, 2, 1}) {
        CombatEventMsg e;
        // The same tick for each event; the pitch expected of a heard swing is computed from this
        // 7.
        e.tick = 7;
        e.kind = kind;
        e.actor_id = actor;
        e.target_id = target;
        e.detail = detail;
        e.value = value;
        e.text = text;
        e.pos = pos;
        handle_combat_event(p, s, ctx, e);
    }
};

// One event and the lines it must leave in a fresh rig. A row expects at most one feed line and
// one forensic line, and a colour is read only when its line is present.
struct KindCase {
    // The raw number rather than the enumerator, so that the test can also run through the numbers
    // that no row lists.
    uint8_t kind;
    uint64_t actor, target;
    // Its meaning depends on the kind. For kind 2 it is a bone, 2 being the Skull; for kind 31 it
    // counts heads from zero, so 2 prints as 3/7; for kind 48 it decides whether the text is shown
    // at all, as 6 does and 3 does not.
    uint8_t detail;
    // Amounts are rounded before printing: 31.6 becomes 32 damage, and a parry offset of -42.4
    // prints as 42 ms without its sign. Kind 20 prints at least x1, even for 0.4. A fall in kind
    // 13 is rounded to tenths first and then cut to whole metres, so 6.94 gives 6 and 6.96 gives
    // 7.
    float value;
    // Goes into the line as data and never as a format: the "%s" in the row of kind 10 must come
    // out unchanged. For kind 60 the length decides too, since 5 characters are announced as a
    // crew code and 12 as a plain update.
    const char* text;
    const char* feed;          // nullptr: none
    Vec3 feed_rgb;
    const char* forensic;      // nullptr: none
    Vec3 forensic_rgb;
};

// "W" in a line stands for the attacker's weapon name.
std::string cp_expand(const char* line, const std::string& weapon) {
    std::string out = line;
    // The 3 is the length of "{W}"; a line without the mark comes back as it was.
    for (size_t at = out.find("{W}"); at != std::string::npos; at = out.find("{W}")) out.replace(at, 3, weapon);
    return out;
}

// Rows are independent and may repeat a kind to show its variants, such as the shatter with and
// without an attacker or the three detail values of kind 120. A kind listed here is left out of
// the silent sweep further down, so a new line in the handler needs a row here, or that sweep
// reports it.
const KindCase kKindCases[] = {
    {2, kGrim, kMe, 2, 31.6f, "", nullptr, {}, "Grim [{W}] -> Mira's Skull: 32 dmg", {0.94f, 0.42f, 0.36f}},
    {2, kGrim, kUlla, 9, 4.0f, "", nullptr, {}, "Grim [{W}] -> Ulla's Leg: 4 dmg", {0.90f, 0.84f, 0.74f}},
    {3, kGrim, kMe, 3, -42.4f, "", "PARRIED Grim! Riposte ready!", {0.45f, 0.92f, 1.0f},
     "Mira PARRIED Grim [{W}  |  Overhead] (\xCE\x94 42ms -> Riposte armed)", {0.48f, 0.88f, 0.98f}},
    {4, kGrim, kUlla, 0, 0, "", nullptr, {}, "Ulla SHIELD-BLOCKED Grim [{W}]", {0.76f, 0.82f, 0.88f}},
    {6, kGrim, kUlla, 1, 0, "", "Grim KICK-BROKE Ulla's Guard!", {1.0f, 0.65f, 0.20f},
     "Grim [Kick] GUARD-BROKE Ulla!", {0.98f, 0.62f, 0.24f}},
    {6, kGrim, kUlla, 0, 0, "", nullptr, {}, "Grim [Kick] GUARD-BROKE Ulla!", {0.98f, 0.62f, 0.24f}},
    {7, kGrim, kUlla, 0, 0, "", "Grim DISARMED Ulla!", {1.0f, 0.55f, 0.20f}, "Grim DISARMED Ulla (0 Stamina)!",
     {0.98f, 0.56f, 0.22f}},
    {8, kGrim, kUlla, 6, 0, "", "Ulla lost their Sword Arm!", {1.0f, 0.48f, 0.30f},
     "Grim [{W}] SEVERED Ulla's Sword Arm!", {0.96f, 0.36f, 0.30f}},
    {9, kGrim, kUlla, 0, 0, "", "Grim SHATTERED Ulla!", {1.0f, 0.36f, 0.26f}, "Grim [{W}] SHATTERED Ulla!",
     {0.96f, 0.28f, 0.24f}},
    {9, 0, kUlla, 0, 0, "", "Ulla collapsed into bones!", {0.95f, 0.45f, 0.35f}, "Ulla collapsed into bones!",
     {0.86f, 0.44f, 0.36f}},
    {10, kGrim, 0, 0, 0, "Ahoy %s", "Grim: \"Ahoy %s\"", {0.95f, 0.82f, 0.56f}, nullptr, {}},
    {11, 0, kUlla, 0, 0, "", "Ulla plunged into the Abyss Void!", {1.0f, 0.35f, 0.20f}, nullptr, {}},
    {12, kGrim, kUlla, 1, 0, "", "Grim KNOCKED OFF Ulla's Ribcage Armor!", {1.0f, 0.76f, 0.32f},
     "Grim [{W}] SHATTERED Ulla's Ribcage Armor!", {0.96f, 0.76f, 0.34f}},
    {13, 0, kMe, 0, 6.94f, "", "BONE-CRUNCH LANDING! (6m fall)", {1.0f, 0.56f, 0.28f}, nullptr, {}},
    {13, 0, kMe, 0, 6.96f, "", "BONE-CRUNCH LANDING! (7m fall)", {1.0f, 0.56f, 0.28f}, nullptr, {}},
    {14, 0, 0, 0, 11.6f, "", "BRONZE RAM IMPACT! (-12 Hull HP)", {1.0f, 0.68f, 0.28f}, nullptr, {}},
    {15, 0, 0, 0, 0, "", "ARGONAUT GALLEY SUNK! Trade Crates spilled as Flotsam!", {1.0f, 0.36f, 0.28f}, nullptr, {}},
    {16, 0, 0, 0, 0, "", "WINCHED FLOTSAM CRATE ABOARD! (Heavy Load: Wind-Warp Locked)", {0.98f, 0.84f, 0.36f},
     nullptr, {}},
    {17, 0, kMe, 0, 0, "", "OVERBOARD IN OPEN SEA!", {0.48f, 0.88f, 1.0f}, nullptr, {}},
    {20, kGrim, kUlla, 0, 0.4f, "", "Ulla SPELL-TENNIS REDIRECTED Grim's bolt! (x1)", {1.0f, 0.92f, 0.44f}, nullptr,
     {}},
    {21, kGrim, 0, 0, 0, "", "Grim raised a BONE-WARD!", {0.36f, 0.96f, 0.82f}, nullptr, {}},
    {22, kGrim, kUlla, 0, 0, "", "Grim wired Ulla's shattered ribs!", {0.46f, 0.98f, 0.74f}, nullptr, {}},
    {23, kGrim, kUlla, 2, 0, "", "Grim GRAFTED a severed Skull onto Ulla!", {0.48f, 1.0f, 0.68f}, nullptr, {}},
    {24, 0, kMe, 0, 0, "", "EQUIP CHANNEL INTERRUPTED!", {1.0f, 0.42f, 0.28f}, nullptr, {}},
    {25, kMe, 0, 0, 0, "", "Quick-drew belt sidearm!", {0.96f, 0.86f, 0.46f}, nullptr, {}},
    {26, kMe, kUlla, 0, 0, "", "BLADE CLASH! Clash-Combo window ready!", {1.0f, 0.92f, 0.42f},
     "Mira CLASHED BLADES with Ulla! (0.28s Clash-Combo window)", {0.98f, 0.90f, 0.44f}},
    {29, kGrim, 0, 0, 0, "Flank", "[Squad] Grim: Flank", {0.42f, 0.96f, 0.78f}, nullptr, {}},
    {30, 0, 0, 0, 0, "", "TALOS ICHOR-PLUG RUPTURED! Strike his crest while he kneels!", {1.0f, 0.68f, 0.22f},
     nullptr, {}},
    {31, 0, 0, 2, 0, "", "HYDRA HEAD SEVERED (3/7)! Cauterize with Fire/Aether!", {1.0f, 0.56f, 0.24f}, nullptr, {}},
    {32, 0, 0, 0, 0, "", "Hydra neck stump CAUTERIZED!", {1.0f, 0.48f, 0.18f}, nullptr, {}},
    {33, 0, 0, 0, 0, "", "FORTRESS GATEHOUSE BREACHED! Push to the War-Standard!", {1.0f, 0.42f, 0.24f}, nullptr, {}},
    {34, kGrim, 0, 0, 0, "", "Grim CAPTURED THE GUILD WAR-STANDARD! Loot the Vault!", {1.0f, 0.86f, 0.30f}, nullptr,
     {}},
    {35, 0, 0, 0, 0, "", "HEAVY PLUNDER CRATE LOOTED! Sail home - Wind-Warp LOCKED!", {0.98f, 0.82f, 0.28f}, nullptr,
     {}},
    {36, 0, 0, 0, 0, "", "COLOSSAL SKY-BEACON RAISED ON THE HORIZON! (Raid Boss)", {0.96f, 0.76f, 0.28f}, nullptr,
     {}},
    {39, 0, 0, 0, 0, "", "HOSTILE ARSON REPORTED ON WOODEN STRUCTURE!", {1.0f, 0.34f, 0.22f}, nullptr, {}},
    {40, kGrim, 0, 0, 0, "", "Grim repaired Timber structure!", {0.58f, 0.96f, 0.62f}, nullptr, {}},
    {41, kGrim, 0, 0, 0, "", "Crows startled nearby!", {0.94f, 0.74f, 0.38f}, nullptr, {}},
    {43, 0, 0, 0, 0, "", "ISLAND WARNING BELL RUNG! Workers evacuating to Underground Bunker!",
     {0.98f, 0.82f, 0.34f}, nullptr, {}},
    {44, 0, 0, 0, 0, "", "Underground Crypt Vault Bunker SEALED (100% unbreachable)!", {0.42f, 0.94f, 0.72f},
     nullptr, {}},
    {45, 0, 0, 0, 0, "", "CRIMSON OUTLAW BRANDED! Position broadcasting on [N] Sea Chart!", {0.98f, 0.24f, 0.22f},
     nullptr, {}},
    {46, 0, 0, 0, 0, "", "OUTLAW SKULL BOUNTY CLAIMED!", {0.98f, 0.84f, 0.32f}, nullptr, {}},
    {47, 0, 0, 0, 0, "", "Harbor Lighthouse opened Soul-Fire Artillery on Marked Outlaw!", {0.32f, 0.98f, 0.58f},
     nullptr, {}},
    {48, 0, 0, 6, 2.0f, "Dungeon Unsealed", "Dungeon Unsealed", {0.98f, 0.68f, 0.28f}, nullptr, {}},
    {48, 0, 0, 3, 2.0f, "Hidden", nullptr, {}, nullptr, {}},
    {51, 0, kUlla, 0, 0, "", "HANGING BRAZIER CRUSHED Ulla!", {1.0f, 0.56f, 0.22f}, nullptr, {}},
    {53, 0, kMe, 0, 0, "", "SLIPPING! Crouch [Ctrl] to brace!", {0.72f, 0.90f, 1.0f}, nullptr, {}},
    {54, kGrim, 0, 0, 0, "", "Grim SHATTERED scaffolding strut!", {0.96f, 0.78f, 0.42f}, nullptr, {}},
    {55, kMe, 0, 0, 0, "", "CLIMBING COLOSSUS - [RMB] Brace vs Thrash, [LMB] Shatter Seal!", {1.0f, 0.86f, 0.36f},
     nullptr, {}},
    {56, 0, kMe, 0, 0, "", "FLUNG FROM COLOSSUS (Out of Stamina)!", {1.0f, 0.38f, 0.24f}, nullptr, {}},
    {59, kGrim, 0, 0, 0, "", "[Rattle] Grim: \"Help!\"", {0.96f, 0.86f, 0.52f}, nullptr, {}},
    {59, kGrim, 0, 9, 0, "", "[Rattle] Grim: \"Jaw-Rattle Taunt!\"", {0.96f, 0.86f, 0.52f}, nullptr, {}},
    {60, 0, kMe, 0, 0, "", "Crewmate spawned on your crew!", {0.42f, 0.98f, 0.78f}, nullptr, {}},
    {60, 0, kMe, 0, 0, "ABCDEFGHIJKL", "Crew update: ABCDEFGHIJKL", {0.42f, 0.98f, 0.78f}, nullptr, {}},
    {60, 0, kMe, 0, 0, "BONE7", "Crew ready: BONE7 (?crew=BONE7)", {0.42f, 0.98f, 0.78f}, nullptr, {}},
    {61, 0, 0, 0, 0, "Shoved", "Shoved", {0.98f, 0.86f, 0.44f}, nullptr, {}},
    {62, kMe, 0, 0, 0, "", "Stowed shanty instrument", {0.78f, 0.82f, 0.88f}, nullptr, {}},
    {62, kMe, 0, 2, 0, "", "Playing Skull War-Drum ([J] cycle / attack to stow)", {0.96f, 0.86f, 0.48f}, nullptr, {}},
    {62, kMe, 0, 7, 0, "", "Playing Bone Flute ([J] cycle / attack to stow)", {0.96f, 0.86f, 0.48f}, nullptr, {}},
    {64, kGrim, 0, 0, 0, "", "Grim wove [Necro Miracle]!", {0.28f, 0.98f, 0.70f}, nullptr, {}},
    {65, kGrim, 0, 0, 0, "Wight", "Grim raised [Wight]!", {0.28f, 0.98f, 0.70f}, nullptr, {}},
    {66, kGrim, 0, 0, 0, "", "Grim's overcharged Conduit Rod BACKFIRED into their wand-arm!", {1.0f, 0.38f, 0.22f},
     nullptr, {}},
    {67, 0, 0, 0, 0, "", "Dueling Ring Law -> Toggled", {0.98f, 0.82f, 0.38f}, nullptr, {}},
    {68, 0, kMe, 0, 0, "", "SACK-HEARTH INTERRUPTED! Spilled out (15s cooldown)", {0.96f, 0.34f, 0.26f},
     "Mira's [H] Bag Hearth INTERRUPTED (15s cooldown)!", {0.96f, 0.36f, 0.28f}},
    {69, kMe, 0, 0, 0, "", "Popped out of Bound Exit Chest!", {0.33f, 0.94f, 0.63f}, "Mira popped out of Exit Chest!",
     {0.33f, 0.94f, 0.63f}},
    {70, 0, 0, 0, 0, "", "Auto-banked unbanked spoils into Unified Vault!", {0.33f, 0.94f, 0.63f}, nullptr, {}},
    {73, kMe, kUlla, 0, 0, "", "Hollow Rib Graze! (*CLACK!* \xE2\x80\x94 35% between-rib deflection)",
     {0.90f, 0.86f, 0.68f}, nullptr, {}},
    {74, kGrim, 0, 0, 0, "", "Grim's 110-lb Warbow PINNED a severed limb to timber/stone!", {0.98f, 0.78f, 0.42f},
     nullptr, {}},
    {75, kMe, 0, 0, 0, "", "Yanked stuck arrow free (+1 Quiver Arrow)!", {0.86f, 0.92f, 0.68f}, nullptr, {}},
    {76, kMe, 0, 0, 0, "", "Pitch Fire-Arrow LIT from world flame!", {1.0f, 0.62f, 0.22f}, nullptr, {}},
    {77, kMe, 0, 0, 0, "Mach 1", "SONIC *CRACK!* (Mach 1)", {0.92f, 0.96f, 1.0f}, nullptr, {}},
    {81, kGrim, kUlla, 0, 40.6f, "", "Ulla IMPALED ON BRACED SPEAR! (41 dmg)", {1.0f, 0.52f, 0.24f},
     "Ulla IMPALED on Grim's Braced Spear! (41 pierce dmg)", {1.0f, 0.52f, 0.26f}},
    {82, kMe, 0, 0, 0, "", "Sour-Spot Ash-Shaft Shove (30% dmg \xE2\x80\x94 step back for Steel Tip!)",
     {0.86f, 0.80f, 0.64f}, nullptr, {}},
    {83, kGrim, kUlla, 0, 0, "", "Grim BEARD-HOOKED Ulla's Guard Open!", {1.0f, 0.68f, 0.26f},
     "Grim [Axe Beard-Hook] YANKED OPEN Ulla's Shield/Parry (0.38s)!", {1.0f, 0.68f, 0.26f}},
    {84, kMe, 0, 0, 0, "", "Greatsword Grip Toggled!", {0.86f, 0.92f, 1.0f}, nullptr, {}},
    {85, kGrim, kUlla, 0, 0, "", "Grim MORDHAU-CRUSHED Ulla's SKULL!", {1.0f, 0.46f, 0.24f},
     "Grim [Mordhau Crossguard] CRUSHED Ulla's Skull (12-Bone Scatter)!", {1.0f, 0.42f, 0.24f}},
    {86, kMe, kUlla, 0, 0, "", "CHAIN-FLAIL WRAPPED SHIELD! (55% Blunt \xE2\x80\x94 Timed Parry <180ms stops it)",
     {1.0f, 0.64f, 0.28f}, "Mira's Chain-Flail WRAPPED AROUND Ulla's Shield (55% Blunt)!", {1.0f, 0.64f, 0.28f}},
    {87, kMe, kUlla, 0, 0, "", "JOINT-GAP DAGGER BYPASS! (Plate Ignored + Wire Popped)", {0.98f, 0.44f, 0.36f},
     "Mira [Ossuary Dagger] BYPASSED Ulla's Plate at Joint Gap!", {0.98f, 0.42f, 0.36f}},
    {88, kMe, 0, 0, 0, "", "SNATCHED LOOSE BONE CLUB (3 Fragile Hits)!", {0.94f, 0.90f, 0.76f}, nullptr, {}},
    {89, kMe, 0, 0, 0, "", "IMPROVISED BONE CLUB SHATTERED INTO BONE-DUST!", {0.94f, 0.82f, 0.62f}, nullptr, {}},
    {93, kMe, 0, 0, 0, "", "BLAZING SKULL IGNITED! (~180s hands-free 16m cave light & fire-arrow brazier)",
     {1.0f, 0.68f, 0.24f}, nullptr, {}},
    {94, kMe, 0, 0, 0, "", "Blazing Skull hissed & quenched in water!", {0.72f, 0.88f, 1.0f}, nullptr, {}},
    {107, 0, kMe, 0, 0, "", "DOWNED! Hold for crew/companion revive, or press [Space] to Rise at Graveyard.",
     {0.88f, 0.18f, 0.22f}, nullptr, {}},
    {108, 0, kUlla, 0, 0, "", "Ulla was reassembled!", {0.34f, 0.96f, 0.68f}, nullptr, {}},
    {109, 0, 0, 0, 0, "", "Greeted Crypt Familiar!", {0.98f, 0.84f, 0.38f}, nullptr, {}},
    {113, 0, 0, 0, 0, "", "BRONZE COUNTERWEIGHT GONG RUNG! The Barrow Gate rises!", {1.0f, 0.84f, 0.32f}, nullptr,
     {}},
    {114, 0, 0, 0, 0, "", "EXPEDITION BASECAMP LIT! Safe Haven & Local Respawn Bound!", {0.98f, 0.78f, 0.34f},
     nullptr, {}},
    {115, 0, 0, 0, 0, "N1", "N1", {0.42f, 0.96f, 0.76f}, nullptr, {}},
    {117, 0, 0, 0, 0, "N2", "N2", {1.0f, 0.78f, 0.28f}, nullptr, {}},
    {118, 0, 0, 0, 0, "Fire!", "Fire!", {1.0f, 0.64f, 0.22f}, nullptr, {}},
    {119, 0, 0, 0, 0, "Boom", "Boom", {1.0f, 0.78f, 0.32f}, nullptr, {}},
    {120, 0, 0, 4, 0, "Red", "Red", {0.96f, 0.34f, 0.30f}, nullptr, {}},
    {120, 0, 0, 5, 0, "Blue", "Blue", {0.36f, 0.70f, 1.0f}, nullptr, {}},
    {120, 0, 0, 9, 0, "Gold", "Gold", {1.0f, 0.84f, 0.34f}, nullptr, {}},
};

// Compares the three channels of the row and requires full opacity, since the rows carry no alpha
// of their own.
void cp_expect_rgb(const FeedColour& c, const Vec3& rgb, const std::string& what) {
    EXPECT_FLOAT_EQ(c.r, rgb.x) << what;
    EXPECT_FLOAT_EQ(c.g, rgb.y) << what;
    EXPECT_FLOAT_EQ(c.b, rgb.z) << what;
    EXPECT_FLOAT_EQ(c.a, 1.0f) << what;
}

TEST(CombatPresentation, EveryKindWritesItsLinesAndNoOthers) {
    // Collects the kinds of the table, so that the second loop covers exactly the remaining ones.
    std::set<uint8_t> listed;
    for (const KindCase& c : kKindCases) {
        listed.insert(c.kind);
        // A new rig for each row keeps lines, cooldowns and maps of one event from reaching the
        // next.
        CpRig r;
        // The name is looked up for Grim, the attacker in the rows that use the mark, so renaming
        // a weapon in the weapon table does not break this one.
        const std::string weapon = weapon_row(effective_weapon(r.s.current.snapshot.combatants[1])).name;
        r.event(static_cast<CombatEventKind>(c.kind), c.actor, c.target, c.detail, c.value, c.text);
        const std::string what = "kind " + std::to_string(c.kind) + " detail " + std::to_string(c.detail);
        if (c.feed == nullptr) {
            EXPECT_TRUE(r.feed.empty()) << what << ": " << (r.feed.empty() ? "" : r.feed[0].text);
        } else {
            // Has to stop the test on a wrong count, because the next lines read element 0.
            ASSERT_EQ(r.feed.size(), 1u) << what;
            EXPECT_EQ(r.feed[0].text, cp_expand(c.feed, weapon)) << what;
            cp_expect_rgb(r.feed[0].colour, c.feed_rgb, what);
        }
        if (c.forensic == nullptr) {
            EXPECT_TRUE(r.p.forensic.empty()) << what;
        } else {
            ASSERT_EQ(r.p.forensic.size(), 1u) << what;
            const ChatLineEntry& f = r.p.forensic[0];
            EXPECT_EQ(f.text, cp_expand(c.forensic, weapon)) << what;
            cp_expect_rgb(FeedColour{f.custom_color[0], f.custom_color[1], f.custom_color[2], f.custom_color[3]},
                          c.forensic_rgb, what);
            EXPECT_EQ(f.channel, static_cast<uint8_t>(ChatChannel::System));
            EXPECT_TRUE(f.has_custom_color);
            EXPECT_EQ(f.sender_player_id, 0u);
            EXPECT_DOUBLE_EQ(f.time, 12.5);
        }
    }
    // Every other kind, known or not, seen by a bystander: no line at all.
    for (int k = 0; k <= 255; ++k) {
        if (listed.count(static_cast<uint8_t>(k)) != 0) continue;
        CpRig r;
        r.event(static_cast<CombatEventKind>(k), kGrim, kUlla, 1, 5.0f, "");
        EXPECT_TRUE(r.feed.empty()) << "kind " << k << ": " << (r.feed.empty() ? "" : r.feed[0].text);
        EXPECT_TRUE(r.p.forensic.empty()) << "kind " << k;
    }
}

TEST(CombatPresentation, TextOnlyKindsStayQuietWithoutText) {
    for (uint8_t k : {5, 10, 29, 48, 61, 77, 115, 117, 118, 119, 120}) {
        CpRig r;
        // The local warrior is both actor and target, so that a line meant only for the player's
        // own events would show up as well.
        r.event(static_cast<CombatEventKind>(k), kMe, kMe, k == 5 ? 250 : 0, 1.0f, "");
        EXPECT_TRUE(r.feed.empty()) << "kind " << int(k);
        EXPECT_TRUE(r.p.barks.empty()) << "kind " << int(k);
    }
}

TEST(CombatPresentation, OwnSwingsAreDroppedWholeAndOthersAreHeardAndBlipped) {
    CpRig r;
    // The handler must drop the player's own swing before any effect: no sound, blip, particle or
    // haptic pulse comes from the event.
    r.event(CombatEventKind::MeleeSwing, kMe, 0);
    EXPECT_TRUE(r.p.sounds.empty());
    EXPECT_TRUE(r.p.blips.empty());
    EXPECT_EQ(r.pools.sparks.size() + r.pools.soft.size(), 0u);
    EXPECT_EQ(r.s.haptics.total, 0u);
    r.event(CombatEventKind::MeleeSwing, kGrim, 0);
    ASSERT_EQ(r.p.sounds.size(), 1u);
    // The pitch shifts with the tick of the event; the rig's tick 7 gives 0.99.
    EXPECT_FLOAT_EQ(r.p.sounds[0].pitch, 0.92f + 0.01f * 7);
    ASSERT_EQ(r.p.blips.size(), 1u);
    EXPECT_EQ(r.p.blips[0].colour, kBlipMelee);
    EXPECT_EQ(r.p.blips[0].source_id, kGrim);
}

// The world sounds that ask for an arc (other warriors' steps) become blips in
// the step colour, at their place, distance and strength, up to the cap.
TEST(CombatPresentation, HeardStepsBecomeBlipsUpToTheCap) {
    // No session is needed here, since the blips are made from the sound queue alone.
    CombatPresentation p;
    WorldSoundQueue q;
    WorldSound step;
    step.params.distance = 6.5f;
    step.blip_at = {1.0f, 0.0f, -6.0f};
    step.blip_strength = 0.4f;
    step.blip_source = 42;
    WorldSound quiet = step;
    quiet.blip_strength = 0.0f;  // a sound without an arc
    // The sound without an arc goes in first, so finding the step at index 0 also shows that the
    // other was passed over and not stored as an empty blip.
    q.push(quiet);
    q.push(step);
    take_world_sound_blips(p, q);
    ASSERT_EQ(p.blips.size(), 1u);
    // Exact comparisons are in order, because the values are carried over from the sound and not
    // computed.
    EXPECT_EQ(p.blips[0].pos, step.blip_at);
    EXPECT_EQ(p.blips[0].distance, 6.5f);
    EXPECT_EQ(p.blips[0].strength, 0.4f);
    EXPECT_EQ(p.blips[0].source_id, 42u);
    EXPECT_EQ(p.blips[0].colour, kBlipStep);
    WorldSoundQueue many;
    // One blip is already held, so a full cap of further steps is one too many, and the last must
    // be refused.
    for (size_t i = 0; i < kRadialBlipCap; ++i) many.push(step);
    take_world_sound_blips(p, many);
    EXPECT_EQ(p.blips.size(), kRadialBlipCap);
}

TEST(CombatPresentation, SpeechAboardAShipIsPlacedOnTheDeck) {
    CpRig r;
    ShipState ship;
    ship.ship_id = 900;
    ship.pos = {100.0f, 0.0f, 50.0f};
    ship.yaw = 1.5707963f;
    r.s.current.snapshot.ships = {ship};
    // The accessor returns a reference into the combatant. Putting Grim aboard ship 900 is what
    // makes the handler read the event's position as a place on that deck.
    cf::ship_id(r.s.current.snapshot.combatants[1]) = 900;
    r.event(CombatEventKind::SpokenLine, kGrim, 0, 0, 0, "Ahoy", {2, 1, 0});
    ASSERT_EQ(r.p.blips.size(), 1u);
    // The ship lies at (100, 0, 50) and is turned a quarter, so both the offset and the rotation
    // must be applied to the point (2, 1, 0).
    const Vec3 want = ship_world_transform(ship).transform_point({2, 1, 0});
    EXPECT_NEAR(r.p.blips[0].pos.x, want.x, 1e-4f);
    EXPECT_NEAR(r.p.blips[0].pos.z, want.z, 1e-4f);
    // Guards the comparison above: had the position stayed in deck coordinates, x would be 2,
    // whereas the ship puts it near 100.
    EXPECT_GT(std::fabs(r.p.blips[0].pos.x - 2.0f), 50.0f);
    ASSERT_EQ(r.p.barks.count(kGrim), 1u);
    EXPECT_EQ(r.p.barks[kGrim].text, "Ahoy");
    EXPECT_FLOAT_EQ(r.p.barks[kGrim].seconds, kSpokenBarkS);
    EXPECT_EQ(r.p.barks[kGrim].speech, 1);
}

TEST(CombatPresentation, OwnLandingIsNeverOccluded) {
    CpRig r;
    // Reports a wall between any two points, so a sound escapes muffling only if the handler does
    // not ask or ignores the answer.
    r.ctx.occluded = [](ArenaId, const ProcgenLayout*, const std::vector<ShipState>&, const Vec3&, const Vec3&) {
        return true;
    };
    r.event(CombatEventKind::HardLanding, 0, kMe, 0, 3.0f, "", {10, 0, 0});
    // The same landing at the same place, with only the warrior changed, so any difference in the
    // cutoff comes from whose body it was.
    r.event(CombatEventKind::HardLanding, 0, kUlla, 0, 3.0f, "", {10, 0, 0});
    ASSERT_EQ(r.p.sounds.size(), 2u);
    // A higher cutoff lets more of the sound through; the own landing has to stay above the
    // muffled value.
    EXPECT_GT(r.p.sounds[0].params.cutoff_hz, kOccludedCutoff_hz);
    EXPECT_FLOAT_EQ(r.p.sounds[1].params.cutoff_hz, kOccludedCutoff_hz);
}

TEST(CombatPresentation, QuintainBlocksInTheHub) {
    CpRig r(ArenaId::GraveyardHub);
    // The local warrior is the attacker, which is what brings the feed line; the amount 6.96 is
    // announced as 7 m/s.
    r.event(CombatEventKind::ShieldBlocked, kMe, 0, 0, 6.96f, "", {48.5f, 8.4f, 60.7f});  // 3 m from both
    ASSERT_EQ(r.feed.size(), 1u);
    EXPECT_EQ(r.feed[0].text, "QUINTAIN SHIELD STRUCK! (7 m/s tilt)");
    EXPECT_TRUE(r.p.forensic.empty());
    // The blow was out of reach of either quintain, so the line appears although nothing turns.
    EXPECT_EQ(r.p.quintains.rate[0], 0.0f);
    // The same place moved 3 m along z is within reach of the first quintain.
    r.event(CombatEventKind::ShieldBlocked, kGrim, 0, 0, 2.0f, "", {48.5f, 8.4f, 57.7f});
    EXPECT_FLOAT_EQ(r.p.quintains.rate[0], 6.5f);
    r.event(CombatEventKind::ShieldBlocked, kGrim, 0, 0, 100.0f, "", {87.0f, 8.4f, 53.3f});
    // The second quintain turns here, in the negative sense. An amount fifty times larger gives 24
    // and not fifty times 6.5, so even an absurd speed leaves a bounded spin.
    EXPECT_FLOAT_EQ(r.p.quintains.rate[1], -24.0f);
    EXPECT_EQ(r.feed.size(), 1u) << "only a local attacker hears of the tilt";
}

TEST(CombatPresentation, NamesWithoutASnapshot) {
    CpRig r;
    // Id 0 means nobody and reads as The Void. An id that is not in the snapshot, or a warrior
    // with an empty name, reads as Skeleton.
    EXPECT_EQ(lookup_entity_name(r.s, 0), "The Void");
    EXPECT_EQ(lookup_entity_name(r.s, 777), "Skeleton");
    r.s.current.snapshot.combatants[1].name[0] = '\0';
    EXPECT_EQ(lookup_entity_name(r.s, kGrim), "Skeleton");
    // Without a snapshot even a known id becomes The Void, since nobody can be looked up.
    r.s.current.held = false;
    EXPECT_EQ(lookup_entity_name(r.s, kUlla), "The Void");
    r.event(CombatEventKind::Severed, kGrim, kUlla, 200);
    ASSERT_EQ(r.p.forensic.size(), 1u);
    // The line is still written, with Blade in place of the weapon's name. The bone number 200 is
    // beyond the named ones and falls back to Leg.
    EXPECT_EQ(r.p.forensic[0].text, "The Void [Blade] SEVERED The Void's Leg!");
    EXPECT_EQ(std::string(bone_name(200)), "Leg");
}

// Flashes and barks are keyed by server ids: a flood of new ids stops at the
// cap, while an id already shown is still refreshed.
TEST(CombatPresentation, IdKeyedMapsStopAtTheirCap) {
    CpRig r;
    // The local warrior gets its entry before the flood, so that the refresh below meets a full
    // map that already holds it.
    r.event(CombatEventKind::Hit, kGrim, kMe, 2, 10.0f);
    // Twice as many new ids as the map may hold; those that come after it is full must be turned
    // away without pushing out an older one.
    for (uint64_t id = 5000; id < 5000 + 2 * kPresentationIdMapCap; ++id) r.event(CombatEventKind::Hit, kGrim, id, 2, 1.0f);
    EXPECT_EQ(r.p.hit_flash.size(), kPresentationIdMapCap);
    // Lowered by hand, so that the next hit visibly raises it again. Only the size check tells a
    // refresh from a new entry.
    r.p.hit_flash[kMe] = 0.1f;
    r.event(CombatEventKind::Hit, kGrim, kMe, 2, 10.0f);
    EXPECT_FLOAT_EQ(r.p.hit_flash[kMe], kHitFlashLevel);
    EXPECT_EQ(r.p.hit_flash.size(), kPresentationIdMapCap);
}

TEST(CombatPresentation, StateChangesOfTheEvents) {
    CpRig r;
    r.event(CombatEventKind::Hit, kGrim, kMe, 2, 10.0f);
    EXPECT_FLOAT_EQ(r.p.damage_flash, kDamageFlashLevel);
    EXPECT_FLOAT_EQ(r.p.hit_flash[kMe], 1.0f);
    // Removes what the hit left, so that the gong's blip is the only one counted.
    r.p.blips.clear();
    r.event(CombatEventKind::GongRung, 0, 0, 0, 0, "", {4, 5, 6});
    // The rumble's dust is the frame's impact dust pulse, started at the event.
    EXPECT_FLOAT_EQ(r.dust.time_s, kDustPulse_s);
    EXPECT_EQ(r.dust.position.z, 6.0f);
    ASSERT_EQ(r.p.blips.size(), 1u);
    EXPECT_EQ(r.p.blips[0].colour, kBlipGong);
    // The gong has no actor, and its blip therefore carries no source.
    EXPECT_EQ(r.p.blips[0].source_id, 0u);
    r.event(CombatEventKind::RattleEmote, kGrim, 0, 3);
    // This map is keyed by the player id, Grim's 5, while the barks below are keyed by his entity
    // id 2.
    EXPECT_FLOAT_EQ(r.p.speaking[5], kSpeakingS);
    EXPECT_EQ(r.p.barks[kGrim].text, "Boarders Starboard!");
    // Sets up a crew request under way; the arrival of a code has to end it, clear the count of
    // attempts and keep the code as the active one.
    r.s.crew.pending = true;
    r.s.crew.attempts = 2;
    r.event(CombatEventKind::CrewUpdate, 0, kMe, 0, 0, "BONE7");
    EXPECT_FALSE(r.s.crew.pending);
    EXPECT_EQ(r.s.crew.attempts, 0);
    EXPECT_EQ(r.s.crew.active_code, "BONE7");
    r.event(CombatEventKind::CrewUpdate, 0, kMe, 0, 0, "ABCDEFGHIJKL");
    EXPECT_EQ(r.s.crew.active_code, "BONE7") << "a code over 10 characters is news, not a code";
    // One second is longer than either the damage flash or the speaking mark lasts. The flash must
    // stop at zero instead of going below it, and the speaker's entry must be removed.
    step_combat_presentation(r.p, 1.0f);
    EXPECT_FLOAT_EQ(r.p.damage_flash, 0.0f);
    EXPECT_TRUE(r.p.speaking.empty());
    // at() throws if the bark has already gone, where the index operator would quietly add an
    // empty one.
    EXPECT_FLOAT_EQ(r.p.barks.at(kGrim).seconds, kCalloutBarkS - 1.0f);
    EXPECT_FLOAT_EQ(r.dust.time_s, kDustPulse_s) << "the frame's dust pulse counts the rumble down, not the notices";
    // Three seconds in all outlast the callout, so its entry is erased and the map does not keep
    // warriors who fell silent.
    step_combat_presentation(r.p, 2.0f);
    EXPECT_TRUE(r.p.barks.empty());
}

TEST(CombatPresentation, RipplesOfSinkingsAndSplashes) {
    CpRig r;
    // Set before the events, because a ripple takes its birth time from the session clock.
    r.s.clock = 3.0;
    r.event(CombatEventKind::ShipSunk, 0, 0, 0, 0, "", {5, 0, -7});
    r.event(CombatEventKind::WaterSplash, 0, 0, 0, 0, "", {1, 0, 2});
    const auto& rp = r.ripples.ripples();
    // Each event used one slot in order, so the sinking is in slot 0 and the splash in slot 1.
    EXPECT_EQ(r.ripples.next_slot(), 2);
    EXPECT_EQ(rp[0].x, 5.0f);
    EXPECT_EQ(rp[0].z, -7.0f);
    EXPECT_FLOAT_EQ(rp[0].birth, 3.0f);
    // A sinking ripple lasts longer and rises higher than a splash, 3.2 s and 0.34 against 2.6 s
    // and 0.24, and its lower wave number makes the waves longer.
    EXPECT_FLOAT_EQ(rp[0].duration, 3.2f);
    EXPECT_FLOAT_EQ(rp[0].max_radius, 1.85f);
    EXPECT_FLOAT_EQ(rp[0].amplitude, 0.34f);
    EXPECT_FLOAT_EQ(rp[0].wave_number, 9.0f);
    EXPECT_FLOAT_EQ(rp[0].foam, 0.35f);
    EXPECT_FLOAT_EQ(rp[1].duration, 2.6f);
    EXPECT_FLOAT_EQ(rp[1].amplitude, 0.24f);
    EXPECT_FLOAT_EQ(rp[1].wave_number, 11.0f);
    EXPECT_EQ(rp[1].active, 1);
}

// The overboard notice is for the local warrior's own body going into the
// water. A worker dousing a fire names the building in the target field, and
// on the home island a building's id can equal the warrior's entity id.
TEST(CombatPresentation, OverboardOnlyWhenTheLocalBodyGoesIn) {
    struct Case {
        const char* name;
        uint64_t actor, target;
        uint8_t detail;
        bool notice;
    };
    // The target alone does not decide: the first and third rows both name kMe there. A body going
    // in has no actor, whatever the detail says, while a warrior at work with water is named as
    // the actor.
    for (const Case& c : std::initializer_list<Case>{
             {"own fall into the sea", 0, kMe, 0, true},
             {"thrown by the kraken", 0, kMe, 200, true},
             {"worker douses building kMe", kGrim, kMe, 1, false},
             {"own bucket filled", kMe, 0, 1, false},
             {"another warrior falls in", 0, kUlla, 0, false},
         }) {
        CpRig r;
        r.event(CombatEventKind::WaterSplash, c.actor, c.target, c.detail, 0.0f);
        EXPECT_EQ(r.feed.size(), c.notice ? 1u : 0u) << c.name;
        if (c.notice && !r.feed.empty()) {
            EXPECT_EQ(r.feed[0].text, "OVERBOARD IN OPEN SEA!") << c.name;
        }
    }
}

TEST(CombatPresentation, PoolCountsOfTheBursts) {
    struct Case {
        uint8_t kind;
        // Chips are counted with the sparks, so kind 2 makes 16 + 3 = 19 and kind 9 makes 40 + 4 =
        // 44; dust, ring and steam are in the soft pool.
        size_t sparks, soft;
    };
    // Kind 2 with a light weapon: 16 sparks, dust 6 (6 soft, 3 chips); kind 3:
    // 22 sparks and the 12-particle ring; kind 9: 40 sparks, dust 14 (9 soft,
    // 4 chips); kind 38: 14 sparks and 5 steam puffs.
    const Case cases[] = {{2, 19, 6}, {3, 22, 12}, {9, 44, 9}, {38, 14, 5}, {27, 8, 0}};
    for (const Case& c : cases) {
        CpRig r;
        r.s.current.snapshot.combatants[1].loadout = 1;
        const uint8_t w = effective_weapon(r.s.current.snapshot.combatants[1]);
        // The counts below hold for a light weapon. If the loadouts change, this stops the test
        // with a clear reason before the counts fail without one.
        ASSERT_TRUE(w != 2 && w != 4 && w != 5 && w != 12) << "the fixture's weapon is light";
        r.event(static_cast<CombatEventKind>(c.kind), kGrim, kUlla, 1, 10.0f);
        EXPECT_EQ(r.pools.sparks.size(), c.sparks) << "kind " << int(c.kind);
        EXPECT_EQ(r.pools.soft.size(), c.soft) << "kind " << int(c.kind);
    }
}

// Repeats the generator's step so that the tests can predict its draws. The unsigned arithmetic
// wraps at 2^32, which is defined and part of the sequence.
uint32_t cp_lcg(uint32_t s) { return s * 1664525u + 1013904223u; }
// Maps the low 16 bits of the state onto -1 up to just below 1: 0 gives -1, 32768 gives 0, and
// 65535 gives about 0.99997.
float cp_u(uint32_t s) { return static_cast<float>(s & 0xFFFFu) / 32768.0f - 1.0f; }

TEST(CombatPresentation, BoneDustCountsCapsAndDrawOrder) {
    struct Case {
        int n;
        size_t dust, chips;
    };
    // The dust follows the requested amount up to nine: 3 gives 3, while 20 gives 9. The chips
    // stay between two and four, so even a request for no dust throws 2.
    for (const Case& c : {Case{20, 9, 4}, Case{3, 3, 2}, Case{0, 0, 2}, Case{8, 8, 4}}) {
        CpRig r;
        spawn_bone_dust(r.p, r.s, r.ctx, {0, 0, 0}, c.n, 1.0f, 1.0f);
        EXPECT_EQ(r.pools.soft.size(), c.dust) << c.n;
        EXPECT_EQ(r.pools.sparks.size(), c.chips) << c.n;
    }
    // The draw order: velocity x, y, z, life, position x, y, z.
    CpRig r;
    // A copy of the state taken before the burst: the test runs ahead on it and leaves the real
    // generator alone.
    uint32_t st = r.pools.rng.state;
    float u[7];
    // Steps the copy and stores the mapped value, seven times in a row. An extra draw or a changed
    // order in the burst would shift the values after it.
    for (float& x : u) x = cp_u(st = cp_lcg(st));
    spawn_bone_dust(r.p, r.s, r.ctx, {1, 2, 3}, 1, 2.0f, 1.0f);
    // at() throws if the burst produced nothing, so the reference cannot point into an empty pool.
    const SoftParticle& q = r.pools.soft.at(0);
    EXPECT_FLOAT_EQ(q.velocity.x, u[0] * 2.0f);
    // The absolute value keeps the dust rising: whatever the draw, the upward speed is at least
    // 0.14 times the given speed, 0.28 here.
    EXPECT_FLOAT_EQ(q.velocity.y, (0.14f + 0.45f * std::fabs(u[1])) * 2.0f);
    EXPECT_FLOAT_EQ(q.velocity.z, u[2] * 2.0f);
    EXPECT_FLOAT_EQ(q.life, 0.44f + 0.28f * std::fabs(u[3]));
    // The puff starts scattered around the given point (1, 2, 3), by up to 0.12 sideways and 0.08
    // in height.
    EXPECT_FLOAT_EQ(q.position.x, 1.0f + 0.12f * u[4]);
    EXPECT_FLOAT_EQ(q.position.y, 2.0f + 0.08f * u[5]);
    EXPECT_FLOAT_EQ(q.position.z, 3.0f + 0.12f * u[6]);
    EXPECT_EQ(q.puff, 1);
    // Caps: bone dust stops at 320 soft particles, chips at 300 sparks, the ring at 340.
    CpRig full;
    full.pools.soft.resize(320);
    // One short of the cap: of the chips this burst would throw, only the first fits.
    full.pools.sparks.resize(299);
    spawn_bone_dust(full.p, full.s, full.ctx, {0, 0, 0}, 9, 1.0f, 1.0f);
    EXPECT_EQ(full.pools.soft.size(), 320u);
    EXPECT_EQ(full.pools.sparks.size(), 300u);
    // Room for one more, so of the ring's twelve particles a single one is added. The cap is
    // tested per particle and not per burst.
    full.pools.soft.resize(339);
    spawn_heavy_block_shockwave(full.p, full.s, full.ctx, {0, 1, 0}, 1.0f, false);
    EXPECT_EQ(full.pools.soft.size(), 340u);
}

// The dust of a burst is lit where it rises: the sky-scaled base colour
// (0.46, 0.5, 0.62) x (0.88 sky + 0.12), plus the frame's lights near it.
// Bone dust is (0.72, 0.68, 0.59) times that light at its centre; the ground
// ring mixes its ground 42 % toward (0.68, 0.65, 0.58) and samples 0.25 m up.
TEST(CombatPresentation, ImpactDustIsLitByTheSkyAndTheFramesLights) {
    // The light hangs 0.6 to the side of the test point and a little above it, well inside its
    // radius of 6.
    LightManager torch;
    torch.add_light(point_light({0.6f, 1.2f, 0.0f}, 6.0f, {1.0f, 0.55f, 0.2f}, 3.0f, 0.3f, 0.0f, 0.0f, 0.0f));
    struct Case {
        const char* what;
        ArenaId arena;
        const LightManager* lights;
        // Underground the sky term is 0 and 0.12 of the base remains: 0.46 x 0.12 = 0.0552. Under
        // the open sky the factor is 1, but the blue of 0.62 is limited to 0.58. The row with the
        // torch does not use this field.
        Vec3 sky_light;  // base x (0.88 sky + 0.12) with no light near
    };
    const Case cases[] = {
        {"open sky, no lights", ArenaId::TempleCourtyard, nullptr, {0.46f, 0.5f, 0.58f}},
        {"underground, no lights", ArenaId::DungeonEarth, nullptr, {0.0552f, 0.06f, 0.0744f}},
        {"underground by a torch", ArenaId::DungeonEarth, &torch, {0.0552f, 0.06f, 0.0744f}},
    };
    for (const Case& c : cases) {
        CpRig r(c.arena);
        r.ctx.lights = c.lights;
        const Vec3 at{0.0f, 1.0f, 0.0f};
        // With a light, the expectation comes from the sampling function itself, so the test fixes
        // where and with which base the burst samples; without one, the numbers of the table
        // apply.
        const Vec3 bone = c.lights != nullptr ? sample_local_dust_illumination(at, *c.lights, 0.0f, kDustBaseColour)
                                              : c.sky_light;
        spawn_bone_dust(r.p, r.s, r.ctx, at, 3, 1.0f, 1.0f);
        ASSERT_FALSE(r.pools.soft.empty()) << c.what;
        const Vec3 dust = r.pools.soft[0].colour;
        EXPECT_NEAR(dust.x, 0.72f * bone.x, 1e-5f) << c.what;
        EXPECT_NEAR(dust.y, 0.68f * bone.y, 1e-5f) << c.what;
        EXPECT_NEAR(dust.z, 0.59f * bone.z, 1e-5f) << c.what;
        EXPECT_EQ(r.pools.sparks.back().colour, (Vec3{0.84f, 0.80f, 0.68f})) << c.what << ": the chips are not lit";
        // Empties the pools, so that the ring's first particle is at index 0 below.
        r.pools.reset();
        const Vec3 up = at + Vec3{0.0f, 0.25f, 0.0f};
        const Vec3 ring = c.lights != nullptr ? sample_local_dust_illumination(up, *c.lights, 0.0f, kDustBaseColour)
                                              : c.sky_light;
        spawn_heavy_block_shockwave(r.p, r.s, r.ctx, at, 1.0f, false);
        ASSERT_EQ(r.pools.soft.size(), 12u) << c.what;
        // The ground's own colour moved 42 % toward the dust colour: red is 0.56 + 0.12 x 0.42 =
        // 0.6104, green 0.5862 and blue 0.5336.
        const Vec3 stone{0.56f + (0.68f - 0.56f) * 0.42f, 0.54f + (0.65f - 0.54f) * 0.42f, 0.50f + (0.58f - 0.50f) * 0.42f};
        EXPECT_NEAR(r.pools.soft[0].colour.x, stone.x * ring.x, 1e-5f) << c.what;
        EXPECT_NEAR(r.pools.soft[0].colour.z, stone.z * ring.z, 1e-5f) << c.what;
    }
    // The torch's light reaches the dust beside it.
    EXPECT_GT(sample_local_dust_illumination({0, 1, 0}, torch, 0.0f, kDustBaseColour).x, 0.2f);
}

TEST(CombatPresentation, ShockwaveRingWaterWoodAndDrawOrder) {
    CpRig sea(ArenaId::OpenOcean);
    // The centre is only 0.05 above the sea's zero level, close enough for the ring to count as
    // being in the water.
    spawn_heavy_block_shockwave(sea.p, sea.s, sea.ctx, {0, 0.05f, 0}, 1.0f, false);
    EXPECT_TRUE(sea.pools.soft.empty()) << "a ring in the water raises no dust";
    // Only the last argument differs from the call before, so it alone turns the water test off
    // and selects the deck.
    spawn_heavy_block_shockwave(sea.p, sea.s, sea.ctx, {0, 0.05f, 0}, 1.0f, true);
    ASSERT_EQ(sea.pools.soft.size(), 12u) << "aboard, the water test is skipped";
    // Planks take the place of stone as the ground, mixed in the same way: red 0.50 + 0.18 x 0.42
    // = 0.5756, blue 0.28 + 0.30 x 0.42 = 0.406.
    const Vec3 wood = Vec3{0.50f, 0.41f, 0.28f} + (Vec3{0.68f, 0.65f, 0.58f} - Vec3{0.50f, 0.41f, 0.28f}) * 0.42f;
    // Under the open sky with no light near: wood x base (0.46, 0.5, 0.62), its blue clamped to 0.58.
    EXPECT_FLOAT_EQ(sea.pools.soft[0].colour.x, wood.x * 0.46f);
    EXPECT_FLOAT_EQ(sea.pools.soft[0].colour.z, wood.z * 0.58f);
    CpRig quiet;
    // Suppression is not a mere thinning at this level: at 0.7 the ring is left out altogether.
    quiet.ctx.dust_suppression = 0.7f;
    spawn_heavy_block_shockwave(quiet.p, quiet.s, quiet.ctx, {0, 1, 0}, 1.0f, false);
    EXPECT_TRUE(quiet.pools.soft.empty());

    CpRig r;
    uint32_t st = r.pools.rng.state;
    // The declarators of one declaration are evaluated from left to right, so the three draws come
    // in the order in which the ring takes them: angle, speed, life.
    const float u1 = cp_u(st = cp_lcg(st)), u2 = cp_u(st = cp_lcg(st)), u3 = cp_u(st = cp_lcg(st));
    spawn_heavy_block_shockwave(r.p, r.s, r.ctx, {0, 1, 0}, 2.0f, false);
    const SoftParticle& q = r.pools.soft.at(0);
    // The first particle's place on the circle is angle 0, so only the jitter of at most 0.12
    // remains.
    const float a = 0.12f * u1;
    // The strength of 2 doubles an outward speed between 2 and 2.5, which puts this particle
    // between 4 and 5.
    const float m = (2.0f + 0.5f * std::fabs(u2)) * 2.0f;
    EXPECT_FLOAT_EQ(q.velocity.x, m * std::cos(a));
    EXPECT_FLOAT_EQ(q.velocity.z, m * std::sin(a));
    EXPECT_FLOAT_EQ(q.life, 0.46f + 0.16f * std::fabs(u3));
    EXPECT_FLOAT_EQ(q.size_death, 0.72f);
}

TEST(CombatPresentation, HapticsClassifyAndRateLimit) {
    // The ids are the local warrior, the actor and the target. An arrow is felt by the one who
    // looses it, so in the next line being its target gives no pulse.
    EXPECT_EQ(classify_combat_event_haptic(CombatEventKind::ArrowLoosed, kMe, kMe, 0), kHapticShot);
    EXPECT_EQ(classify_combat_event_haptic(CombatEventKind::ArrowLoosed, kMe, kGrim, kMe), kHapticNone);
    // A local id of 0 means there is no own warrior yet; that it equals the actor and the target
    // here must not count as taking part.
    EXPECT_EQ(classify_combat_event_haptic(CombatEventKind::Parried, 0, 0, 0), kHapticNone);
    EXPECT_EQ(classify_combat_event_haptic(CombatEventKind::Parried, kMe, kGrim, kUlla), kHapticNone);
    // Unlike an arrow, the severing is felt by the target too, though Grim is the actor.
    EXPECT_EQ(classify_combat_event_haptic(CombatEventKind::KrakenSevered, kMe, kGrim, kMe), kHapticSever);
    EXPECT_EQ(classify_combat_event_haptic(CombatEventKind::WorldImpact, kMe, kMe, 0), kHapticStructure);
    CpRig r;
    r.event(CombatEventKind::Parried, kGrim, kMe);
    // Too soon after the first pulse, so the second parry is not counted.
    r.s.clock += 0.03;
    r.event(CombatEventKind::Parried, kGrim, kMe);
    EXPECT_EQ(r.s.haptics.total, 1u);
    EXPECT_EQ(r.s.haptics.fire_counts[kHapticParry], 1u);
    // Now 0.05 s have passed since the pulse that was accepted. The refused one in between must
    // not have restarted the wait.
    r.s.clock += 0.02;
    r.event(CombatEventKind::Parried, kGrim, kMe);
    EXPECT_EQ(r.s.haptics.total, 2u);
    HapticTelemetryRecorder off;
    off.enabled = false;
    EXPECT_FALSE(off.trigger(kHapticParry, 1.0, true));
    HapticTelemetryRecorder odd;
    // A class number outside the known ones is still played but counted in slot 1, so it cannot
    // index past the counters, and the same rate limit holds for it.
    EXPECT_TRUE(odd.trigger(9, 1.0, false));
    EXPECT_FALSE(odd.trigger(9, 1.02, false));
    EXPECT_EQ(odd.fire_counts[1], 1u);
}

TEST(CombatPresentation, VrPulsesOnlyForTheLocalPlayerInVr) {
    CpRig r;
    // The rig starts without VR, so even an event of the local warrior must not queue a pulse.
    r.event(CombatEventKind::ArmorKnockedOff, kMe, kUlla);
    EXPECT_TRUE(r.p.vr_pulses.empty());
    r.ctx.vr_active = true;
    // The three events cover the local warrior as the target, as the attacker and as neither. The
    // last one leaves no pulse, which is why two are expected.
    r.event(CombatEventKind::ArmorKnockedOff, kGrim, kMe);
    r.event(CombatEventKind::LanceImpact, kMe, kUlla);
    r.event(CombatEventKind::ShieldBlocked, kGrim, kUlla);
    ASSERT_EQ(r.p.vr_pulses.size(), 2u);
    // Armour lost by the own body is felt in both hands, the lance only in the right one.
    EXPECT_EQ(r.p.vr_pulses[0].hand, VrHand::Both);
    EXPECT_EQ(r.p.vr_pulses[0].event, kVrPulseArmour);
    EXPECT_EQ(r.p.vr_pulses[1].hand, VrHand::Right);
    EXPECT_EQ(r.p.vr_pulses[1].event, kVrPulseLance);
}

// An event whose position or amount is not a number leaves nothing behind:
// no sound, no sparks, no ripple, no line, no spin of a quintain.
TEST(CombatPresentation, AnEventThatIsNotANumberIsDroppedWhole) {
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct Case {
        const char* what;
        CombatEventKind kind;
        float value;
        Vec3 pos;
    };
    const Case cases[] = {
        {"a quintain struck by NaN", CombatEventKind::ShieldBlocked, nan, {48.5f, 8.4f, 57.7f}},
        {"a quintain struck at infinite speed", CombatEventKind::ShieldBlocked, inf, {48.5f, 8.4f, 57.7f}},
        {"a galley sunk at NaN", CombatEventKind::ShipSunk, 1.0f, {nan, 0.0f, 3.0f}},
        {"a splash at infinity", CombatEventKind::WaterSplash, 0.0f, {1.0f, -inf, 3.0f}},
        {"a bolt redirected NaN times", CombatEventKind::SpellRedirected, nan, {1.0f, 2.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        // The hub is used because its quintains would turn at these positions: a finite blow at
        // the same place spins the first one in QuintainBlocksInTheHub.
        CpRig r(ArenaId::GraveyardHub);
        // The local warrior is the attacker, so the blow would also bring a feed line if the event
        // were let through.
        r.event(c.kind, kMe, 0, 0, c.value, "", c.pos);
        EXPECT_TRUE(r.p.sounds.empty()) << c.what;
        EXPECT_EQ(r.pools.sparks.size() + r.pools.soft.size(), 0u) << c.what;
        // The next slot is still the first one, which shows that no ripple was stored, not even
        // one with a broken position.
        EXPECT_EQ(r.ripples.next_slot(), 0) << c.what;
        EXPECT_TRUE(r.feed.empty()) << c.what;
        EXPECT_EQ(r.p.quintains.rate[0], 0.0f) << c.what;
        EXPECT_EQ(r.p.quintains.rate[1], 0.0f) << c.what;
    }
}

// The feed's whole numbers of an amount too large for a 64-bit integer print
// as the nearer end of that range, never a wrapped or undefined one.
TEST(CombatPresentation, AmountsPastSixtyFourBitsPrintAtTheNearerEnd) {
    struct Case {
        CombatEventKind kind;
        float value;
        const char* line;
    };
    // The upper end prints as 9223372036854774784, which is 2^63 - 1024, the largest double below
    // 2^63; the lower end, -2^63, is exact. The redirect count has a floor of 1, so a huge
    // negative amount prints x1. An amount of 3e9 is past 32 bits and still prints in full, and a
    // half rounds up, 2.5 giving 3.
    const Case cases[] = {
        {CombatEventKind::SpellRedirected, 1e30f, "Ulla SPELL-TENNIS REDIRECTED Grim's bolt! (x9223372036854774784)"},
        {CombatEventKind::SpellRedirected, -1e30f, "Ulla SPELL-TENNIS REDIRECTED Grim's bolt! (x1)"},
        {CombatEventKind::SpearImpale, 3e9f, "Ulla IMPALED ON BRACED SPEAR! (3000000000 dmg)"},
        {CombatEventKind::SpearImpale, 1e19f, "Ulla IMPALED ON BRACED SPEAR! (9223372036854774784 dmg)"},
        {CombatEventKind::RamImpact, -1e20f, "BRONZE RAM IMPACT! (--9223372036854775808 Hull HP)"},
        {CombatEventKind::SpearImpale, 2.5f, "Ulla IMPALED ON BRACED SPEAR! (3 dmg)"},
    };
    for (const Case& c : cases) {
        CpRig r;
        r.event(c.kind, kGrim, kUlla, 0, c.value);
        ASSERT_EQ(r.feed.size(), 1u) << c.line;
        EXPECT_EQ(r.feed[0].text, c.line);
    }
    CpRig landing;
    landing.event(CombatEventKind::HardLanding, 0, kMe, 0, 3e38f);
    ASSERT_EQ(landing.feed.size(), 1u);
    // The fall is limited while counted in tenths of a metre, so the result is a tenth of the
    // upper end, 9223372036854774784 / 10, with the fraction cut off.
    EXPECT_EQ(landing.feed[0].text, "BONE-CRUNCH LANDING! (922337203685477478m fall)");
}

// A blade striking under the water cuts the kelp the frame draws there: the
// stalks of the region's own forest (its biome and seed), the hub's at home.
TEST(CombatPresentation, KelpIsCutWhereTheFrameDrawsIt) {
    struct Case {
        const char* what;
        ArenaId arena;
        uint64_t seed;
        // Chooses the region's biome by its remainder, and matters only in an arena that has
        // island biomes; the others take the home one.
        uint8_t palette;
    };
    const Case cases[] = {
        {"the hub", ArenaId::GraveyardHub, 0x77ull, 0},
        {"the open ocean", ArenaId::OpenOcean, 0x5EA5EEDull, 3},
        {"an island of seed 0", ArenaId::BiomeIsland, 0, 2},
        {"an island", ArenaId::BiomeIsland, 0xB10Eull, 4},
    };
    for (const Case& c : cases) {
        CpRig r(c.arena);
        r.s.level.desc.seed = c.seed;
        r.s.level.desc.palette = c.palette;
        // The frame's underwater site: the region biome where the arena has one.
        const IslandBiome region = island_biome_arena(c.arena)
                                       ? static_cast<IslandBiome>(c.palette % kRegionBiomeCount)
                                       : IslandBiome::HomeFjord;
        IslandBiome biome{};
        uint64_t seed = 0;
        // Fills in the biome and the seed that the kelp really grows from, which need not be those
        // of the level. The search below must use them, or it would look at stalks that are not
        // drawn.
        ASSERT_TRUE(underwater_site(c.arena, region, c.seed, biome, seed)) << c.what;
        // A drawn stalk, cut at half its height under the water.
        std::vector<procgen::KelpStalkAnchor> drawn;
        std::optional<procgen::KelpStalkAnchor> stalk;
        // Tries a grid of 25 by 25 centres, 60 apart, around the origin. Both loop conditions look
        // at stalk, so the first hit ends the whole search.
        for (int gx = -12; gx <= 12 && !stalk; ++gx) {
            for (int gz = -12; gz <= 12 && !stalk; ++gz) {
                procgen::generate_kelp_forest_stalks(c.arena, biome, seed, {gx * 60.0f, 0.0f, gz * 60.0f}, 30.0f,
                                                     drawn);
                for (const procgen::KelpStalkAnchor& st : drawn) {
                    // Half of a stalk taller than 3 is more than 1.5, enough for the loss of over
                    // 1 required at the end. The middle of the stalk must also lie at least 0.2
                    // below the surface at zero, since the blow has to land under water.
                    if (st.height > 3.0f && st.pos.y + 0.5f * st.height < -0.2f) {
                        // Copied out, because drawn is the buffer that the generator is given for
                        // each centre.
                        stalk = st;
                        break;
                    }
                }
            }
        }
        ASSERT_TRUE(stalk.has_value()) << c.what << ": no kelp drawn";
        const Vec3 at = stalk->pos + Vec3{0.0f, 0.5f * stalk->height, 0.0f};
        r.event(CombatEventKind::Harvest, kMe, 0, 9, 1.0f, "", at);
        // A separate copy of the drawn stalk: the recorded cuts are applied to it as they would be
        // to the frame's stalks, and the first one keeps the full height for the comparison.
        std::vector<procgen::KelpStalkAnchor> seen{*stalk};
        procgen::apply_cuttable_kelp_overrides(r.p.kelp, seen, nullptr);
        EXPECT_LT(seen[0].height, stalk->height - 1.0f) << c.what << ": the drawn stalk is not cut";
    }
}

TEST(CombatPresentation, ForensicLogLengthAndCuts) {
    CombatPresentation p;
    for (int i = 0; i < 141; ++i) push_combat_forensic(p, i, "line " + std::to_string(i), {1, 1, 1, 1});
    ASSERT_EQ(p.forensic.size(), kForensicLogCap);
    EXPECT_EQ(p.forensic.front().text, "line 1");
    EXPECT_EQ(p.forensic.back().text, "line 140");
    // Long names: the hit and impale lines stop at 195 bytes, the parry line
    // at 179, never inside a character ("\xC3\xA9" is two bytes).
    std::string wide;
    for (int i = 0; i < 120; ++i) wide += "\xC3\xA9";
    const std::string hit = format_hit_forensic("ab", wide, false, "t", "Leg", 1.0f);
    // After those 4 bytes 191 are left, which hold 95 whole characters of two bytes; 4 + 190 makes
    // 194.
    EXPECT_EQ(hit.size(), 195u - 1u) << "\"ab [\" is 4 bytes: the 195th byte would split a character";
    const std::string impale = format_impale_forensic(std::string(300, 'x'), "a", 1.0f);
    // With one byte to a character there is nothing to split, and the line fills the limit
    // exactly.
    EXPECT_EQ(impale.size(), 195u);
    const std::string parry = format_parry_forensic(std::string(300, 'x'), "a", "w", "Stab", 5.0f);
    EXPECT_EQ(parry.size(), 179u);
    // The offset is printed without its sign and rounded, so a parry 3.4 ms to the other side
    // reads as 3 ms.
    EXPECT_EQ(format_parry_forensic("T", "A", "W", "Stab", -3.4f), "T PARRIED A [W  |  Stab] (\xCE\x94 3ms -> Riposte armed)");
    // Names come from players, so percent signs in them must be copied as they are and not be read
    // as a format.
    EXPECT_EQ(format_hit_forensic("%s%n", "W", true, "T", "Jaw", 2.0f), "%s%n [W  |  Riposte] -> T's Jaw: 2 dmg");
}

// A hit on a bone flashes the struck warrior's drawn bones, only its, and
// the flash fades with the frame time until the body is back to its colour.
TEST(HitFlash, AHitReachesTheStruckWarriorsDrawnColourAndFades) {
    CpRig r;
    r.event(CombatEventKind::Hit, kMe, kGrim, 2, 10.0f);
    WorldSnapshotMsg& snap = r.s.current.snapshot;
    // Twenty metres between the two bodies let the loop below tell by x alone whose vertex it is
    // looking at.
    snap.combatants[1].pos = {10, 0, 0};   // Grim, struck
    snap.combatants[2].pos = {-10, 0, 0};  // Ulla, not
    CombatantPassInputs in;
    // The same snapshot serves as both frames, so nobody moves between the draws and the flash is
    // the only thing that changes.
    in.drawn = in.previous = &snap;
    in.local_entity = kMe;
    in.first_person = true;  // the own body is not drawn
    // A pointer to the live map: each draw sees the flash as the steps between them have left it.
    in.hit_flash = &r.p.hit_flash;
    const auto draw = [&] {
        // State and batch are new on each call, so no animation or leftover vertices carry over
        // from the draw before.
        CombatantPassState st;
        MeshBatch b;
        b.vertex_budget = 4'000'000;  // room for every body
        run_combatant_pass(st, in, b);
        return b;
    };
    const MeshBatch struck = draw();
    // The flash falls by 1 per second, so half a second takes it from 1 to 0.5; the 0.6 s that
    // follow use up the rest and remove the entry.
    step_combat_presentation(r.p, 0.5f);
    const MeshBatch half = draw();
    step_combat_presentation(r.p, 0.6f);
    EXPECT_EQ(r.p.hit_flash.count(kGrim), 0u);
    const MeshBatch spent = draw();
    // Equal counts are what allow the loop to compare the three draws vertex by vertex.
    ASSERT_EQ(half.vertices.size(), struck.vertices.size());
    ASSERT_EQ(spent.vertices.size(), struck.vertices.size());
    // The struck warrior's bones are redder than when the flash is spent,
    // half way there at half the flash; Ulla's never change.
    size_t flashed = 0, ulla = 0;
    for (size_t i = 0; i < struck.vertices.size(); ++i) {
        const float* f = struck.vertices[i].col;
        const float* b = spent.vertices[i].col;
        const float* h = half.vertices[i].col;
        // Compares the green channel of the first and the last draw; a smaller difference than
        // this counts as unchanged.
        const bool changed = std::fabs(f[1] - b[1]) > 1e-4f;
        // Adds 1 for a changed vertex within 1.5 of Ulla's x, where none is allowed.
        if (std::fabs(struck.vertices[i].pos[0] + 10.0f) < 1.5f) ulla += changed;
        if (!changed || std::fabs(struck.vertices[i].pos[0] - 10.0f) >= 1.5f) continue;
        EXPECT_LT(f[1], b[1]);  // toward ember red: less green
        // At half the flash each channel lies midway between the resting colour and the struck
        // one, so the blend is linear.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(h[k], b[k] + (f[k] - b[k]) * 0.5f, 1e-4f);
        ++flashed;
    }
    // Without a lower bound the checks in the loop would also pass if no vertex had changed at
    // all; at least 288 must have.
    EXPECT_GE(flashed, 8u * 36u);
    EXPECT_EQ(ulla, 0u);
}

}  // namespace
}  // namespace tw
