#pragma once
// The body status doll beside the action bar: a stick figure of the
// warrior's twelve bones, each filled by its remaining health, outlined by
// the armour that covers it and darkened when severed; the jaw shakes while
// the jaw-rattle flag is set.
#include <array>
#include <cstdint>

#include "client/hud/hud_frame.h"
#include "client/platform/imgui_compat.h"

namespace tw::hud {

inline constexpr int kDollBones = 12;
// Bone health thresholds: below the first the bone reads red, below the second amber.
inline constexpr uint8_t kBoneHealthRed = 46, kBoneHealthAmber = 81;

struct BodyDollInputs {
    float width = 0.0f, height = 0.0f, bottom_inset = 0.0f;
    uint16_t severed_mask = 0;                 // bit b: bone b severed
    std::array<uint8_t, kDollBones> health{};  // 0-255 per bone
    std::array<uint8_t, kDollBones> armour{};  // armour material per bone, 0 none
    bool jaw_rattle = false;
    double clock_s = 0.0;
    HudBox keep_clear{};  // a panel the doll must not cover (the chat's box); empty for none
};

// The box the doll's strokes fill around its origin (the arms' and shins'
// widest reach, the skull's top, the shins' ends).
inline constexpr float kDollHalfWidth_px = 22.0f, kDollHeight_px = 78.0f;
// The least gap between the doll and the panel it keeps clear of.
inline constexpr float kDollClearGap_px = 4.0f;
HudBox body_doll_box(ImVec2 origin);

// The doll's origin beside the action bar (wide display), or on the centre
// line above the vitals (narrower than 540 px). Where that place would put
// the doll over `keep_clear` (on displays where the chat reaches the bar's
// left end), the wide doll stands at the bar's other end, its mirror image
// about the centre line, and the narrow one moves right until it is clear.
ImVec2 body_doll_origin(float width, float height, float bottom_inset, const HudBox& keep_clear = HudBox{});

ImU32 bone_fill_colour(bool severed, uint8_t health);
ImU32 bone_outline_colour(bool severed, uint8_t armour);
// The jaw's shake, pixels down: |sin(18 t)| x 1.8 while rattling, else 0.
float jaw_offset(bool rattle, double clock_s);

void draw_body_doll(ImDrawList* bg, const BodyDollInputs& in);

}  // namespace tw::hud
