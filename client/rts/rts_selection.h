#pragma once
// RTS selection: the units that can be selected this frame, click and
// double-click selection, the marquee, and nine control groups with
// double-tap recall. Selection is local; only orders travel.
#include <array>
#include <cstdint>
#include <vector>

#include "client/render/render_math.h"
#include "client/rts/rts_camera.h"
#include "shared/protocol/world_snapshot.h"

namespace tw::rts {

inline constexpr float kUnitHeight_m = 1.68f;
inline constexpr float kUnitPickRadiusPx = 28.0f;
inline constexpr float kUnitPickHeightShare = 0.55f;  // a click picks the point this share of the height up
inline constexpr float kUnitMinPickPx = 8.0f;
inline constexpr float kSameRoleRadius_m = 28.0f;
inline constexpr double kDoubleClickS = 0.35;
inline constexpr double kDoubleTapS = 0.35;
inline constexpr size_t kControlGroups = 9;
inline constexpr float kOffscreenNdc = 1.35f;
inline constexpr float kMinClipW = 0.08f;
inline constexpr float kUnitLowestY = -100.0f;

struct SelectableUnitView {
    uint16_t id = 0;
    uint8_t role = 0;
    Vec3 position{};
    float height = kUnitHeight_m;
    float pick_radius = kUnitPickRadiusPx;
};

// The snapshot's RTS workers at their combatants' positions (the dead skipped).
std::vector<SelectableUnitView> collect_selectable_units(const WorldSnapshotMsg* snapshot);

// A world point's window position; false when it is off screen.
bool project_to_window(const Mat4& view_projection, const Vec3& p, float view_w, float view_h, float& x, float& y);

struct RecallResult {
    bool recalled = false;
    bool double_tap = false;
    Vec3 centroid{};
};

struct RtsSelectionSet {
    std::vector<uint16_t> selection;
    uint16_t selected_building = 0;
    std::array<std::vector<uint16_t>, kControlGroups> groups{};
    int32_t last_group = -1;
    double last_group_time = -10.0;
    uint16_t last_clicked = 0;
    double last_click_time = -10.0;

    uint16_t select_click_at_screen(float x, float y, const Mat4& vp, float view_w, float view_h,
                                    const std::vector<SelectableUnitView>& units, bool additive, double now,
                                    float same_role_radius, double double_click_window);
    size_t select_same_role_nearby(uint8_t role, const Vec3& centre, float radius, const Mat4& vp, float view_w,
                                   float view_h, const std::vector<SelectableUnitView>& units, bool additive);
    size_t select_in_marquee(const MarqueeBox& box, const Mat4& vp, float view_w, float view_h,
                             const std::vector<SelectableUnitView>& units, bool additive);
    void assign_control_group(size_t group);
    RecallResult recall_control_group(size_t group, double now, const std::vector<SelectableUnitView>& units,
                                      double double_tap_window);
    bool is_selected(uint16_t id) const;
};

}  // namespace tw::rts
