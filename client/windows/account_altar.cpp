/*
 * Draws the account panel with ImGui and applies each press at once, through the pointers in
 * AltarFields, to buffers the caller owns. Nothing is kept here between frames. The bind button,
 * the keypad and the headset ritual are three routes to the same pair of fields, account_bound and
 * auth_ticket, so the helpers below the drawing code also decide which ticket wins. The draw
 * functions gather what the caller has to do in one AltarOutcome, returned when the frame's panel
 * is done. The name, ticket, binding and ritual pointers must be set before drawing; the pad is
 * touched only when touch_preview is on.
 */
#include "client/windows/account_altar.h"

#include "client/platform/imgui_compat.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>

namespace tw::altar {

namespace {

// The panel's frame (pixels and shares of the display).
constexpr float kSideMargin_px = 40.0f, kMinWidth_px = 280.0f, kMaxWidth_px = 400.0f, kRightInset_px = 28.0f;
constexpr float kMaxCentreShare = 0.74f, kCentreHeightShare = 0.52f, kPivotCentre = 0.5f;
constexpr float kBackgroundAlpha = 0.96f;
constexpr float kTallButton_px = 44.0f, kShortButton_px = 36.0f;
constexpr float kPadGap_px = 6.0f, kPadMinKey_px = 54.0f;
constexpr int kPadColumns = 3, kPadKeyCount = 12, kPadClear = 9, kPadDelete = 11;
const ImVec4 kTitleColour{0.86f, 0.89f, 0.93f, 1.0f};

// splitmix64's finaliser: a code that moves with every tick.
constexpr uint64_t kMixMulA = 0xBF58476D1CE4E5B9ull, kMixMulB = 0x94D049BB133111EBull;
constexpr uint64_t kTickSpread = 0x9E3779B97F4A7C15ull;

// Each step, a shift folded in by XOR or a multiplication by an odd constant, can be undone, so
// two different inputs never give the same 64-bit result. Zero maps to zero.
uint64_t mix64(uint64_t h) {
    h = (h ^ (h >> 30)) * kMixMulA;
    h = (h ^ (h >> 27)) * kMixMulB;
    return h ^ (h >> 31);
}

// Text longer than the buffer is cut to bytes - 1 characters, which leaves room for the
// terminator. A null or zero-sized buffer is left alone.
void set_text(char* buf, size_t bytes, const std::string& text) {
    if (buf == nullptr || bytes == 0) return;
    const size_t n = std::min(text.size(), bytes - 1);
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

float full_width() { return ImGui::GetContentRegionAvail().x; }

void draw_name(const AltarFields& f, AltarOutcome& out) {
    ImGui::TextUnformatted("Warrior Name");
    ImGui::SetNextItemWidth(-FLT_MIN);
    // InputText reports every frame in which the text changed, so a save is asked for while
    // typing. The hello waits until the field is left after an edit, which spares one announcement
    // per keystroke.
    if (ImGui::InputText("##necro_warrior_name", f.player_name, f.name_bytes)) out.save = true;
    if (ImGui::IsItemDeactivatedAfterEdit()) out.hello = true;
}

void draw_keypad(const AltarFields& f, AltarOutcome& out) {
    ImGui::Spacing();
    ImGui::SeparatorText("6-Digit Mobile Soul Keypad");
    ImGui::Text("Code: %s", f.pad->formatted_slots().c_str());
    // Three keys share the width less two gaps: 300 px gives (300 - 12) / 3 = 96 px each. Below
    // 174 px the 54 px minimum takes over.
    const float key_w = std::max((full_width() - 2.0f * kPadGap_px) / kPadColumns, kPadMinKey_px);
    for (int i = 0; i < kPadKeyCount; ++i) {
        if (i % kPadColumns != 0) ImGui::SameLine(0.0f, kPadGap_px);
        ImGui::PushID(kPadKeyWidgetBase + i);
        if (ImGui::Button(kPadKeyLabels[i], ImVec2(key_w, kTallButton_px))) {
            out.key_tapped = true;
            // Positions 9 and 11 are the two commands. The rest, the "0" at position 10 included,
            // pass on the first character of their label.
            if (i == kPadClear) f.pad->clear();
            else if (i == kPadDelete) f.pad->backspace();
            else f.pad->append_digit(kPadKeyLabels[i][0]);
        }
        ImGui::PopID();
    }
    // The pairing is tried only on a press, and a refused code raises neither flag.
    if (ImGui::Button("Pair 6-Digit Code", ImVec2(full_width(), kTallButton_px)) && pair_mobile_code(f))
        out.save = out.hello = true;
}

void draw_ritual(const AltarFields& f, AltarOutcome& out) {
    VrAltarPairingState& r = *f.ritual;
    ImGui::SeparatorText("VR 6-Digit Ritual Pairing (#62)");
    ImGui::Text("Headset Ritual Code: %s %s", r.ritual_code, r.ritual_paired ? "[PAIRED]" : "");
    if (ImGui::Button("Generate 6-Digit Ritual Code", ImVec2(full_width(), kShortButton_px)))
        write_ritual_code(r, ritual_code_for(f.player_id, f.has_snapshot, f.snapshot_tick));
    // The second button exists only while a full code waits unpaired, since it is drawn inside
    // this condition.
    if (r.ritual_code_len == kRitualDigits && !r.ritual_paired &&
        ImGui::Button("Confirm Blood-Ritual Pairing", ImVec2(full_width(), kShortButton_px))) {
        confirm_ritual_pairing(f);
        out.save = out.hello = true;
    }
}

}  // namespace

void write_ritual_code(VrAltarPairingState& r, unsigned code) {
    // The modulus is 1000000, which keeps the number within six digits: 1234567 is written as
    // 234567, and 42 as 000042.
    std::snprintf(r.ritual_code, sizeof r.ritual_code, "%06u", code % (kRitualCodeBase + kRitualCodeSpan));
    r.ritual_code_len = static_cast<uint8_t>(std::strlen(r.ritual_code));
    r.ritual_code_generated = true;
}

unsigned ritual_code_for(uint64_t player_id, bool has_snapshot, uint32_t tick) {
    const uint64_t t = has_snapshot ? tick : 0u;
    // The added 1 keeps tick 0 from feeding a zero to the mixer, which would return zero. The
    // remainder runs from 0 to 899999, hence the base.
    return kRitualCodeBase + static_cast<unsigned>(mix64(player_id ^ mix64(t * kTickSpread + 1u)) % kRitualCodeSpan);
}

void toggle_account_binding(const AltarFields& f) {
    *f.account_bound = !*f.account_bound;
    // The flag has already been flipped here. Unbinding discards the ticket, so binding again
    // brings the placeholder and not the ticket held before.
    if (!*f.account_bound) set_text(f.auth_ticket, f.ticket_bytes, "");
    else if (f.auth_ticket[0] == '\0') set_text(f.auth_ticket, f.ticket_bytes, kPlaceholderTicket);
}

bool pair_mobile_code(const AltarFields& f) {
    std::string ticket;
    if (!f.pad->submit_local_pairing(ticket)) return false;
    *f.account_bound = true;
    set_text(f.auth_ticket, f.ticket_bytes, ticket);
    std::fill(ticket.begin(), ticket.end(), '\0');
    return true;
}

void confirm_ritual_pairing(const AltarFields& f) {
    f.ritual->ritual_paired = true;
    *f.account_bound = true;
    // A ticket already held stays, so a headset confirmed after a mobile pairing keeps the mobile
    // ticket.
    if (f.auth_ticket[0] == '\0') set_text(f.auth_ticket, f.ticket_bytes, kVrTicketPrefix + std::string(f.ritual->ritual_code));
}

AltarOutcome draw_account_altar(const AltarFields& f, float display_w, float display_h) {
    AltarOutcome out;
    const float w = std::clamp(display_w - kSideMargin_px, kMinWidth_px, kMaxWidth_px);
    // The centre is the smaller of two limits. At 1280 px the panel is 400 wide and min(1052,
    // 947.2) picks the share; at 800 px min(572, 592) picks the right inset.
    const float x = std::min(display_w - w / 2.0f - kRightInset_px, kMaxCentreShare * display_w);
    ImGui::SetNextWindowPos(ImVec2(x, kCentreHeightShare * display_h), ImGuiCond_Always,
                            ImVec2(kPivotCentre, kPivotCentre));
    // Equal lower and upper widths pin the width, while the height follows the content through
    // AlwaysAutoResize.
    ImGui::SetNextWindowSizeConstraints(ImVec2(w, 0.0f), ImVec2(w, FLT_MAX));
    ImGui::SetNextWindowBgAlpha(kBackgroundAlpha);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin("##account_auth_panel", nullptr, flags)) {
        ImGui::TextColored(kTitleColour, "DEVEVIVUZAVI EX-MORTIS");
        ImGui::TextDisabled("Altar of the Flesh-Bound Tome");
        ImGui::Separator();
        draw_name(f, out);
        ImGui::Spacing();
        if (ImGui::Button("Bind Name in Blood (Register)", ImVec2(full_width(), kTallButton_px))) {
            toggle_account_binding(f);
            out.save = out.hello = true;
        }
        if (f.touch_preview) draw_keypad(f, out);
        draw_ritual(f, out);
        if (ImGui::Button("Close Tome (E / ESC)", ImVec2(full_width(), kTallButton_px))) out.close = true;
    }
    // ImGui wants End after every Begin, even one that returned false.
    ImGui::End();
    return out;
}

}  // namespace tw::altar
