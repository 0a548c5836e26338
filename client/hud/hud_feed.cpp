/*
 * Gathers what the HUD shows from the client session and copies it into plain input records for
 * the header, the vitals, the bag count, the carried materials and the death panel. World facts
 * come from the latest snapshot and are read only while one is held; otherwise the fields keep
 * their defaults or the counts stay zero. The ridden steed is the exception, as the local
 * prediction is preferred there. The functions change nothing in the session, and the lists they
 * fill belong to the caller.
 */
#include "client/hud/hud_feed.h"

#include <cmath>

#include "client/input/keymap.h"
#include "client/session/session.h"
#include "client/hud/world_finders.h"
#include "shared/character/equipment.h"
#include "shared/character/pose_state_fields.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/snapshot_set_pieces.h"

namespace tw {

// An id of 0 stands for no player and matches nothing, even a record that carries 0 itself. The
// result points into the snapshot, so it must not be kept once that snapshot is replaced.
const OutlawPingNet* outlaw_listing(const WorldSnapshotMsg& snap, uint64_t player_id) {
    if (player_id == 0) return nullptr;
    for (const OutlawPingNet& o : snap.outlaw_pings)
        if (o.player_id == player_id) return &o;
    return nullptr;
}

// Only non-finite values fall back to the default profile's figure; a zero or negative one passes
// through unchanged.
float hud_max_health(const AnatomyProfile& profile) {
    const float m = profile.anatomy_scalar_a;
    return std::isfinite(m) ? m : AnatomyProfile{}.anatomy_scalar_a;
}

hud::HeaderInputs header_inputs(const HudFeedApp& a, std::vector<hud::BossRecord>& bosses) {
    const ClientSession& s = a.session;
    hud::HeaderInputs in;
    in.welcomed = s.welcomed;
    in.has_snapshot = s.current.held;
    in.keymap = &a.keymap;
    const InteractView v = interact_view(a.session, a.pocket_mode);
    // With no own warrior the rise stage, team and position keep their defaults.
    if (v.self != nullptr) {
        const CombatantState& own = *v.self;
        in.hint_step = cf::first_rise_stage(own);
        in.naumachia_team = cf::colosseum_crew(own);
        const Vec3 p = interact_world_pos(v);
        in.world_x = p.x;
        in.world_z = p.z;
    }
    // Cleared before the snapshot test, so that without a snapshot the list is empty and not left
    // over from an earlier call.
    bosses.clear();
    if (in.has_snapshot) {
        const WorldSnapshotMsg& snap = s.current.snapshot;
        if (const OutlawPingNet* o = outlaw_listing(snap, s.player_id)) {
            in.outlaw = 1;
            in.bounty_gold = o->bounty_gold;
        }
        // Combatants of every kind are passed on; no choice of bosses is made here.
        for (const CombatantState& c : snap.combatants) {
            hud::BossRecord b;
            b.creature_kind = c.body_kind;
            b.movement_state = cf::phase_u8(c);
            b.health = cf::health(c);
            b.kneeling = c.boss_phase;
            b.heads_alive = cf::hydra_heads(c);
            bosses.push_back(b);
        }
        in.tracked_quest_id = snap.goal_id;
        in.tracked_step = snap.goal_step;
        in.tracked_status = snap.goal_status;
        const ColosseumSnapshotView colosseum = unpack_colosseum_view(snap.structure_values);
        in.match_phase = colosseum.match_state;
        in.red_score = colosseum.red_wins;
        in.blue_score = colosseum.blue_wins;
    }
    in.combatants = bosses;
    // Both conditions are needed: a quest sync must have arrived and at least one quest must be
    // pinned.
    in.tracker_in_use = s.panels.quest_sync_received && !s.panels.quests.pinned.empty();
    const LootBanner& r = s.panels.banner;
    in.result_seconds = r.seconds;
    in.result_title = r.title;
    in.result_r = r.colour.r;
    in.result_g = r.colour.g;
    in.result_b = r.colour.b;
    in.result_icon = r.icon;
    return in;
}

// The predicted mount wins over the snapshot's record, but only if its id matches the one the
// warrior rides. Null means on foot or that no record was found, so callers must test it even for
// a mounted warrior. The pointer leads into the session and lasts no longer than that record.
const SkeletalMountNet* ridden_steed_record(const ClientSession& s, const CombatantState& c) {
    if (c.mount_id == 0) return nullptr;
    if (s.pred.mounted && s.pred.mount.mount_id == c.mount_id) return &s.pred.mount;
    if (!s.current.held) return nullptr;
    for (const SkeletalMountNet& m : s.current.snapshot.mounts)
        if (m.mount_id == c.mount_id) return &m;
    return nullptr;
}

hud::VitalsInputs vitals_inputs(const HudFeedApp& a, const CombatantState& c, float W, float H) {
    hud::VitalsInputs v;
    v.width = W;
    v.height = H;
    v.bottom_inset = a.safe_area.bottom;
    v.riposte_armed = (cf::status_flags(c) & cf::kStatusClashCombo) != 0;
    v.beard_hooked = (cf::stance_flags(c) & cf::kStanceGuardHookedOpen) != 0;
    v.spear_braced = (cf::stance_flags(c) & cf::kStanceSpearBrace) != 0;
    v.half_sword = (cf::stance_flags(c) & cf::kStanceHalfSword) != 0;
    v.effective_weapon = effective_weapon(c);
    v.club_byte = c.bone_club;
    v.phase = cf::phase_u8(c);
    v.phase_time_s = cf::phase_time(c);
    v.phase_duration_s = c.phase_duration;
    v.parkour_roll = cf::roll_timer(c) != 0;
    v.momentum_slide = cf::slide_level(c) != 0;
    v.mounted = c.mount_id != 0;
    // A mounted warrior without a steed record keeps the default leap charge.
    if (const SkeletalMountNet* steed = ridden_steed_record(a.session, c)) v.steed_leap_charge = steed->jump_charge;
    // The jump key arms the leap only in the saddle; held on foot it leaves this false.
    v.steed_leap_armed = v.mounted && a.jump_held;
    v.jump_coil = cf::jump_coil(c);
    v.weapons_sheathed = pose_fields::weapons_sheathed(c);
    v.breath = cf::o2_u8(c);
    v.health = cf::health(c);
    // This comes from the session's anatomy while the health comes from c, so the two fit together
    // only when c is the session's own warrior.
    v.max_health = hud_max_health(a.session.anatomy);
    v.ward = c.ward_points;
    v.stamina = c.stamina;
    // The glyphs are looked up at each call, so a rebound key shows in the next prompt.
    v.interact_key = a.keymap.bracketed_glyph(input::GameActionId::Interact);
    v.sheathe_key = a.keymap.bracketed_glyph(input::GameActionId::ToggleSheathe);
    return v;
}

size_t hud_bag_count(const HudFeedApp& a) {
    if (!a.session.current.held) return 0;
    size_t n = 0;
    // Category 0 marks an empty slot: categories 2, 0, 5 count as 2 items.
    for (const InventoryItem& item : a.session.current.snapshot.intake) n += item.category != 0 ? 1 : 0;
    return n;
}

CarriedMaterials carried_materials(const HudFeedApp& a) {
    CarriedMaterials m;
    if (!a.session.current.held) return m;
    // Both amounts are packed into this one word and unpacked by their own helpers.
    const uint16_t word = a.session.current.snapshot.structure_word;
    m.cut_stone = carried_cut_stone_of(word);
    m.iron = carried_iron_of(word);
    return m;
}

hud::DeathPanelState death_panel_state(const HudFeedApp& a, const CombatantState& self) {
    hud::DeathPanelState d;
    d.phase = cf::phase_u8(self);
    d.state_time_s = self.phase_timer;
    d.state_duration_s = self.phase_duration;
    d.lineage = self.skull_variant;
    // The revive running on the warrior, as the region's record says.
    d.reassembly_u8 = cf::revive_progress_u8(self);
    d.companion_revive = cf::revive_kind(self);
    d.crew_id = self.crew_id;
    // The held test must come first, as the snapshot is not to be read without it. The lookup uses
    // the session's player id, not one from self, whereas the other fields come from self and need
    // no snapshot.
    d.outlaw = a.session.current.held && outlaw_listing(a.session.current.snapshot, a.session.player_id) != nullptr;
    return d;
}

// Phase and flags are copied unjudged; whether somebody counts as help is left to death_help_near.
// Without a snapshot the list ends up empty, which that function takes as no help.
void death_help_candidates(const HudFeedApp& a, std::vector<hud::HelpCandidate>& others) {
    others.clear();
    if (!a.session.current.held) return;
    const WorldSnapshotMsg& snap = a.session.current.snapshot;
    for (const CombatantState& c : snap.combatants) {
        // The own warrior is left out, or it could be counted as its own helper.
        if (c.entity_id == a.session.entity_id) continue;
        hud::HelpCandidate h;
        h.phase = cf::phase_u8(c);
        h.status_flags = c.flags;
        h.crew_id = c.crew_id;
        h.outlaw = outlaw_listing(snap, c.player_id) != nullptr;
        others.push_back(h);
    }
}

}  // namespace tw
