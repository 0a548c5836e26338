// The own warrior's rows (see hud_warrior_rows.h).
#include "client/hud/hud_warrior_rows.h"

#include "client/hud/body_doll.h"
#include "client/hud/hud_centre.h"
#include "client/hud/hud_frame.h"
#include "client/hud/hud_play_prompts.h"
#include "client/hud/top_banners.h"
#include "client/hud/frame_notices.h"
#include "client/hud/touch_hud.h"
#include "client/hud/vitals.h"
#include "client/input/touch_controls.h"
#include "client/session/session.h"
#include "client/world/world_requests.h"
#include "shared/character/equipment.h"
#include "shared/character/pose_state_fields.h"
#include "shared/items/action_slots.h"
#include "shared/protocol/combatant_fields.h"

#include <vector>

namespace tw::hud {
namespace {

// Gathers the doll's figures from the combatant passed in, which draw_warrior_readouts takes from
// the prediction, so wounds and armour are those of the predicted warrior.
BodyDollInputs doll_inputs(const WarriorRowsRefs& r, const CombatantState& c, float W, float H) {
    BodyDollInputs d;
    d.width = W;
    d.height = H;
    d.bottom_inset = r.feed.safe_area.bottom;
    d.severed_mask = cf::severed_mask(c);
    // One index serves both arrays: entry b of the health and entry b of the armour belong to the
    // same bone, so the doll can pair them.
    for (int b = 0; b < kDollBones; ++b) {
        d.health[static_cast<size_t>(b)] = cf::bone_integrity(c)[b];
        d.armour[static_cast<size_t>(b)] = effective_bone_armor(c, static_cast<uint8_t>(b));
    }
    d.jaw_rattle = pose_fields::jaw_rattle(c) != 0;
    d.clock_s = r.feed.client_clock;
    d.keep_clear = r.chat_box;
    return d;
}

}  // namespace

ActionBarInputs action_bar_inputs(const WarriorRowsRefs& r, const CombatantState& c, float W, float H) {
    const input::Keymap& keymap = r.feed.keymap;
    ActionBarInputs in;
    in.icon_atlas = r.icon_atlas;
    in.width = W;
    in.height = H;
    in.bottom_inset = r.feed.safe_area.bottom;
    // The reference to the snapshot is bound whether or not one is held, so the reads of it below
    // are guarded by this flag. Without a snapshot the hotbar pointer is null, no slot has a class
    // action and the custom classes count as absent.
    const bool snap = r.feed.session.current.held;
    const WorldSnapshotMsg& m = r.feed.session.current.snapshot;
    in.items = effective_hotbar(snap ? &m.hotbar : nullptr, effective_weapon(c), cf::secondary_weapon(c));
    for (size_t k = 0; k < kHotbarSlotCount; ++k)
        in.class_action[k] = snap && m.active_class_actions[k].kind != kActionEmpty;
    in.has_custom_classes = snap && !m.custom_classes.empty();
    // The remainder keeps the class index inside the list: with 3 classes, an active class of 5
    // picks entry 2. The list must not be empty here, or the remainder would divide by zero.
    if (in.has_custom_classes) {
        // The slot's picture follows the selected class (its weapons, its crest).
        const CustomClassConfig& current = m.custom_classes[m.active_class % m.custom_classes.size()];
        // A slot without a class action keeps the tile ActionBarInputs starts with.
        for (size_t k = 0; k < kHotbarSlotCount; ++k)
            if (in.class_action[k])
                in.class_action_tile[k] = icon_tile_for_action_slot(m.active_class_actions[k], current, m.custom_classes);
    }
    in.selected_slot = c.hotbar_slot;
    in.weapons_sheathed = pose_fields::weapons_sheathed(c);
    in.skull_fire = skull_fire_burning(c);
    in.slot_keys = hotbar_key_labels(keymap);
    in.hearth_key = keymap.short_glyph(input::GameActionId::SackHearth);
    in.bag_key = keymap.short_glyph(input::GameActionId::OpenInventory);
    in.support_key = keymap.short_glyph(input::GameActionId::OpenSupport);
    in.hearth_cooldown_tenths = cf::hearth_cooldown(c);
    in.bag_count = hud_bag_count(r.feed) + r.qa_spoils_count;
    in.dragging = r.hud_dragging;
    in.drop_target = r.drop_targets;
    in.support_unread = r.support_unread;
    in.support_open = r.support_open;
    in.mouse_locked = r.feed.mouse_locked;
    in.mouse = ImGui::GetIO().MousePos;
    in.left_clicked = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    in.font_size = ImGui::GetFontSize();
    in.support_icon = r.support_icon;
    return in;
}

namespace {

// The weapon tip, then the carried materials outside the command view.
void draw_play_banners(const WarriorRowsRefs& r, const HudFrame& f) {
    const CombatantState& own = r.feed.session.pred.state;
    draw_weapon_tip(f, {r.touch_preview, r.weapon_hint.timer_s, r.weapon_hint.text, weapon_tip_held_back(own)});
    if (r.rts_view) return;
    const CarriedMaterials m = carried_materials(r.feed);
    draw_carried_materials(f, m.timber, m.cut_stone, m.iron, r.feed.keymap);
}

// The body doll, the vitals column and the action bar, which publishes its
// slots and a clicked slot for the input code.
void draw_warrior_readouts(const WarriorRowsRefs& r, float W, float H, float dt) {
    const CombatantState& c = r.feed.session.pred.state;
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    draw_body_doll(bg, doll_inputs(r, c, W, H));
    // Built once and used twice, so the vitals column and the sheathe hint go by the same sheathed
    // flag.
    const VitalsInputs v = vitals_inputs(r.feed, c, W, H);
    // The hint's countdown takes the frame's step here, so this must run once a frame; a second
    // call would use up its time twice as fast.
    draw_vitals(bg, v, step_sheathe_hint(r.sheathe_hint_s, dt, v.weapons_sheathed));
    ActionBarOutputs out;
    draw_action_bar(bg, ImGui::GetForegroundDrawList(), action_bar_inputs(r, c, W, H), out);
    // The drawn flag and the rectangles are overwritten on each call, so the input code does not
    // test clicks against an older layout.
    r.action_bar_drawn = out.drawn;
    r.hotbar_slot_rects = out.slot_rects;
    r.hotbar_slot1_rect = out.slot1_rect;
    r.hotbar_slot3_rect = out.slot3_rect;
    // Written only when a slot was clicked. A frame without a click leaves an earlier request
    // standing for the input code to take.
    if (out.select_pending) r.hotbar_select_request = {out.select_slot, true};
    // The callback is tested first because calling an empty std::function throws.
    if (out.toggle_support && r.toggle_support) r.toggle_support();
}

}  // namespace

void draw_header_row(const WarriorRowsRefs& r, const HudFrame& f) {
    // Keeping the vector static saves its allocation between frames, but it is one buffer for
    // every call, so two calls must not overlap.
    static std::vector<BossRecord> bosses;  // reused from frame to frame
    HeaderInputs in = header_inputs(r.feed, bosses);
    in.icon_atlas = r.icon_atlas;  // the result banner's item picture
    draw_top_banners(f, in);
}

// Has to run before draw_touch_controls in the same frame, since the prompts drawn first here
// publish the visibility flags which that row reads through the feed.
void draw_prompts_and_readouts(const WarriorRowsRefs& r, const HudFrame& f, float dt) {
    draw_play_prompts(r.feed, f.width, f.height, r.icon_atlas);
    draw_play_banners(r, f);
    draw_death_and_glow(r.feed, f.width, f.height);
    draw_warrior_readouts(r, f.width, f.height, dt);
}

void draw_touch_controls(const WarriorRowsRefs& r, float W, float H) {
    const ClientSession& s = r.feed.session;
    TouchHudInputs t;
    t.layout = compute_mobile_hud_layout(W, H, r.feed.safe_area);
    // Borrowed, like the key map below: the inputs hold pointers into r and are used only for the
    // draw call at the end.
    t.touch = &r.touch;
    t.third_person = r.feed.third_person;
    // The phase and the riposte flag below are read from the prediction even when it is not valid;
    // this flag tells the touch HUD whether there is a warrior behind them.
    t.has_local_combatant = s.welcomed && s.pred.valid;
    t.phase = cf::phase_u8(s.pred.state);
    t.riposte_armed = (cf::status_flags(s.pred.state) & cf::kStatusClashCombo) != 0;
    // The prompt pass of this frame's row 11 has just published both.
    t.interact_prompt_visible = r.feed.interact_prompt_visible;
    t.pickup_prompt_visible = r.feed.pickup_prompt_visible;
    t.keymap = &r.feed.keymap;
    draw_touch_hud(ImGui::GetBackgroundDrawList(), t);
}

}  // namespace tw::hud
