// The sea registrar's window (see sea_registrar_window.h).
#include "client/windows/sea_registrar_window.h"

#include "client/platform/imgui_compat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace tw::registrar {
namespace {

const ImVec4 kSrBackground{0.039f, 0.039f, 0.055f, 0.97f};
const ImVec4 kSrBorder{0.882f, 0.176f, 0.224f, 1.0f};
const ImVec4 kHeader{0.949f, 0.949f, 0.961f, 1.0f};
const ImVec4 kSrGold{0.95f, 0.82f, 0.42f, 1.0f};
const ImVec4 kSrGood{0.44f, 0.94f, 0.68f, 1.0f};
const ImVec4 kBad{1.0f, 0.478f, 0.51f, 1.0f};
const ImVec4 kParcelTitle{0.949f, 0.267f, 0.314f, 1.0f};
const ImVec4 kLandmark{0.95f, 0.76f, 0.36f, 1.0f};
constexpr float kMaxW = 1180.0f, kMaxH = 780.0f, kMinW = 760.0f, kMinH = 540.0f;
constexpr float kWalletFromRight_px = 310.0f;
constexpr float kSqrt3 = 1.7320508f;
constexpr float kHoverReach = 0.92f;
constexpr float kOutlineInset_px = 0.8f;

// Indexed by the SeaZone value, so the order must stay that of the enum: hub, great isle, lane,
// deedable, reserve.
constexpr HexRgba kZoneFill[] = {{0.10f, 0.30f, 0.22f, 0.96f}, {0.34f, 0.24f, 0.14f, 0.96f}, {0.06f, 0.08f, 0.12f, 0.92f},
                                 {0.13f, 0.15f, 0.20f, 0.96f}, {0.09f, 0.09f, 0.11f, 0.88f}};
constexpr HexRgba kOwnDeed{0.58f, 0.11f, 0.149f, 0.95f}, kGuildDeed{0.28f, 0.14f, 0.22f, 0.96f},
    kPersonalDeed{0.18f, 0.20f, 0.27f, 0.96f};

// Turns float channels into bytes. Adding 0.5 rounds to nearest, so 0.5 becomes 128, and the cap
// at 1 keeps a brightened colour from running past 255.
ImU32 pack(const HexRgba& c) {
    const auto ch = [](float v) { return static_cast<int>(std::min(v, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}

// Maps hexes to screen pixels for one frame. `s` is the distance from a hex's centre to its
// corner; at s = 20, (1, 0) lies about 34.6 px right of the centre, and (0, 1) about 17.3 px right
// and 30 px down.
struct Canvas {
    ImVec2 origin, size, centre;
    float s = 0.0f;
    ImVec2 at(HexCoord h) const {
        return {centre.x + s * kSqrt3 * (static_cast<float>(h.q) + static_cast<float>(h.r) / 2.0f),
                centre.y + s * 1.5f * static_cast<float>(h.r)};
    }
    // The margin of one `s` keeps hexes whose centre is just outside the canvas but whose edge
    // still reaches into it.
    bool shows(const ImVec2& p) const {
        return p.x >= origin.x - s && p.x <= origin.x + size.x + s && p.y >= origin.y - s && p.y <= origin.y + size.y + s;
    }
};

// Lists the hexes from the centre outwards: two rings give 1 + 6 + 12 = 19, and a negative count
// gives none. The position in this list is the index by which hovered_hex reports its result.
std::vector<HexCoord> drawn_hexes(int32_t rings) {
    std::vector<HexCoord> out;
    for (int k = 0; k <= rings; ++k) {
        const std::vector<HexCoord> ring = hex_ring({0, 0}, k);
        out.insert(out.end(), ring.begin(), ring.end());
    }
    return out;
}

// Steps 6 to 8: zoom, layout, hover and click.
int hovered_hex(SeaRegistrarModalState& st, const Canvas& c, const std::vector<HexCoord>& hexes, bool hovered) {
    if (!hovered) return -1;
    const ImVec2 m = ImGui::GetIO().MousePos;
    int best = -1;
    // The nearest centre within this reach wins. A hex's sides are about 0.87 s from its centre
    // and its corners a full s, so the circle covers the sides and overlaps the neighbours, while
    // a small spot around each corner hits nothing.
    float best_d = kHoverReach * c.s;
    for (size_t i = 0; i < hexes.size(); ++i) {
        const ImVec2 p = c.at(hexes[i]);
        // Hexes that are not drawn must not be hit either.
        if (!c.shows(p)) continue;
        const float d = std::sqrt((p.x - m.x) * (p.x - m.x) + (p.y - m.y) * (p.y - m.y));
        if (d < best_d) {
            best_d = d;
            best = static_cast<int>(i);
        }
    }
    // `false` turns off key repeat, so holding the button selects once. The selection is written
    // before the hexes and the inspector are drawn, so both show it in this frame.
    if (best >= 0 && ImGui::IsMouseClicked(ImGuiMouseButton_Left, false)) {
        st.selected_q = hexes[static_cast<size_t>(best)].q;
        st.selected_r = hexes[static_cast<size_t>(best)].r;
    }
    return best;
}

// One dot per hex by precedence: the hub, then a great isle, then a deed. The lighthouse and
// market dots belong to the deed case alone, so flags on a great isle's record draw nothing.
void draw_marker(ImDrawList* dl, const ImVec2& p, float s, HexCoord h, const SeaRegistrarOccupiedParcelNet* rec) {
    if (h.q == 0 && h.r == 0) {
        // The minimum radius keeps the dot visible when zoomed out: at s = 10 the scaled radius is
        // 2.6 px and 3 px is used.
        dl->AddCircleFilled(p, std::max(0.26f * s, 3.0f), IM_COL32(48, 232, 142, 255));
    } else if (sea_zone(h) == SeaZone::GreatIsle) {
        dl->AddCircleFilled(p, std::max(0.24f * s, 2.8f), IM_COL32(242, 182, 68, 255));
    } else if (rec != nullptr) {
        // The viewer's own parcel is tested first, so it gets the near-white dot even when a guild
        // owns it.
        const ImU32 c = (rec->parcel_flags & kParcelOwnedByViewer) != 0 ? IM_COL32(255, 242, 245, 255)
                        : rec->guild_owned                          ? IM_COL32(242, 68, 80, 255)
                                                                    : IM_COL32(180, 198, 224, 255);
        dl->AddCircleFilled(p, std::max(0.22f * s, 2.6f), c);
        // The lighthouse dot sits up and left and the market dot up and right, so a parcel with
        // both shows both.
        if ((rec->parcel_flags & kParcelLighthouse) != 0)
            dl->AddCircleFilled(ImVec2(p.x - 0.34f * s, p.y - 0.28f * s), 2.5f, IM_COL32(56, 238, 152, 255));
        if ((rec->parcel_flags & kParcelMarket) != 0)
            dl->AddCircleFilled(ImVec2(p.x + 0.34f * s, p.y - 0.28f * s), 2.5f, IM_COL32(246, 198, 68, 255));
    }
}

// Step 9: one hexagon with its outline and marker.
void draw_hex(ImDrawList* dl, const Canvas& c, HexCoord h, const SeaRegistrarUiState& server, bool selected,
              bool hovered) {
    const SeaRegistrarOccupiedParcelNet* rec = parcel_record(h, server.occupied);
    const ImVec2 p = c.at(h);
    ImVec2 pts[6];
    for (int k = 0; k < 6; ++k) {
        // Corners at -30, 30, 90 degrees and so on put one straight down and one straight up, the
        // pointed-top shape that Canvas::at spaces its columns and rows for.
        const float a = (-30.0f + 60.0f * static_cast<float>(k)) * (kPi / 180.0f);
        // Pulling the corners in by the inset leaves a thin gap between neighbouring hexes.
        pts[k] = ImVec2(p.x + (c.s - kOutlineInset_px) * std::cos(a), p.y + (c.s - kOutlineInset_px) * std::sin(a));
    }
    dl->AddConvexPolyFilled(pts, 6, pack(hex_fill(sea_zone(h), rec, selected, hovered)));
    // Selection outranks a deed in the outline; a claimed parcel still shows its owner through the
    // marker.
    const ImU32 outline = selected ? IM_COL32(242, 242, 245, 245)
                          : rec != nullptr ? IM_COL32(225, 45, 57, 255)
                                           : IM_COL32(42, 43, 54, 255);
    dl->AddPolyline(pts, 6, outline, ImDrawFlags_Closed, selected ? 2.2f : 1.0f);
    draw_marker(dl, p, c.s, h, rec);
}

// Runs zoom, layout, hit test and drawing in that order. Zoom comes first so that the hit test and
// the drawing share this frame's hex size.
void draw_canvas(SeaRegistrarModalState& st, const SeaRegistrarUiState& server, float height) {
    // The canvas takes 62% of the usable width, about 709 px in an 1180 px window, and at least
    // 400 px.
    const float width = std::max((ImGui::GetWindowWidth() - 36.0f) * 0.62f, 400.0f);
    // Without these flags the child window would use the wheel for scrolling, which here zooms.
    ImGui::BeginChild("##sea_registrar_hex_canvas", ImVec2(width, height), true,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    // Asked inside the child, this is about the canvas alone, so the wheel over the inspector does
    // not zoom and a click there selects no hex.
    const bool over = ImGui::IsWindowHovered();
    if (over) st.hex_px = zoom_after_wheel(st.hex_px, ImGui::GetIO().MouseWheel);
    Canvas c;
    c.origin = ImGui::GetWindowPos();
    c.size = ImGui::GetWindowSize();
    c.centre = ImVec2(c.origin.x + c.size.x * 0.5f, c.origin.y + c.size.y * 0.52f);
    c.s = st.hex_px;
    const std::vector<HexCoord> hexes = drawn_hexes(st.ring_radius);
    const int hover = hovered_hex(st, c, hexes, over);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (size_t i = 0; i < hexes.size(); ++i) {
        if (!c.shows(c.at(hexes[i]))) continue;
        const bool selected = hexes[i].q == st.selected_q && hexes[i].r == st.selected_r;
        // `hover` is an index into this same vector, so skip hidden hexes rather than filter them
        // out beforehand.
        draw_hex(dl, c, hexes[i], server, selected, static_cast<int>(i) == hover);
    }
    const ImVec2 o = c.origin;
    // The legend is added after the hexes, so it covers those beneath it.
    dl->AddRectFilled(ImVec2(o.x + 8, o.y + 8), ImVec2(o.x + 286, o.y + 52), IM_COL32(10, 10, 14, 218), 4.0f);
    dl->AddText(ImVec2(o.x + 14, o.y + 12), IM_COL32(242, 242, 245, 245), "Click Hex to Inspect  |  Scroll to Zoom");
    dl->AddText(ImVec2(o.x + 14, o.y + 30), IM_COL32(156, 160, 171, 245), "Green: Hub  Amber: Great Isle  Crimson: Deeded");
    ImGui::EndChild();
}

// Steps 12 to 14: the parcel's deed, or why it cannot have one, or its sale.
void draw_parcel(SeaRegistrarModalState& st, const SeaRegistrarUiState& server, HexCoord sel, uint32_t wallet,
                 const std::function<void(const SeaRegistrarActionMsg&)>& send,
                 const std::function<void(int, int)>& plot_course) {
    const SeaRegistrarOccupiedParcelNet* rec = parcel_record(sel, server.occupied);
    if (rec != nullptr) {
        // The names are fixed-size fields that may be full without a terminator. strnlen stops at
        // the field's end, and the string copy gives the "%s" below a terminated text.
        const std::string land(rec->landmassName, strnlen(rec->landmassName, kLandmassNameCap));
        const std::string holder(rec->owner_label, strnlen(rec->owner_label, kOwnerLabelCap));
        ImGui::TextColored(kBad, "CLAIMED: %s", land.empty() ? "Homestead" : land.c_str());
        ImGui::Text("Holder: %s (%s  |  Stage %u)", holder.empty() ? "Settler" : holder.c_str(),
                    rec->guild_owned ? "Guild Cluster" : "Personal Isle", static_cast<unsigned>(rec->stage));
        if ((rec->parcel_flags & kParcelLighthouse) != 0) ImGui::BulletText("Soul-Fire Lighthouse Active");
        if ((rec->parcel_flags & kParcelMarket) != 0) ImGui::BulletText("Stage-3 Regional Auction House Active");
        // `plot_course` may be an empty function; testing it first leaves the button out, so an
        // empty one is not called.
        if (plot_course && ImGui::Button("Plot Course on Sea Chart", ImVec2(-1, 32))) plot_course(sel.q, sel.r);
        return;
    }
    const SeaZone zone = sea_zone(sel);
    // Nothing below runs for a parcel without a price, since deed_price_gold gives 0 outside this
    // zone.
    if (zone != SeaZone::DeedableArchipelago) {
        ImGui::TextDisabled("Reserved maritime water/land — select an open");
        ImGui::TextDisabled("Ring 2..10 Deedable Archipelago hex to claim.");
        return;
    }
    const uint32_t price = deed_price_gold(sel);
    ImGui::TextColored(kSrGold, "Deed Price: %u Gold (Ring %d)", price, hex_distance(sel, {}));
    ImGui::Text("Adjacent Settled Hexes: %d / 6", adjacent_settled(sel, server.occupied));
    ImGui::InputText("Isle Name", st.isle_name, sizeof st.isle_name);
    ImGui::Checkbox("Charter for Guild (Officer/Leader)", &st.guild_charter);
    const bool enabled = purchase_enabled(price, wallet, server.holds_isle, st.guild_charter);
    char label[96];
    std::snprintf(label, sizeof label, "Purchase Island Deed (%u Gold)", price);
    // A disabled ImGui button reports no click, so this also keeps the claim from being sent while
    // purchase_enabled says no.
    ImGui::BeginDisabled(!enabled);
    ImGui::PushStyleColor(ImGuiCol_Button, kSrBorder);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, kParcelTitle);
    if (ImGui::Button(label, ImVec2(-1, 38))) {
        SeaRegistrarActionMsg m;
        m.action = static_cast<uint8_t>(SeaRegistrarAction::ClaimDeed);
        // The cast to 16 bits loses nothing: a deedable parcel lies within ring 10, so both
        // coordinates are between -10 and 10.
        m.q = static_cast<int16_t>(sel.q);
        m.r = static_cast<int16_t>(sel.r);
        m.guild_deed = st.guild_charter;
        // The message gets the text up to its terminator, or the whole buffer if there is none.
        // sizeof gives the capacity only while isle_name is an array, not a pointer.
        m.island_name.assign(st.isle_name, strnlen(st.isle_name, sizeof st.isle_name));
        send(m);
    }
    ImGui::PopStyleColor(2);
    ImGui::EndDisabled();
    // The unsigned subtraction is made only when the price is larger, so it cannot wrap: 5300 -
    // 5000 asks for 300 more. A lack of gold is reported ahead of an isle already held.
    if (price > wallet) ImGui::Text("Requires %u more Gold in wallet.", price - wallet);
    else if (server.holds_isle && !st.guild_charter) ImGui::Text("You already hold Isle (%+d, %+d).", server.held_q, server.held_r);
}

// Step 15: the archived deeds, each unpackable onto a free deedable parcel.
void draw_archive(const SeaRegistrarUiState& server, HexCoord sel,
                  const std::function<void(const SeaRegistrarActionMsg&)>& send) {
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::TextColored(kHeader, "ARCHIVED DORMANT DEEDS (%zu)", server.archived_deeds.size());
    if (server.archived_deeds.empty()) {
        ImGui::TextUnformatted("No packed dormant deeds on your account.");
        return;
    }
    // Each archived deed would go onto the one selected parcel, so this is worked out once for the
    // whole list.
    const bool free_parcel = sea_zone(sel) == SeaZone::DeedableArchipelago && parcel_record(sel, server.occupied) == nullptr;
    for (size_t i = 0; i < server.archived_deeds.size(); ++i) {
        const SeaRegistrarArchivedDeedNet& d = server.archived_deeds[i];
        // The unpack labels are the same in each row, as they name the target parcel; the row
        // index makes the buttons distinct.
        ImGui::PushID(static_cast<int>(i));
        ImGui::Text("%s (Stage %u, Former %+d,%+d)", d.name.empty() ? "Archived Homestead" : d.name.c_str(),
                    static_cast<unsigned>(d.stage), d.previousQ, d.previousR);
        char label[64];
        std::snprintf(label, sizeof label, "Unpack onto (%+d, %+d) [0 Gold]", sel.q, sel.r);
        ImGui::BeginDisabled(!free_parcel);
        if (ImGui::Button(label, ImVec2(-1, 30))) {
            SeaRegistrarActionMsg m;
            m.action = static_cast<uint8_t>(SeaRegistrarAction::UnpackDeed);
            m.q = static_cast<int16_t>(sel.q);
            m.r = static_cast<int16_t>(sel.r);
            // Guild ownership comes from the archived deed itself, not from the charter checkbox,
            // which concerns purchases.
            m.guild_deed = d.guild_owned;
            m.archived_deed_id = d.id;
            send(m);
        }
        ImGui::EndDisabled();
        ImGui::PopID();
    }
}

// Describes the selected parcel in full, then offers the archive. It reads the selection from
// `st`, so it has to run after draw_canvas to show a click in the same frame.
void draw_inspector(SeaRegistrarModalState& st, const SeaRegistrarUiState& server, float height, uint32_t wallet,
                    const std::function<void(const SeaRegistrarActionMsg&)>& send,
                    const std::function<void(int, int)>& plot_course) {
    ImGui::BeginChild("##sea_registrar_inspector", ImVec2(0, height), true);
    const HexCoord sel{st.selected_q, st.selected_r};
    const int32_t d = hex_distance(sel, {});
    float x = 0, z = 0;
    hex_ocean_pos(sel, x, z);
    ImGui::TextColored(kParcelTitle, "PARCEL (%+d, %+d)  -  RING %d", sel.q, sel.r, d);
    // The kilometres are a straight line, not the ring number: (3, 3) is in ring 6 but lies at
    // about (4500, 2598) m, 5.2 km out.
    ImGui::TextDisabled("Ocean Pos: (%.0fm, %.0fm)  |  %.1f km from Harbor", x, z, std::sqrt(x * x + z * z) / 1000.0f);
    ImGui::Text("Zone: %s", sea_zone_name(sea_zone(sel)));
    if (const char* landmark = sea_landmark_name(sel)) ImGui::TextColored(kLandmark, "Landmark: %s", landmark);
    ImGui::Separator();
    draw_parcel(st, server, sel, wallet, send, plot_course);
    draw_archive(server, sel, send);
    ImGui::EndChild();
}

}  // namespace

// Picks the zone's colour, replaced by a deed colour in the deedable zone alone, so a record on a
// lane or great isle leaves the fill as it is. Selection outranks hovering, and both brighten the
// colour and set their own opacity.
HexRgba hex_fill(SeaZone zone, const SeaRegistrarOccupiedParcelNet* record, bool selected, bool hovered) {
    HexRgba c = kZoneFill[static_cast<uint8_t>(zone) % std::size(kZoneFill)];
    if (zone == SeaZone::DeedableArchipelago && record != nullptr)
        c = (record->parcel_flags & kParcelOwnedByViewer) != 0 ? kOwnDeed : record->guild_owned ? kGuildDeed : kPersonalDeed;
    if (selected) return {c.r + 0.16f, c.g + 0.06f, c.b + 0.08f, 1.0f};
    if (hovered) return {c.r + 0.08f, c.g + 0.08f, c.b + 0.10f, 0.98f};
    return c;
}

float zoom_after_wheel(float hex_px, float wheel) {
    // The negated comparison also catches a NaN wheel value, which would otherwise pass into the
    // zoom. With no real wheel movement the size is returned as it came, without clamping.
    if (!(std::fabs(wheel) > 0.01f)) return hex_px;
    return std::clamp(hex_px + wheel * kZoomPerWheel, kMinHexPx, kMaxHexPx);
}

// Searches linearly and returns the first match. The pointer leads into `parcels`, so it holds
// only until that vector is changed or destroyed.
const SeaRegistrarOccupiedParcelNet* parcel_record(HexCoord h, const std::vector<SeaRegistrarOccupiedParcelNet>& parcels) {
    for (const SeaRegistrarOccupiedParcelNet& p : parcels)
        if (p.q == h.q && p.r == h.r) return &p;
    return nullptr;
}

int adjacent_settled(HexCoord h, const std::vector<SeaRegistrarOccupiedParcelNet>& parcels) {
    int n = 0;
    // Each comparison adds 0 or 1, so the result is 0 to 6; any recorded neighbour counts, whoever
    // holds it.
    for (const HexCoord& d : kAxialHexDirections) n += parcel_record({h.q + d.q, h.r + d.r}, parcels) != nullptr;
    return n;
}

// The exact price is enough. Holding an isle rules out a second personal deed but not a guild
// charter.
bool purchase_enabled(uint32_t price, uint32_t wallet, bool holds_isle, bool guild_charter) {
    return price <= wallet && (!holds_isle || guild_charter);
}

// Draws the canvas and inspector side by side while `st.open` is set. `send` must hold a function,
// as it is called without a test.
void render_sea_registrar_modal(SeaRegistrarModalState& st, const SeaRegistrarUiState& server, float display_w,
                                float display_h, unsigned wallet,
                                const std::function<void(const SeaRegistrarActionMsg&)>& send,
                                const std::function<void(int q, int r)>& plot_course) {
    if (!st.open) return;
    // A caller's wallet of 0 is taken as unknown and replaced by the server's figure, which both
    // the header and the purchase check then use.
    const uint32_t gold = wallet != 0 ? wallet : server.wallet_gold;
    // The minimum is applied last and wins: a 1920 px display gives 1180, but an 800 px one gives
    // 760, more than 88% of its width.
    const float w = std::max(std::min(display_w * 0.88f, kMaxW), kMinW);
    const float h = std::max(std::min(display_h * 0.84f, kMaxH), kMinH);
    ImGui::SetNextWindowSize(ImVec2(w, h), ImGuiCond_Always);
    ImGui::SetNextWindowPos(ImVec2(display_w * 0.5f, display_h * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // ImGui reads these colours in Begin, so they are pushed before it; the pop after End lies
    // outside the `if` to stay balanced when the window is collapsed or clipped.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, kSrBackground);
    ImGui::PushStyleColor(ImGuiCol_Border, kSrBorder);
    if (ImGui::Begin(kRegistrarTitle, &st.open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::TextColored(kHeader, "HOME FJORD CADASTRE  |  1 Hex = 1,000m  |  24 km x 24 km OpenOcean");
        ImGui::SameLine(ImGui::GetWindowWidth() - kWalletFromRight_px);
        ImGui::TextColored(kSrGold, "Wallet: %u Gold", gold);
        ImGui::SameLine();
        // A message left at its defaults serves as the refresh request, so changing those defaults
        // changes what this button sends.
        if (ImGui::SmallButton("Refresh")) send(SeaRegistrarActionMsg{});
        if (!server.status_text.empty())
            ImGui::TextColored(server.status_is_error ? kBad : kSrGood, "%s", server.status_text.c_str());
        ImGui::Separator();
        const float height = ImGui::GetWindowHeight() - 96.0f;
        draw_canvas(st, server, height);
        ImGui::SameLine();
        draw_inspector(st, server, height, gold, send, plot_course);
    }
    ImGui::End();
    ImGui::PopStyleColor(2);
}

}  // namespace tw::registrar
