/*
 * Turns the player's state and key bindings into the manual's texts, without drawing or keeping
 * anything between calls. For the kit summary, shown_kit first settles which weapon and off-hand
 * count, weapon_branch then sends the weapon number to one of four text builders, and the summary
 * adds the off-hand and sheathing texts to the result. The weapon table and the device cue use
 * only the keymap and a weapon number. Numbers link it all: they pick the branches, index the name
 * arrays and equal the table's row positions, so a changed weapon number must be followed in each
 * place.
 */
#include "client/tome/manual_texts.h"

#include "shared/character/equipment.h"

namespace tw::manual {

namespace {

using input::GameActionId;

// Indexed by the off-hand number, in the order of the constants below: 1 round shield, 2 kite
// shield, 3 grimoire, 4 soul-lantern. Row 0 serves both an empty hand and one taken up by a
// two-handed weapon.
constexpr const char* kManualOffhandNames[kOffhandNameCount] = {"Two-Handed / Empty Off-Hand", "Bronze Round Shield",
                                                          "Heraldic Kite Shield", "Elemental Grimoire",
                                                          "Reliquary Soul-Lantern"};
constexpr const char* kElementLabels[4] = {"Earth (Stone-Shard & Pillar)", "Wind (Gale-Gust Knockback)",
                                           "Fire (Cinder-Bolt & Ignition)", "Aether (Void-Lance & Decoy)"};
// Must equal the length of kElementLabels, since element_label relies on it as the bound for the
// array.
constexpr ElementKind kElementLabelCount = 4;
constexpr const char* kUnknownElementLabel = "Fire";  // any byte above the four elements
// Bow and sling read the same state byte, ranged_ammo_kind, but reduce it differently. A value of
// 5 is 5 % 3 = 2, "Pitch Fire-Arrow", for a bow and 5 & 3 = 1, "River Stone", for the sling.
constexpr const char* kBowAmmo[3] = {"Broadhead", "Bodkin Blunt", "Pitch Fire-Arrow"};
constexpr const char* kSlingAmmo[4] = {"Cast-Lead Glandes", "River Stone", "Clay Bulb", "Scooped Skull"};
constexpr const char* kPlanes[3] = {"Sidearm", "Figure-8 Overhand", "Low Stone-Skip"};
// Keeps the two low bits, 0 to 3, which covers the four sling names exactly. A fifth name would
// need another way of indexing.
constexpr uint8_t kSlingAmmoMask = 3;
constexpr OffhandKind kRoundShield = 1, kKiteShield = 2, kGrimoire = 3, kSoulLantern = 4;

// Values past the table get the fallback label instead of reading beyond the array.
const char* element_label(ElementKind e) { return e < kElementLabelCount ? kElementLabels[e] : kUnknownElementLabel; }

// The texts of one weapon branch.
struct Branch {
    // These become the summary's title and controls line unless the sheathed title replaces the
    // former.
    std::string mode, controls;
    // Order matters: the first tip is the one the strip shows, so each branch starts with the
    // weapon's most telling one.
    std::vector<std::string> tips;
};

// Takes whatever weapon_branch does not send elsewhere: 0 to 4, 10 to 12, and any number from 24
// up. It is the one builder that needs the whole kit, because the sword's title depends on the
// off-hand.
Branch blade_branch(WeaponKind w, const CombatantState& s, const ShownKit& kit, const ManualGlyphs& g) {
    const uint16_t stance = s.martial_flags;
    switch (w) {
    case 1:
    case 11: {
        // Weapons 1 and 11 share the feint tip and the title, which follows the half-sword bit for
        // both. This flag only swaps the controls line and the first tip.
        const bool tourney = w == 11;
        Branch b{(stance & kStanceHalfSword) != 0 ? "HALF-SWORD / MORDHAU ACTIVE" : "2H STANDARD CLEAVE",
                 tourney ? "Regulated Tourney Duel Greatsword  |  " + g.slash + " Drag/Accel Cleave  |  " + g.overhead +
                               " Overhead  |  " + g.stab + " Thrust"
                         : g.special + " Half-Sword (+45% Plate Stab) & Flipped Mordhau  |  " + g.slash +
                               " Cleave  |  " + g.overhead + " Overhead  |  " + g.stab + " Thrust",
                 {}};
        b.tips.push_back(tourney ? "Regulated Tourney Duel timing: steer hips into swing to Accel, or pull aim back "
                                   "during Release to Drag."
                                 : g.special + " toggles Half-Sword Grip (+45% armor-piercing Stab) & Flipped "
                                               "Mordhau Crossguard Overhead.");
        // Added after the weapon's own tip, so that one stays in front.
        b.tips.push_back(g.feint + " cancels Windup; " + g.feint + " -> " + g.parry +
                         " triggers Combo-Feint-To-Parry (CFTP).");
        return b;
    }
    case 2:
    case 4:
    case 12:
        // Weapons 2, 4 and 12 differ only in the title, which comes from the weapon row's
        // two_handed value, so the number of hands is not repeated here.
        return {weapon_row(w).two_handed != 0 ? "2H PLATE-CRUSHER" : "1H BLUNT CONCUSSOR",
                g.overhead + " Skull/Plate Crush  |  " + g.slash + " Heavy Drag  |  " + g.kick + " Shatter Guard",
                {"Blunt trauma punches through Iron & Gothic Plate, drains stamina, and shatters weak struts."}};
    case 3:
        return {"JOINT-GAP ASSASSIN",
                g.stab + " >115 deg Rear & Joint-Gap Bypass  |  " + g.slash + " Rapid Slash  |  " + g.feint +
                    " Instant CFTP",
                {"Rear-arc (>115 deg) and joint-gap thrusts bypass Gothic Plate slash resistance."}};
    default: {  // 0, 10 and every value of 24 or more: the sword
        // Only the two shields change the title. A grimoire or lantern leaves "1H DUELLIST BLADE"
        // and gets its own tip later, in build_equipped_kit_summary. A shield that shown_kit has
        // hidden is already 0 here.
        const bool shield = kit.offhand == kRoundShield || kit.offhand == kKiteShield;
        return {shield ? "SWORD & SHIELD" : "1H DUELLIST BLADE",
                g.slash + " Combo Slash  |  " + g.stab + " Lunging Stab  |  " + g.overhead + " Overhead  |  " +
                    g.parry + " Parry -> Riposte",
                {"Parry with " + g.parry + " and immediately input " + g.slash + "/" + g.overhead + "/" + g.stab +
                 " for an accelerated Riposte."}};
    }
    }
}

// Serves weapons 5 to 9. The titles of 5, 8 and 9 carry live counters from the state, so they
// change while the player acts.
Branch caster_branch(WeaponKind w, const CombatantState& s, const ManualGlyphs& g) {
    // The three attack keys in one bracket, for instance "([A]/[B]/[C])" when those are the
    // glyphs; used by the branches whose bolts leave on any swing direction.
    const std::string cast = "(" + g.slash + "/" + g.overhead + "/" + g.stab + ")";
    switch (w) {
    case 5:
        return {"BONE-DUST " + std::to_string(s.bone_reserve) + " CHARGES",
                "[Y] Rib-Wiring & Bone-Ward  |  " + g.interact + " Graft Severed Limb  |  " + g.slash + " Blunt Swing",
                {"Channel [Y] to mend fractured bone HP & pulse Bone-Ward; " + g.interact +
                 " grafts severed floor limbs."}};
    case 8:
        // Joins the beat counter and the current element, as in "CADENCE BEAT 2/3 | Aether
        // (Void-Lance & Decoy)" for a conduit_charge of 2 and element 3.
        return {"CADENCE BEAT " + std::to_string(s.conduit_charge) + "/3 | " + element_label(s.spell_element),
                "1-2-3 Cadence " + cast + "  |  Hold " + g.slash + " Overcharge  |  " + g.parry + " Spell-Tennis  |  " +
                    g.special + " Element",
                {"Chain 1 -> 2 -> 3 swing beats for amplified bolts; release Overcharge before wand-arm backfire.",
                 "Time " + g.parry + " Parry against incoming bolts to reflect them in Spell-Tennis."}};
    case 9:
        return {"RUNE STROKES " + std::to_string(s.rune_stroke_count) + "/4",
                "Hold " + g.parry + " + Flicks Rune-Weaver  |  " + g.feint + " Clear Rune  |  Release " + g.parry +
                    " Cast",
                {"Hold " + g.parry + " and flick 2-4 strokes (Up/Down/Left/Right) to weave miracles and raise Bone "
                                     "Thralls.",
                 "Release " + g.parry + " to cast, or tap " + g.feint + " while holding " + g.parry +
                     " to clear strokes."}};
    default:  // 6, 7
        // The element's label is the whole title here, so cycling the element shows at once in the
        // strip.
        return {element_label(s.spell_element),
                "Swing-Cast " + cast + "  |  " + g.parry + " Spell-Tennis Deflect  |  " + g.special + " Cycle Element",
                {"Every directional melee swing casts an elemental bolt on Release; Linen speeds windup.",
                 "Press [Y] for Secondary Ward/Decoy, and timed " + g.parry + " Parry for Spell-Tennis deflection."}};
    }
}

Branch ranged_branch(WeaponKind w, const CombatantState& s, const ManualGlyphs& g) {
    // Only 15 takes the sling texts; 13 and 14 fall through to the bow. The plane name is wrapped
    // in std::string because two C strings cannot be joined with +. Plane 4 is 4 % 3 = 1,
    // "Figure-8 Overhand".
    if (w == 15)
        return {std::string(kPlanes[s.sling_plane % 3]) + " | " + kSlingAmmo[s.ranged_ammo_kind & kSlingAmmoMask],
                "Hold " + g.slash + " Overhead Whirl, Release on Peak  |  " + g.special + " Cycle Ammo  |  " + g.parry +
                    " Cycle Plane",
                {"Spin the cord (~2.8 rev/s) and release on peak cadence for a Mach-1 Sonic Crack + Magnus curve.",
                 "Press " + g.interact + " on bare ground to gather River Stones or scoop a loose Skull."}};
    // The remainder keeps any ammo byte within the three bow names: with 12 arrows and ammo kind 4
    // the title reads "QUIVER 12 | Bodkin Blunt".
    return {"QUIVER " + std::to_string(s.ranged_quiver_count) + " | " + kBowAmmo[s.ranged_ammo_kind % 3],
            "Hold " + g.slash + " Sight-Down-Shaft  |  " + g.special + " Cycle Ammo  |  " + g.parry + " Cancel Draw",
            {"Sight down the 3D arrow shaft and release in the 0.55s-1.35s yew-creak sweet-spot before tremor.",
             "Stand near a brazier, torch, or " + g.skull + " Blazing Skull to light Fire-Arrows; " + g.interact +
                 " yanks stuck shafts."}};
}

// Serves weapons 16 to 23. Several titles report a stance or link that is active right now, read
// from the state on each call.
Branch heavy_branch(WeaponKind w, const CombatantState& s, const ManualGlyphs& g) {
    switch (w) {
    case 16:
    case 17:
        // The brace bit alone decides the title; the controls and tips stay the same, so the
        // player can still read how to plant the weapon.
        return {(s.martial_flags & kStanceSpearBrace) != 0 ? "SPEAR-BRACE PLANTED (1.8x)" : "POLEARM SWEET-SPOT",
                "Hold " + g.crouch + " + " + g.parry + " Anti-Charge Spear-Brace  |  " + g.stab +
                    " Outer-25% Thrust  |  " + g.overhead + " Spike Chop",
                {"Hold " + g.crouch + " + " + g.parry +
                     " to plant Spear-Brace: charging or lunging foes impale for 1.8x damage.",
                 "Keep > 1.10m spacing for outer 25% steel tip; < 1.10m deals a 30% shaft shove."}};
    case 18:
    case 19:
        // One text set for both axes: the weapon row tells the two-handed one from the one-handed
        // one, and only the title differs.
        return {weapon_row(w).two_handed != 0 ? "2H SHIELD-SPLITTER" : "1H BOARDING CLEAVER",
                g.kick + " Beard-Hook Shield Yank (0.38s Open!)  |  2.0x Timber/Kraken Cleave  |  " + g.slash +
                    " Slash  |  " + g.overhead + " Chop",
                {g.kick + " hooks the bearded iron blade over a Shield or Parry rim, yanking guard open for 0.38s.",
                 "Deals 2.0x structural cleave vs timber, ship rigging, and Roaming Kraken tentacles."}};
    case 20:
        return {"CHAIN-FLAIL INERTIA",
                g.slash + " / " + g.overhead + " 55% Shield-Wrap Crush  |  No " + g.feint +
                    " Feint Once Committed  |  " + g.parry + " Haft Parry",
                {"Spiked ball wraps over passive held shields for 55% trauma; pendulum inertia disables Feint."}};
    case kLooseBoneClub:
        // Shows the low bits of bone_club as the hit count. While the player is disarmed,
        // shown_kit picks the club only if this same masked value is not 0.
        return {"IMPROVISED (" + std::to_string(s.bone_club & kImprovisedHitsMask) + "/3 HITS)",
                g.slash + " / " + g.overhead + " Bone Bash (3 Hits)  |  " + g.interact + " Reclaim Weapon",
                {"Shatters after 3 hits \u2014 sprint to your dropped weapon and press " + g.interact +
                 " to reclaim it."}};
    case 22:
        // A nonzero rope id means a line is attached, which switches the title to the swing.
        return {s.attached_rope_id != 0 ? "PENDULUM SWING LIVE" : "2H VERLET GRAPPLE",
                "Hold " + g.slash + " Spin -> Release Throw  |  Wheel / Feather Brake  |  " + g.parry +
                    " Haul & Climb  |  " + g.slash + "+" + g.parry + " Swing",
                {"Whirl hand to build angular momentum and release along the true 3D tangent; partial trigger "
                 "squeeze brakes rope payout and rappel speed.",
                 "Alternate left/right pull strokes to haul slack & climb a bitten line, or grip with both hands to "
                 "swing."}};
    default:  // 23
        // The couched bit is tested first, so it wins over a mount: couched on a steed reads
        // "LANCE COUCHED", a mount alone "MOUNTED TILT LANCE", and neither gives the pike title.
        return {(s.martial_flags & kStanceLanceCouched) != 0 ? "LANCE COUCHED (MOMENTUM LIVE)"
                : s.mount_id != 0                             ? "MOUNTED TILT LANCE"
                                                              : "2H LONG-PIKE STANCE",
                "Mounted: Hold " + g.parry + " Couch Rest + Gallop Charge  |  On Foot: " + g.stab +
                    " Heavy 3.4m Pike Thrust",
                {"Couching the 4.2 kg lance at gallop multiplies closing speed m*v: shatters shields at >= 8.0 m/s and "
                 "unhorses riders at >= 9.5 m/s.",
                 "Steer, brake, and spur your Skeletal Steed with left-hand reins while aiming the couched coronal tip "
                 "with your right arm."}};
    }
}

// Splits the weapon numbers into ranges: 5 to 9 casters, 13 to 15 ranged, 16 to 23 heavy, all
// others blades. The default inside each builder relies on these bounds; the caster one, for
// example, takes anything left over to be 6 or 7.
Branch weapon_branch(const CombatantState& s, const ShownKit& kit, const ManualGlyphs& g) {
    const WeaponKind w = kit.weapon;
    if (w == 5 || (w >= 6 && w <= 9)) return caster_branch(w, s, g);
    if (w >= 13 && w <= 15) return ranged_branch(w, s, g);
    if (w >= 16 && w <= 23) return heavy_branch(w, s, g);
    // Also the catch-all, so an unknown number gets the sword's texts rather than none.
    return blade_branch(w, s, kit, g);
}

}  // namespace

// Copies the glyph texts out of the keymap, so an object shows the bindings at the time it was
// built and should be made anew for each use. The last three members go through glyph_or_fallback
// and name a hotbar slot when the direct action has no key.
ManualGlyphs::ManualGlyphs(const input::Keymap& k)
    : slash(k.bracketed_glyph(GameActionId::AttackSlash)),
      overhead(k.bracketed_glyph(GameActionId::AttackOverhead)),
      stab(k.bracketed_glyph(GameActionId::AttackStab)),
      parry(k.bracketed_glyph(GameActionId::Parry)),
      feint(k.bracketed_glyph(GameActionId::Feint)),
      kick(k.bracketed_glyph(GameActionId::Kick)),
      special(k.bracketed_glyph(GameActionId::WeaponSpecial)),
      crouch(k.bracketed_glyph(GameActionId::Crouch)),
      interact(k.bracketed_glyph(GameActionId::Interact)),
      sheathe(k.bracketed_glyph(GameActionId::ToggleSheathe)),
      sprint(k.bracketed_glyph(GameActionId::Sprint)),
      mount(k.bracketed_glyph(GameActionId::SummonMount)),
      jump(k.bracketed_glyph(GameActionId::Jump)),
      hearth(k.bracketed_glyph(GameActionId::SackHearth)),
      sidearm(glyph_or_fallback(k, GameActionId::SidearmDraw, GameActionId::HotbarSlot3)),
      skull(glyph_or_fallback(k, GameActionId::BlazingSkullOil, GameActionId::HotbarSlot7)),
      grapple(glyph_or_fallback(k, GameActionId::Grapple, GameActionId::HotbarSlot4)) {}

// One bound side, primary or secondary, is enough to name the action itself. With both empty the
// text names the fallback, for example hotbar slot 4 for the grapple. The fallback's own binding
// is not tested.
std::string glyph_or_fallback(const input::Keymap& k, GameActionId a, GameActionId fallback) {
    const input::Keymap::Pair& p = k.of(a);
    return k.bracketed_glyph(p.primary.bound() || p.secondary.bound() ? a : fallback);
}

// Numbers past the name table give "None", which keeps the index inside the array. Number 0 has a
// row of its own and does not reach that word.
const char* offhand_display_name(OffhandKind kind) { return kind < kOffhandNameCount ? kManualOffhandNames[kind] : "None"; }

// The one place that decides what counts as in hand; the strip's diagram, the table highlight and
// the summary all ask it. The weapon must be settled before the off-hand, since its row can hide
// the off-hand.
ShownKit shown_kit(const CombatantState& s) {
    ShownKit k;
    const bool disarmed = (s.flags & kDisarmedFlag) != 0;
    // The && binds tighter than ?:, so the club needs both the disarmed flag and a nonzero hit
    // count. Disarmed with a count of 0 goes to effective_weapon, like the armed case.
    k.weapon = disarmed && (s.bone_club & kImprovisedHitsMask) != 0 ? kLooseBoneClub : effective_weapon(s);
    // The held off-hand byte itself: the row that decides is the weapon shown
    // (a club snatched while a two-hander lies on the floor leaves the shield hand free).
    const bool hides = weapon_row(k.weapon).two_handed != 0 || (s.missing_bones & kShieldArmBones) != 0;
    // One missing shield-arm bone is enough to hide the off-hand. The 0 selects the "Two-Handed /
    // Empty Off-Hand" name and keeps the later off-hand tips from being added.
    k.offhand = hides ? 0 : held_offhand(s);
    return k;
}

// Returns finished texts for the strip. There are two ways out: the short disarmed answer, or the
// weapon's branch followed by the additions. Both leave at least one tip.
EquippedKitSummary build_equipped_kit_summary(const CombatantState& s, const input::Keymap& keymap) {
    const ManualGlyphs g(keymap);
    const ShownKit kit = shown_kit(s);
    EquippedKitSummary out;
    out.weapon_name = weapon_row(kit.weapon).name;
    out.offhand_name = offhand_display_name(kit.offhand);
    // Disarmed with nothing snatched: one line of what to do about it.
    if ((s.flags & kDisarmedFlag) != 0 && kit.weapon != kLooseBoneClub) {
        // With a snatched club the weapon is kLooseBoneClub and this block is passed over, so the
        // club gets its normal branch. Otherwise it returns early, and neither the sheathed title
        // nor the off-hand tip is applied.
        out.mode_title = "DISARMED";
        out.controls_line = g.interact + " Snatch Floor Bone Club (3 Hits)  |  " + g.sidearm + " Draw Belt Sidearm";
        out.tips.push_back("Aim at any loose femur, humerus, tibia, or skull and press " + g.interact +
                           " for an emergency 3-hit Bone Club.");
        return out;
    }
    // A local copy, so its strings and tips can be moved out below. It must not be read after
    // that.
    Branch b = weapon_branch(s, kit, g);
    out.mode_title = std::move(b.mode);
    out.controls_line = std::move(b.controls);
    out.tips = std::move(b.tips);
    // Made a std::string so that the tips can be joined to it with +.
    const std::string name = offhand_display_name(kit.offhand);
    // Off-hands 1 and 2 get the blocking tip, 3 and 4 the resonance tip, and 0 adds nothing. These
    // are appended, which leaves the weapon's tip in front.
    if (kit.offhand == kRoundShield || kit.offhand == kKiteShield)
        out.tips.push_back(name + ": Hold " + g.parry + " to block projectiles \u2014 watch for " + g.kick +
                           " Kick & Axe Beard-Hooks.");
    else if (kit.offhand == kGrimoire || kit.offhand == kSoulLantern)
        out.tips.push_back(name + ": +8% Aether Resonance; Soul-Lantern wards deep abyssal pressure (< -28m).");
    // Has to come after the branch's title was stored, or it would be overwritten. Only the title
    // changes, so a sheathed weapon still shows its controls and tips.
    if (s.aux_byte_a != 0) out.mode_title = "SHEATHED (+18% SPEED) \u2014 " + g.sheathe + " TO DRAW";
    // Added last for every weapon that gets this far, so a list ends with the general movement
    // keys.
    out.tips.push_back(g.sheathe + " Sheathe (+18% speed) | Run + Hold " + g.crouch + " = Slide | " + g.sprint + "+" +
                       g.crouch + " (from jump/drop) = Army Tuck-Roll | " + g.mount + " Call/Dismiss Steed (" +
                       g.interact + " Mount) | " + g.jump + " Dock Mantle.");
    return out;
}

// Builds one row per weapon number, starting at 0. The glyphs are looked up once at the top and
// then reused by the rows that mention the same key.
std::vector<WeaponSpecialRow> build_all_22_weapons_table(const input::Keymap& k) {
    const std::string slash = k.bracketed_glyph(GameActionId::AttackSlash), parry = k.bracketed_glyph(GameActionId::Parry),
                      kick = k.bracketed_glyph(GameActionId::Kick),
                      special = k.bracketed_glyph(GameActionId::WeaponSpecial),
                      crouch = k.bracketed_glyph(GameActionId::Crouch),
                      interact = k.bracketed_glyph(GameActionId::Interact),
                      stab = k.bracketed_glyph(GameActionId::AttackStab);
    // Input texts that more than one row uses, so that paired weapons cannot drift apart.
    const std::string bow = "Hold " + slash + " / " + special + " Ammo", brace = crouch + " + " + parry + " Brace",
                      tourney = "Pure Accel / Drag", hook = kick + " Beard-Hook";
    std::vector<WeaponSpecialRow> rows;
    rows.reserve(kWeaponTableRows);
    // The row's weapon number is the number of rows already stored, so the order of the calls
    // below is data. A row inserted in the middle raises every later number by one, and the names,
    // highlight and mechanics no longer belong together. The input string is taken by value and
    // moved in.
    const auto row = [&rows](const char* tag, const char* mechanic, std::string input) {
        rows.push_back({static_cast<WeaponKind>(rows.size()), tag, mechanic, std::move(input)});
    };
    // Row 0, as the list is still empty. Its number is the one blade_branch handles in its
    // default.
    row("1H Blade", "Balanced cut-and-thrust combo chains & fast CFTP", parry + " Parry -> Riposte");
    row("2H Greatswd", "Half-Sword (+45% Plate Stab) & Flipped Mordhau Skull-Crush", special + " Toggle Grip");
    row("2H Blunt", "Massive blunt plate-crush, stamina drain & cave-strut shatter", "Overhead Headshot");
    row("1H Pierce", ">115 deg rear-arc & joint-gap Gothic Plate bypass", stab + " Rear/Joint Thrust");
    row("1H Blunt", "Compact anti-plate concussion & shield stamina dent", "Stop-on-Hit Blunt");
    // Five rows precede this one, so it gets number 5, the first that weapon_branch sends to the
    // caster texts.
    row("1H Mender", "2.5s Rib-Wiring bone repair, Bone-Ward & Limb Grafting", "[Y] Mend / " + interact + " Graft");
    row("2H Arcane", "Swing-cast Earth/Wind/Fire/Aether + Spell-Tennis deflect", special + " Cycle Element");
    row("1H Arcane", "Agile 1H fencing swing-caster + timed Spell-Tennis riposte", parry + " Deflect Bolt");
    row("1H Cadence", "1->2->3 beat multiplier + Overcharge (backfires if over-held!)", "Hold " + slash + " Overcharge");
    row("2H Necro", "2-4 directional Rune-Weaver strokes + Floor-Bone Thralls", "Hold " + parry + " + Flicks");
    row("1H Tourney", "Regulated Tourney Duel Sword (0x8FA89829 parity)", tourney);
    row("2H Tourney", "Regulated Tourney 2H Greatsword", tourney);
    row("2H Tourney", "Regulated Tourney Heavy Maul", tourney);
    // Numbers 13 and 14 share the bow input, matching the single bow text in ranged_branch.
    row("2H Bow", "~0.38s fast draw, 3D shaft sighting & 2 finger-arrows", bow);
    row("2H Warbow", "110-lb spine draw (0.55-1.35s sweet-spot) & limb-pinning", bow);
    row("1H Sling", "Double-pendulum rotor, Mach-1 Sonic Crack & stone-skip", "Hold " + slash + " / " + parry + " Plane");
    // Numbers 16 and 17 share the brace input, as they share one case in heavy_branch.
    row("1H Polearm", "Outer 25% steel tip vs <1.10m sour-spot + Anti-Charge Brace", brace);
    row("2H Polearm", "Long axe/spike cleave + Anti-Charge 1.8x Spear-Brace", brace);
    row("1H Axe", "2.0x timber/tentacle cleave + 0.38s Shield Beard-Hook yank", hook);
    row("2H Axe", "2H reach 2.0x cleave + 0.38s Shield/Parry Beard-Hook yank", hook);
    row("1H Flail", "55% blunt wrap over passive shields; no Feint once committed", "Committed Whirl");
    // Number 21, between the flail at 20 and the grapple at 22.
    row("1H Improv", "Snatched floor femur/skull when Disarmed (3 fragile hits)", interact + " When Disarmed");
    row("2H Grapple", "6-DOF analog whirl throw, trigger rope brake, haul & swing", "Hold " + slash + " / " + parry + " Haul");
    // The last row, number 23, which is also the upper bound of the heavy range in weapon_branch.
    // A row added after it would need a branch there, or it would get the sword's texts.
    row("2H Lance", "3.4m cavalry couched m*v shield-shatter, unhorse & 2H pike", "Mounted " + parry + " Couch");
    return rows;
}

// Returns one line for each kind of device: first keyboard and mouse, with the player's own keys
// in the short glyph form, then gamepad and motion controller as fixed texts. It sees only the
// weapon number, so a disarmed player gets the right cue only if the caller passes the weapon
// actually shown.
ActiveDeviceCue build_active_device_cue(WeaponKind kind, const input::Keymap& k) {
    const std::string slash = k.short_glyph(GameActionId::AttackSlash), overhead = k.short_glyph(GameActionId::AttackOverhead),
                      stab = k.short_glyph(GameActionId::AttackStab), parry = k.short_glyph(GameActionId::Parry),
                      special = k.short_glyph(GameActionId::WeaponSpecial);
    switch (kind) {
    case 23:
        return {"Hold " + parry + " Couch Lance (Mounted)  |  A/D/S/Shift Reins  |  " + stab + " Pike Thrust",
                "Hold LT Couch Lance  |  L-Stick Reins & Spur  |  L1 Pike Thrust",
                "L-Hand Physical Reins  |  Tuck R-Elbow to Couch 3.4m Lance"};
    case 22:
        return {"Hold " + slash + " Spin -> Release  |  " + parry + " Haul  |  " + slash + "+" + parry + " Swing",
                "Hold RT Spin -> Release  |  Analog LT/RT Brake  |  LT+RT Swing",
                "Spin Hand + Trigger -> Release  |  Feather Triggers Brake & Climb"};
    case 13:
    // Both bows share one cue, just as they share one text set in the summary.
    case 14:
        return {"Hold " + slash + " Draw  |  " + special + " Ammo  |  " + parry + " Ease Let-Down",
                "Hold RT Draw  |  D-Right Ammo  |  LT Ease Let-Down", "Nock & Pull String  |  Ease Forward to Let Down Safely"};
    case 9:
        return {"Hold " + parry + " + Flicks  |  Release Cast", "Hold LT + R-Stick Flicks  |  Release Cast",
                "Hold Grip + Trace Air Runes  |  Release Cast"};
    case 15:
        return {"Hold " + slash + " Spin  |  " + parry + " Plane  |  " + special + " Stone",
                "Hold RT Whirl  |  LT Plane  |  D-Right Ammo", "Hold Trigger & Whirl Hand in 3D  |  Release Tangentially"};
    // The plain melee cue for every number without a case above. That includes casters 5 to 8,
    // whose spells leave on ordinary swings or are blocked with the same parry key, and numbers
    // outside the table.
    default:
        return {slash + " Slash  |  " + overhead + " Ovh  |  " + stab + " Stab  |  " + parry + " Parry",
                "RT Slash  |  R1 Ovh  |  L1 Stab  |  LT Parry", "Physical Arc Swing  |  Cross-Blade Parry"};
    }
}

}  // namespace tw::manual
