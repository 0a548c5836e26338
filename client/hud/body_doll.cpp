// The body status doll (see body_doll.h).
#include "client/hud/body_doll.h"

#include <algorithm>
#include <cmath>

#include "client/hud/action_bar.h"
#include "shared/base/float_math.h"

namespace tw::hud {
namespace {

// The first two values repeat the left edge rule of action_bar_geometry(), which puts the doll's
// centre 35 px left of the first slot. Change them together with that rule.
constexpr float kWideDollLeft_px = 217.0f, kWideDollMin_px = 73.0f, kWideDollShift_px = 35.0f, kWideDollUp_px = 78.0f;
constexpr float kNarrowDollLeft_px = 28.0f, kNarrowDollMin_px = 8.0f, kNarrowDollUp_px = 164.0f;
constexpr double kJawRate = 18.0, kTwoPi = 6.283185307179586;
constexpr float kJawAmplitude_px = 1.8f;

constexpr ImU32 kSeveredFill = IM_COL32(28, 16, 18, 160), kSeveredOutline = IM_COL32(201, 64, 56, 210);
constexpr ImU32 kRedFill = IM_COL32(201, 64, 56, 245), kAmberFill = IM_COL32(216, 158, 68, 240),
                kPaleFill = IM_COL32(220, 227, 236, 235);
// Outline by armour material 0-4; material 0 and anything past 4 read the bare outline.
constexpr ImU32 kArmourOutlines[] = {IM_COL32(42, 48, 58, 220), IM_COL32(84, 235, 160, 245),
                                     IM_COL32(126, 154, 182, 255), IM_COL32(224, 178, 86, 255),
                                     IM_COL32(182, 198, 224, 255)};

// These values index the health and armour arrays and the bits of the severed mask, so their order
// must match the data.
enum Bone : uint8_t { kPelvis = 0, kRibcage, kSkull, kJaw, kShieldUpper, kShieldLower, kSwordUpper, kSwordLower,
                      kLeftThigh, kLeftShin, kRightThigh, kRightShin };

struct Offset {
    float x, y;
};
// Offsets are measured from the doll's origin, the middle of its top edge, with y running down.
// Strokes that reach further out need a larger kDollHalfWidth_px or kDollHeight_px.
struct LineBone {
    Bone bone;
    Offset from, to;
    float outline_w, fill_w;
};
// Drawing order after the skull and jaw.
constexpr LineBone kLineBones[] = {
    {kRibcage, {0, 18.5f}, {0, 37}, 8.7f, 6.5f},        {kPelvis, {-7, 39.5f}, {7, 39.5f}, 6.7f, 4.5f},
    {kShieldUpper, {-9, 20}, {-16, 33}, 5.8f, 3.6f},    {kShieldLower, {-16, 34}, {-19, 47}, 5.4f, 3.2f},
    {kSwordUpper, {9, 20}, {16, 33}, 5.8f, 3.6f},       {kSwordLower, {16, 34}, {19, 47}, 5.4f, 3.2f},
    {kLeftThigh, {-5.5f, 42}, {-7.5f, 58}, 6.2f, 4.0f}, {kLeftShin, {-7.5f, 59.5f}, {-8.5f, 75}, 5.7f, 3.5f},
    {kRightThigh, {5.5f, 42}, {7.5f, 58}, 6.2f, 4.0f},  {kRightShin, {7.5f, 59.5f}, {8.5f, 75}, 5.7f, 3.5f},
};

ImVec2 at(ImVec2 o, Offset d) { return ImVec2(o.x + d.x, o.y + d.y); }

}  // namespace

HudBox body_doll_box(ImVec2 o) {
    return HudBox{o.x - kDollHalfWidth_px, o.y, o.x + kDollHalfWidth_px, o.y + kDollHeight_px};
}

// On a 1280 x 720 display without inset the origin is (388, 628). On a narrow one adding the 28 px
// back gives the centre line itself, once cx is at least 36.
ImVec2 body_doll_origin(float width, float height, float bottom_inset, const HudBox& keep_clear) {
    const ActionBarGeometry g = action_bar_geometry(width, height, bottom_inset);
    const bool wide = width >= kActionBarWideMin_px;
    ImVec2 o = wide ? ImVec2(std::max(g.cx - kWideDollLeft_px, kWideDollMin_px) - kWideDollShift_px,
                             g.base - kWideDollUp_px)
                    : ImVec2(std::max(g.cx - kNarrowDollLeft_px, kNarrowDollMin_px) + kNarrowDollLeft_px,
                             g.base - kNarrowDollUp_px);
    // A box without area counts as no panel, so the default argument leaves the doll in its usual
    // place.
    const bool any_clear = keep_clear.x1 > keep_clear.x0 && keep_clear.y1 > keep_clear.y0;
    if (!any_clear || !boxes_cross(body_doll_box(o), keep_clear)) return o;
    // Only x changes. The mirror of 388 about 640 is 892. On a narrow display, a panel ending at
    // 200 moves the origin to 226, so the doll's box starts at 204.
    if (wide) o.x = 2.0f * g.cx - o.x;
    else o.x = keep_clear.x1 + kDollClearGap_px + kDollHalfWidth_px;
    return o;
}

// Severed outranks health. Both limits are exclusive: 45 is red, 46 and 80 are amber, 81 is pale.
ImU32 bone_fill_colour(bool severed, uint8_t health) {
    if (severed) return kSeveredFill;
    if (health < kBoneHealthRed) return kRedFill;
    return health < kBoneHealthAmber ? kAmberFill : kPaleFill;
}

ImU32 bone_outline_colour(bool severed, uint8_t armour) {
    if (severed) return kSeveredOutline;
    // The size test comes before the lookup, so an unknown material can't read past the table.
    return armour < std::size(kArmourOutlines) ? kArmourOutlines[armour] : kArmourOutlines[0];
}

float jaw_offset(bool rattle, double clock_s) {
    // A clock that is not finite would turn into NaN coordinates for the jaw.
    if (!rattle || !std::isfinite(clock_s)) return 0.0f;
    // Reducing the angle to one turn while it is still a double keeps the shake smooth when the
    // clock is large; a float would lose the fraction.
    const float a = static_cast<float>(std::fmod(kJawRate * clock_s, kTwoPi));
    // The absolute value keeps the jaw from rising into the skull and gives two dips per sine
    // period, nearly six a second.
    return std::fabs(sin_f(a)) * kJawAmplitude_px;
}

void draw_body_doll(ImDrawList* bg, const BodyDollInputs& in) {
    if (bg == nullptr) return;
    const ImVec2 o = body_doll_origin(in.width, in.height, in.bottom_inset, in.keep_clear);
    auto severed = [&](int b) { return ((in.severed_mask >> b) & 1u) != 0; };
    auto fill = [&](int b) { return bone_fill_colour(severed(b), in.health[static_cast<size_t>(b)]); };
    auto outline = [&](int b) { return bone_outline_colour(severed(b), in.armour[static_cast<size_t>(b)]); };

    bg->AddCircleFilled(at(o, Offset{0, 8}), 6.5f, fill(kSkull), 14);
    bg->AddCircle(at(o, Offset{0, 8}), 6.5f, outline(kSkull), 14, 1.5f);
    // The same shift goes to the jaw's top and bottom, so it moves without changing its height.
    const float j = jaw_offset(in.jaw_rattle, in.clock_s);
    bg->AddRectFilled(at(o, Offset{-4, 13.5f + j}), at(o, Offset{4, 17 + j}), fill(kJaw), 1.5f);
    bg->AddRect(at(o, Offset{-4, 13.5f + j}), at(o, Offset{4, 17 + j}), outline(kJaw), 1.5f, 0, 1.1f);
    for (const LineBone& l : kLineBones) {
        // The wider outline stroke must come first. The fill then covers its middle and leaves a
        // border of 1.1 px on each side, as in (8.7 - 6.5) / 2 for the ribcage.
        bg->AddLine(at(o, l.from), at(o, l.to), outline(l.bone), l.outline_w);
        bg->AddLine(at(o, l.from), at(o, l.to), fill(l.bone), l.fill_w);
    }
}

}  // namespace tw::hud
