// Working with the things around a warrior: grafting a severed bone back on,
// taking a loose bone as a club, pulling arrows and taking arrow bundles,
// loading a skull into the sling, scooping sling stones and claiming the
// sealed relic tomb.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/loadout/loadout_builds.h"
#include "shared/character/equipment.h"
#include "shared/character/weapons.h"
#include "shared/collision/static_tri_colliders.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/ocean_floor.h"

namespace tw {

namespace {

// Lets a warrior use what lies around: a severed bone is grafted back or taken as a club, arrows
// are pulled or gathered, a skull or stones go into the sling, and a sealed tomb is claimed. The
// prop actions scan loose_props for an unpinned prop with a valid body in reach, copy what they
// need from it, remove it, change the slot and emit an event. Ammunition lives twice, as live
// counts in CombatantState and as records per weapon family in ranged_inventory, so a change to
// the weapon in hand must reach both. The last function is a separate sight-line test against the
// world's static obstacles.
constexpr uint8_t kOffhandSoulFireLantern = 4;
constexpr uint8_t kMenderLoadout = 4;
constexpr uint16_t kBonesGraftable = 0x0FFC;  // bones 2-11
constexpr uint16_t kLimbBones = 0x0FF0;       // bones 4-11
constexpr uint16_t kLegBones = 0x0F00;        // bones 8-11
constexpr uint8_t kBoneSkull = 2;
constexpr uint8_t kBoneJaw = 3;
// The flag byte's bit 5 on a warrior fighting on after losing its head (the
// blow that takes the head sets it with the headless timer).
constexpr float kGraftReach_m = 2.6f;
constexpr float kGraftAllyReach_m = 2.8f;
constexpr float kGraftCooldown_s = 1.5f;
constexpr uint8_t kGraftHealthMender = 75;
constexpr uint8_t kGraftHealthSelf = 50;
constexpr float kGraftHealBase = 18.0f;

constexpr float kClubReachY_m = 2.2f;
constexpr float kClubReachSq_m2 = 2.85f * 2.85f;
constexpr uint8_t kClubHits = 3;
constexpr uint16_t kClubClearedWeaponFlags = (1u << 0) | (1u << 1) | (1u << 3) | (1u << 8);
constexpr const char* kClubNames[4] = {"Severed Femur Club", "Severed Humerus Club", "Severed Tibia Club",
                                       "Severed Skull Bludgeon"};

constexpr float kArrowReach_m = 2.5f;
constexpr float kArrowEventLift_m = 1.15f;
constexpr uint8_t kReadyCap = 16;
constexpr uint8_t kReserveCap = 120;
constexpr int kSpareCap = 136;
// The reserve byte holds two things: the top bit says a skull is loaded, the low seven bits count
// spares. The reserve cap of 120 stays below 128, so a capped count cannot spill into the skull
// bit.
constexpr uint8_t kSkullLoaded = 0x80;
constexpr uint8_t kReserveMask = 0x7F;
constexpr uint8_t kBundleDefault = 16;
constexpr float kSkullReach_m = 2.6f;
constexpr uint8_t kShotSkull = 3;
constexpr uint8_t kShotStone = 1;
constexpr uint8_t kSlingPouchCap = 24;
constexpr uint8_t kScoopStones = 6;
constexpr float kScoopLowestGround_m = -0.15f;
constexpr uint64_t kOceanFloorSeed = 0x7E5EA1420001ull;

// Gathered-event bytes.
constexpr uint8_t kGatheredArrows = 0;
constexpr uint8_t kGatheredStones = 1;
constexpr uint8_t kGatheredSkull = 3;

// main_weapon counts only while the custom loadout byte is set; otherwise the weapon follows from
// the loadout number.
WeaponKind wielded_weapon(const CombatantState& st) {
    return cf::custom_loadout(st) != 0 ? st.main_weapon : default_weapon_for_loadout(st.loadout);
}

// Loadout 4 is a mender whatever it carries. A custom loadout qualifies by a ward-focus weapon, or
// by a one-handed weapon with the soul-fire lantern in the off hand. For other stock loadouts the
// default weapon alone decides and the off hand is not looked at.
bool is_mender(const CombatantState& st) {
    if (st.loadout == kMenderLoadout) return true;
    if (cf::custom_loadout(st) != 0) {
        const WeaponKind w = st.main_weapon;
        return weapon_row(w).ward_focus != 0 ||
               (weapon_row(w).two_handed == 0 && st.offhand == kOffhandSoulFireLantern);
    }
    return weapon_row(default_weapon_for_loadout(st.loadout)).ward_focus != 0;
}

// The bones a prop of this kind gives back to a target missing `missing`.
uint16_t fitting_bones(PropKind kind, uint16_t missing) {
    // Zero means the prop is of no use to this target. A skull or jaw fits only its own gap, but
    // any other kind fits any missing limb bone: a prop of bone 9 is accepted by a target missing
    // just bones 4 and 5.
    if (kind == kPropSeveredSkull) return missing & (1u << kBoneSkull);
    if (kind == kPropSeveredJaw) return missing & (1u << kBoneJaw);
    return missing & kLimbBones;
}

// The bones a graft restores: the skull, the jaw, or a limb's pair.
uint16_t restored_bones(PropKind kind, uint8_t bone, uint16_t missing) {
    // The skull and jaw bits come back without a look at the missing mask, so the caller must
    // first have checked the fit with fitting_bones.
    if (kind == kPropSeveredSkull) return 1u << kBoneSkull;
    if (kind == kPropSeveredJaw) return 1u << kBoneJaw;
    if (bone >= 4 && bone <= 11) {
        // Clearing the low bit finds the even bone that starts the pair: bone 9 gives 8, and 3 <<
        // 8 is 0x0300, bones 8 and 9.
        const uint16_t pair = static_cast<uint16_t>(3u << (bone & ~1u));
        // Masking with the missing bones keeps an intact partner out of the result, so the graft
        // does not overwrite that bone's integrity.
        if ((missing & pair) != 0) return static_cast<uint16_t>(missing & pair);
    }
    // The prop's own pair is whole, so it mends another limb instead, bones 8-11 before bones 4-7.
    // The four pairs cover all limb bones, so zero is returned only when no limb bone is missing.
    for (uint8_t first : {8, 10, 4, 6}) {
        const uint16_t pair = static_cast<uint16_t>(3u << first);
        if ((missing & pair) != 0) return static_cast<uint16_t>(missing & pair);
    }
    return 0;
}

// The result indexes kClubNames and is packed into bone_club, so it must stay within 0 to 3. Bones
// outside the listed cases, such as 8 and 10, give 0.
uint8_t club_kind_of(PropKind kind, uint8_t bone) {
    if (kind == kPropSeveredSkull) return 3;
    if (bone >= 4 && bone <= 7) return 1;
    if (bone == 9 || bone == 11) return 2;
    return 0;
}

// Copies the live counts into the bow record, so it must run after they have changed and only
// while a bow is in hand. The skull bit is masked off because the record holds a plain arrow
// count.
void set_bow_record(ArenaSim::CombatantSlot& s) {
    CombatantState& st = s.state;
    martial::RangedFamilyInventory& inv = s.ranged_inventory;
    inv.bow_valid = 1;
    inv.bow_quiver = std::min(st.ranged_quiver_count, kReadyCap);
    inv.bow_spare = std::min<uint8_t>(st.ranged_spare_bundles & kReserveMask, kReserveCap);
    inv.bow_ammo_kind = static_cast<uint8_t>(st.ranged_ammo_kind % 3);
}

// For a warrior holding neither bow nor sling, loose_arrows is the full total and the quiver count
// just shows its first 16: 10 loose arrows plus 8 give a total of 18 and a quiver of 16.
void add_spare_arrows(ArenaSim::CombatantSlot& s, int n) {
    martial::RangedFamilyInventory& inv = s.ranged_inventory;
    inv.loose_arrows = static_cast<uint8_t>(std::min(inv.loose_arrows + n, kSpareCap));
    s.state.ranged_quiver_count = std::min(inv.loose_arrows, kReadyCap);
}

// Adds to the low seven bits, caps the sum and puts the skull bit back. With a skull loaded and
// 118 spares, adding 5 gives 120 with the bit still set.
uint8_t reserve_plus(uint8_t reserve, int n) {
    const int r = std::min((reserve & kReserveMask) + n, static_cast<int>(kReserveCap));
    return static_cast<uint8_t>((reserve & kSkullLoaded) | r);
}

}  // namespace

// ------------------------------------------------------------------ grafting

bool ArenaSim::graft_nearest_limb(uint64_t player_id) {
    const int slot = slot_of_player(player_id);
    return slot >= 0 && graft_nearest_limb_for_slot(slot);
}

bool ArenaSim::graft_nearest_limb_for_slot(int slot) {
    if (slot < 0 || slot >= kCombatantSlotCount) return false;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    // The cooldown belongs to the grafter and starts only after a successful graft, so an attempt
    // that finds nothing costs no time.
    if (s.graft_cooldown_s > 0.0f) return false;
    const bool mender = is_mender(st);
    // A mender goes on even with a whole body, since an ally may need the bone.
    if (!mender && (st.missing_bones & kBonesGraftable) == 0) return false;
    const Vec3 me = combatant_world_pos(st);

    // The nearest fitting bone, and who gets it.
    int prop = -1;
    int target = -1;
    float best = kGraftReach_m;
    for (size_t k = 0; k < loose_props.size(); ++k) {
        // The kind test relies on the order of PropKind: whatever sorts below the jaw and is not
        // the skull is treated by fitting_bones as a limb.
        const LooseProp& lp = loose_props[k];
        // A bone pinned in place (by a shot, to a wall) stays where it is.
        if (lp.net.kind > kPropSeveredJaw || lp.pinned != 0 || !phys::body_is_valid(lp.body)) continue;
        const float d = length(lp.net.pos - me);
        if (!(d <= best)) continue;
        int who = -1;
        if (mender) {
            // The ally's distance is measured from the mender, not from the bone. The mender is in
            // the scan too, at distance zero, so while still in the fight and missing a fitting
            // bone they serve themselves before an ally standing elsewhere.
            float near = kGraftAllyReach_m;
            for (int i = 0; i < kCombatantSlotCount; ++i) {
                const CombatantSlot& t = slots[static_cast<size_t>(i)];
                if (t.active != 1 || is_out_of_fight_phase(sf::phase(t.state))) continue;
                if (i != slot && !is_allied_combatant(st, t.state)) continue;
                if (fitting_bones(lp.net.kind, t.state.missing_bones) == 0) continue;
                const float dt = length(combatant_world_pos(t.state) - me);
                if (dt <= near) {
                    near = dt;
                    who = i;
                }
            }
        } else if (fitting_bones(lp.net.kind, st.missing_bones) != 0) {
            who = slot;
        }
        // best shrinks only after this test, so a near bone that fits nobody does not hide a
        // farther one that does.
        if (who < 0) continue;
        best = d;
        prop = static_cast<int>(k);
        target = who;
    }
    if (prop < 0) return false;

    const LooseProp& lp = loose_props[static_cast<size_t>(prop)];
    CombatantSlot& T = slots[static_cast<size_t>(target)];
    CombatantState& ts = T.state;
    const uint16_t gain = restored_bones(lp.net.kind, lp.bone, ts.missing_bones);
    // Copied because lp refers to an element of loose_props that is removed before the event is
    // emitted.
    const Vec3 at = lp.net.pos;
    // The event names the prop's own bone if that was restored, else the lowest restored one: for
    // a gain of 0x0300, a prop of bone 9 shows 9 and a prop of bone 5 shows 8. The range test
    // comes first to keep the shift within bounds.
    uint8_t shown = lp.bone < kBoneCount && (gain >> lp.bone & 1u) != 0 ? lp.bone : 0;
    for (uint8_t b = 0; b < 12 && shown == 0; ++b) shown = (gain >> b & 1u) != 0 ? b : 0;
    ts.missing_bones = static_cast<uint16_t>(ts.missing_bones & ~gain);
    for (uint8_t b = 0; b < 12; ++b) {
        if ((gain >> b & 1u) != 0) cf::bone_integrity(ts)[b] = mender ? kGraftHealthMender : kGraftHealthSelf;
    }
    // Each handicap ends only when its whole group of bones is back. With bones 8-11 all missing,
    // the first leg graft restores one pair and the target keeps crawling until the second.
    if ((ts.missing_bones & kLegBones) == 0) cf::status_flags(ts) &= static_cast<uint8_t>(~cf::kStatusCrawling);
    if ((ts.missing_bones & kSwordArmBones) == 0) cf::status_flags(ts) &= static_cast<uint8_t>(~cf::kStatusEmptyHanded);
    // The headless timer is cleared together with the flag, so no countdown outlives the returned
    // skull.
    if ((ts.missing_bones & (1u << kBoneSkull)) == 0) {
        cf::status_flags(ts) &= static_cast<uint8_t>(~cf::kStatusHeadless);
        T.headless_s = 0.0f;
    }
    if (mender) {
        const WeaponKind w = wielded_weapon(st);
        const float weapon_term =
            weapon_row(w).two_handed == 0 && st.offhand == kOffhandSoulFireLantern ? 0.15f : 0.0f;
        float metal = 0.0f;
        float cloth = 0.0f;
        count_armor_materials_weighted(st, metal, cloth);
        // The mender's own gear scales the heal: cloth and a lantern beside a one-handed weapon
        // raise it, metal lowers it. The lantern with no armour gives 1.15 x 18 = 20.7 health; the
        // clamp keeps the heal between 11.16 and 29.7.
        const float u = std::clamp(weapon_term + 0.05f * cloth + 1.0f - 0.03f * metal, 0.62f, 1.65f);
        // A slot with no maximum of its own falls back on the anatomy's general value, which keeps
        // the cap from being zero.
        const float max_hp = T.max_hp > 0.0f ? T.max_hp : anatomy.anatomy_scalar_a;
        ts.hp = std::min(ts.hp + u * kGraftHealBase, max_hp);
    }
    repose_slot(target);
    remove_prop_at(static_cast<size_t>(prop));
    s.graft_cooldown_s = kGraftCooldown_s;
    emit(CombatEventKind::LimbGrafted, st.entity_id, ts.entity_id, at, shown, 1.0f, {});
    return true;
}

// ------------------------------------------------------------------ bone club

bool ArenaSim::try_pickup_loose_bone_club(int slot) {
    if (slot < 0 || slot >= kCombatantSlotCount) return false;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    // The hand must be empty and the sword arm complete; a warrior missing a bone of that arm has
    // to have it grafted before taking a club.
    if ((cf::status_flags(st) & cf::kStatusEmptyHanded) == 0 || (st.missing_bones & kSwordArmBones) != 0) return false;
    const Vec3 me = combatant_world_pos(st);
    int prop = -1;
    // Reach is a cylinder, not a sphere: up to 2.85 m across the ground, compared squared to avoid
    // a root, with height limited separately to 2.2 m.
    float best = kClubReachSq_m2;
    for (size_t k = 0; k < loose_props.size(); ++k) {
        const LooseProp& lp = loose_props[k];
        if ((lp.net.kind != kPropSeveredLimb && lp.net.kind != kPropSeveredSkull) || lp.pinned != 0 ||
            !phys::body_is_valid(lp.body)) {
            continue;
        }
        if (!(std::fabs(lp.net.pos.y - me.y) <= kClubReachY_m)) continue;
        const float dx = lp.net.pos.x - me.x;
        const float dz = lp.net.pos.z - me.z;
        const float d2 = dx * dx + dz * dz;
        if (d2 <= best) {  // at equal distance the later bone wins
            best = d2;
            prop = static_cast<int>(k);
        }
    }
    if (prop < 0) return false;
    const LooseProp& lp = loose_props[static_cast<size_t>(prop)];
    // Kind and position are read before the removal, while lp still refers to this prop.
    const uint8_t kind = club_kind_of(lp.net.kind, lp.bone);
    const Vec3 at = lp.net.pos;
    remove_prop_at(static_cast<size_t>(prop));
    st.main_weapon = kWeaponLooseBoneClub;
    // Without this byte wielded_weapon would ignore main_weapon and go on reporting the loadout's
    // default.
    cf::custom_loadout(st) = 1;
    // The low three bits hold the hits left and the bits above them the club kind: a humerus club
    // starts at 8 + 3 = 11, a skull bludgeon at 24 + 3 = 27.
    st.bone_club = static_cast<uint8_t>(8 * kind + kClubHits);
    cf::stance_flags(st) = static_cast<uint16_t>(cf::stance_flags(st) & ~kClubClearedWeaponFlags);
    cf::status_flags(st) &= static_cast<uint8_t>(~cf::kStatusEmptyHanded);
    emit(CombatEventKind::BoneClubSnatched, st.entity_id, 0, at, kind, static_cast<float>(kClubHits), kClubNames[kind]);
    return true;
}

// ------------------------------------------------------------ arrows, skulls

bool ArenaSim::try_ranged_contextual_interact(int slot) {
    // Three actions in fixed priority, of which the first that succeeds ends the call. Pulling
    // arrows and taking bundles work with any weapon; only the skull needs a sling.
    if (slot < 0 || slot >= kCombatantSlotCount) return false;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    martial::RangedFamilyInventory& inv = s.ranged_inventory;
    const WeaponKind w = wielded_weapon(st);
    const bool bow = w == kWeaponSkirmishShortbow || w == kWeaponHeavyYewWarbow;
    const bool sling = w == kWeaponBalearicBoneSling;
    const Vec3 me = combatant_world_pos(st);

    // 1. Pull an arrow out of someone near, else out of oneself.
    int from = -1;
    float best = kArrowReach_m;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& o = slots[static_cast<size_t>(i)];
        // There is no test for allegiance: friend and foe alike give up an arrow, and only the
        // dead are skipped.
        if (i == slot || o.active != 1 || sf::phase(o.state) == sf::kPhaseDead || o.state.stuck_arrow_count == 0) continue;
        const float d = length(combatant_world_pos(o.state) - me);
        if (d <= best) {
            best = d;
            from = i;
        }
    }
    // One's own arrows come last, when nobody else within reach carries any.
    if (from < 0 && st.stuck_arrow_count > 0) from = slot;
    if (from >= 0) {
        CombatantState& src = slots[static_cast<size_t>(from)].state;
        // The search accepted only a nonzero count, so this cannot wrap below zero.
        src.stuck_arrow_count -= 1;
        if (src.stuck_arrow_count == 0) sf::stuck_arrow_flags(src) = 0;
        if (bow) {
            // The ready quiver fills first, up to 16, and the next arrows go to the capped
            // reserve.
            if (st.ranged_quiver_count < kReadyCap) {
                st.ranged_quiver_count += 1;
            } else {
                st.ranged_spare_bundles = reserve_plus(st.ranged_spare_bundles, 1);
            }
            set_bow_record(s);
        } else if (sling) {
            // With a sling in hand the live counts describe its shot, so arrows go into the stored
            // bow record instead.
            if (inv.bow_valid != 0) {
                if (inv.bow_quiver < kReadyCap) {
                    inv.bow_quiver += 1;
                } else {
                    inv.bow_spare = static_cast<uint8_t>(std::min(inv.bow_spare + 1, static_cast<int>(kReserveCap)));
                }
            } else {
                // A bow record not yet in use starts with a full quiver and a reserve of 16, plus
                // the arrow just pulled, which makes 17.
                inv.bow_valid = 1;
                inv.bow_quiver = kReadyCap;
                inv.bow_spare = kReadyCap + 1;
                inv.bow_ammo_kind = 0;
            }
        } else {
            add_spare_arrows(s, 1);
        }
        emit(CombatEventKind::ArrowYanked, st.entity_id, src.entity_id,
             combatant_world_pos(src) + Vec3{0.0f, kArrowEventLift_m, 0.0f}, st.ranged_quiver_count, 1.0f, {});
        return true;
    }

    // 2. Take the first arrow bundle in reach.
    for (size_t k = 0; k < loose_props.size(); ++k) {
        // Takes the first bundle in list order, not the nearest one.
        const LooseProp& lp = loose_props[k];
        if (lp.net.kind != kPropArrowBundle || lp.pinned != 0 || !phys::body_is_valid(lp.body)) continue;
        if (!(length(lp.net.pos - me) <= kArrowReach_m)) continue;
        // A bundle with no count recorded is worth 16 arrows.
        const uint8_t count = lp.ordnance_count == 0 ? kBundleDefault : lp.ordnance_count;
        const int n = std::min<int>(count, kSpareCap);
        if (bow) {
            // With 12 in the quiver, a bundle of 16 puts 4 there and 12 in reserve. The inner
            // minimum keeps the free space from going negative if the quiver is above its cap.
            const int fill = std::min(n, kReadyCap - std::min<int>(st.ranged_quiver_count, kReadyCap));
            st.ranged_quiver_count = static_cast<uint8_t>(st.ranged_quiver_count + fill);
            st.ranged_spare_bundles = reserve_plus(st.ranged_spare_bundles, n - fill);
            set_bow_record(s);
        } else if (sling) {
            // An unused record starts at 16 ready and 16 in reserve, so the quiver has no room and
            // the whole bundle goes to the reserve.
            if (inv.bow_valid == 0) {
                inv.bow_valid = 1;
                inv.bow_quiver = kReadyCap;
                inv.bow_spare = kReadyCap;
            }
            const int fill = std::min(n, kReadyCap - std::min<int>(inv.bow_quiver, kReadyCap));
            inv.bow_quiver = static_cast<uint8_t>(inv.bow_quiver + fill);
            inv.bow_spare = static_cast<uint8_t>(std::min(inv.bow_spare + n - fill, static_cast<int>(kReserveCap)));
        } else {
            add_spare_arrows(s, n);
        }
        const Vec3 at = lp.net.pos;
        // The list changes here, so the loop must not go on with the old index; the return below
        // sees to that.
        remove_prop_at(k);
        emit(CombatEventKind::Harvest, st.entity_id, 0, at, kGatheredArrows, static_cast<float>(count), {});
        return true;
    }

    // 3. Load a skull into the sling.
    if (!sling || (st.ranged_spare_bundles & kSkullLoaded) != 0) return false;
    // Reached only with a sling in hand and no skull loaded, so a second skull cannot be taken on
    // top of the first.
    int skull = -1;
    float near = kSkullReach_m;
    for (size_t k = 0; k < loose_props.size(); ++k) {
        const LooseProp& lp = loose_props[k];
        if (lp.net.kind != kPropSeveredSkull || lp.pinned != 0 || !phys::body_is_valid(lp.body)) continue;
        const float d = length(lp.net.pos - me);
        if (d <= near) {
            near = d;
            skull = static_cast<int>(k);
        }
    }
    if (skull < 0) return false;
    const Vec3 at = loose_props[static_cast<size_t>(skull)].net.pos;
    remove_prop_at(static_cast<size_t>(skull));
    // Setting just the top bit leaves the count of spares in the low bits as it was.
    st.ranged_spare_bundles |= kSkullLoaded;
    st.ranged_ammo_kind = kShotSkull;
    // The sling record is brought in line with the live state. Its spare byte is copied whole,
    // skull bit included, unlike the bow record.
    inv.sling_valid = 1;
    inv.sling_pouch = std::min(st.ranged_quiver_count, kSlingPouchCap);
    inv.sling_spare = st.ranged_spare_bundles;
    inv.sling_ammo_kind = kShotSkull;
    inv.sling_plane = static_cast<uint8_t>(st.sling_plane % 3);
    emit(CombatEventKind::Harvest, st.entity_id, 0, at, kGatheredSkull, 1.0f, {});
    return true;
}

bool ArenaSim::try_sling_fallback_stone_scoop(int slot) {
    if (slot < 0 || slot >= kCombatantSlotCount) return false;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    // The sling must come from a custom loadout; a stock loadout's default weapon is not
    // considered here.
    if (cf::custom_loadout(st) == 0 || st.main_weapon != kWeaponBalearicBoneSling) return false;
    if ((cf::status_flags(st) & cf::kStatusGrounded) == 0 || st.parent_ship_id != 0) return false;
    if (st.ranged_quiver_count > kSlingPouchCap - 1) return false;
    // The open ocean takes its ground from the seeded sea floor, other arenas from the support
    // floor under the warrior.
    const float ground = arena == ArenaId::OpenOcean ? ocean_floor_height(st.pos.x, st.pos.z, kOceanFloorSeed)
                                                     : eval_support_floor_y(st.pos.x, st.pos.y, st.pos.z);
    // Ground more than 0.15 m below zero yields no stones. Written as a negated comparison, the
    // test also refuses a height that is not a number.
    if (!(ground >= kScoopLowestGround_m)) return false;
    // The pouch stops at 24, so 20 stones plus 6 give 24. The unary plus turns the cap into an
    // int, as std::min needs both arguments of one type.
    st.ranged_quiver_count = static_cast<uint8_t>(std::min(st.ranged_quiver_count + kScoopStones, +kSlingPouchCap));
    // A loaded skull keeps its shot kind; without one, a kind above plain stone falls back to
    // stone. Kinds 0 and 1 stay as they are.
    if (st.ranged_ammo_kind > kShotStone && (st.ranged_spare_bundles & kSkullLoaded) == 0) st.ranged_ammo_kind = kShotStone;
    martial::RangedFamilyInventory& inv = s.ranged_inventory;
    inv.sling_valid = 1;
    inv.sling_pouch = st.ranged_quiver_count;
    inv.sling_spare = st.ranged_spare_bundles;
    inv.sling_ammo_kind = static_cast<uint8_t>(st.ranged_ammo_kind & 3);
    inv.sling_plane = static_cast<uint8_t>(st.sling_plane % 3);
    emit(CombatEventKind::Harvest, st.entity_id, 0, st.pos, kGatheredStones, static_cast<float>(kScoopStones), {});
    return true;
}

// --------------------------------------------------------------------- tomb

bool ArenaSim::claim_sealed_tomb(uint64_t player_id) {
    // The tomb yields a single claim while sealed_tomb_claimed stays set; an empty sealed_tomb_a
    // means there is nothing to claim.
    if (sealed_tomb_a.empty() || player_id == 0 || sealed_tomb_claimed != 0) return false;
    const int slot = slot_of_player(player_id);
    if (slot < 0) return false;
    const CombatantSlot& s = slots[static_cast<size_t>(slot)];
    const uint8_t ph = sf::phase(s.state);
    // A dead or rising warrior is turned away before the claimed mark is set, so the tomb stays
    // open for a later try.
    if (s.tomb_eligible == 0 || ph == sf::kPhaseDead || ph == sf::kPhaseRising) return false;
    sealed_tomb_claimed = 1;
    tomb_claims.push_back(RelicTombClaimEvent{player_id, sealed_tomb_a, sealed_tomb_b, sealed_tomb_c});
    emit(CombatEventKind::Harvest, s.state.entity_id, 0, s.state.pos, 0, 1.0f, {});
    return true;
}

namespace {

constexpr float kSightMinLength_m = 1e-3f;
constexpr uint8_t kShapeSeeThroughBit = 1u;  // kind bit 0: a low part the eye passes over

// A static shape blocks the sight line unless its part is marked see-through.
float sight_ray_cb(phys::ShapeId shape, Vec3, Vec3, float, void* context) {
    // A shape without metadata counts as solid. Returning -1 passes over a see-through shape and
    // lets the ray continue.
    const auto* meta = static_cast<const ArenaSim::StaticShapeMeta*>(phys::shape_get_user_data(shape));
    if (meta != nullptr && (meta->kind & kShapeSeeThroughBit) != 0) return -1.0f;
    *static_cast<bool*>(context) = true;
    // Zero ends the cast: one blocker settles the question, so it need not be the nearest.
    return 0.0f;
}

}  // namespace

// True means the line is blocked. The physics world is asked first, and the static triangle
// colliders only if it found nothing.
bool ArenaSim::raycast_hits_world_obstacle(const Vec3& from, const Vec3& to) const {
    // 1.
    const Vec3 d = to - from;
    // A line shorter than 1 mm counts as clear, and so does one whose length is not a number,
    // which the negated comparison catches.
    if (!(length_sq(d) >= kSightMinLength_m * kSightMinLength_m) || !phys::world_is_valid(world)) return false;
    // 2.
    phys::QueryFilter filter = phys::default_query_filter();
    filter.category = kCategoryQuery;
    filter.mask = kMaskQuery;
    bool blocked = false;
    phys::world_cast_ray(world, from, d, filter, sight_ray_cb, &blocked);
    if (blocked) return true;
    // 3.
    if (layout_active == 1 && arena != ArenaId::WhaleBelly) return false;
    // An active layout gets this far only in the whale belly, where the default biome and a gate
    // value of 0 are used. On a biome island without a layout, the remainder keeps the biome
    // within 0 to 4.
    const IslandBiome biome = layout_active == 1 || arena != ArenaId::BiomeIsland
                                  ? IslandBiome{}
                                  : static_cast<IslandBiome>(static_cast<uint8_t>(active_island_biome()) % 5);
    const uint8_t gate = layout_active == 1 ? 0 : colosseum.hypogeum_door;
    float t = 1.0f;
    return raycast_static_tri_colliders(arena, from, to, t, nullptr, true, biome, gate);
}

}  // namespace tw
