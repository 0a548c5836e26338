/*
 * Decides whether the updater's state calls for a banner, builds it as a Dear ImGui window and
 * turns button presses into actions. The drawing function only reads the snapshot it is given and
 * reports the presses. The wrapper at the end copies the shared snapshot under the updater's
 * mutex, draws from that copy and then carries out the requests, so the mutex is not held while
 * widgets are built.
 */
#include "client/hud/update_banner.h"

#include "client/platform/imgui_compat.h"

#include <algorithm>
#include <mutex>

namespace tw::hud {

namespace {

const ImVec4 kUpdatingColour{0.95f, 0.78f, 0.32f, 1.0f}, kAvailableColour{0.95f, 0.30f, 0.35f, 1.0f};
const ImVec4 kLaunchedColour{0.45f, 0.85f, 0.55f, 1.0f}, kErrorColour{0.95f, 0.38f, 0.35f, 1.0f};
constexpr float kBannerAlpha = 0.95f;

}  // namespace

// Any state outside these four hides the banner, even when dismissed is false.
bool update_banner_shown(const platform::AutoUpdaterSnapshot& s) {
    using namespace platform;
    const bool state_shown = s.state == kUpdaterAvailable || s.state == kUpdaterDownloading ||
                             s.state == kUpdaterBrowser || s.state == kUpdaterFailed;
    return state_shown && !s.dismissed;
}

// A display 1920 wide puts the left edge at 1510. At 400 the difference would be -10, so the
// minimum of 16 applies and the banner stays on screen at the left.
float update_banner_left(float display_w) { return std::max(display_w - kUpdateBannerRightGap, kUpdateBannerMinLeft); }

UpdateBannerRequests draw_update_banner(const platform::AutoUpdaterSnapshot& s, float display_w) {
    using namespace platform;
    UpdateBannerRequests out;
    // 1-2. Shown only for the four states, in its window.
    if (!update_banner_shown(s)) return out;
    ImGui::SetNextWindowPos(ImVec2{update_banner_left(display_w), kUpdateBannerTop}, ImGuiCond_Always, ImVec2{0, 0});
    // A height of 0 leaves that axis to ImGui, which fits it to the content.
    ImGui::SetNextWindowSize(ImVec2{kUpdateBannerWidth, 0.0f});
    ImGui::SetNextWindowBgAlpha(kBannerAlpha);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin("##client_auto_update_banner", nullptr, flags)) {
        if (s.state == kUpdaterDownloading) {
            // 3. Installing.
            ImGui::TextColored(kUpdatingColour, "Updating TarnWick...");
            ImGui::TextWrapped("%s", s.message.c_str());
        } else if (s.state == kUpdaterAvailable) {
            // 4. A newer build: install in place, or send the player to its download.
            ImGui::TextColored(kAvailableColour, "Update Available: v%s", s.latest_version.c_str());
            ImGui::TextDisabled(s.can_install_in_place ? "Verified SHA-256 package ready to install."
                                                       : "New build published \xE2\x80\x94 opens browser download.");
            // The part after ## is not displayed and only feeds the widget's ID.
            if (ImGui::Button(s.can_install_in_place ? "Update & Restart##upd_go" : "Download Update##upd_dl"))
                out.install_or_download = true;
            ImGui::SameLine();
            if (ImGui::Button("Later##upd_later")) out.dismiss = true;
        } else {
            // 5. Sent to the browser, or failed.
            if (s.state == kUpdaterBrowser) ImGui::TextColored(kLaunchedColour, "Download Launched");
            else ImGui::TextColored(kErrorColour, "Update Error");
            ImGui::TextWrapped("%s", s.message.c_str());
            if (ImGui::Button("Dismiss##upd_cls")) out.dismiss = true;
        }
    }
    // ImGui needs End for every Begin, even when Begin returns false, so this stays outside the
    // if.
    ImGui::End();
    return out;
}

void draw_update_banner_of(platform::AutoUpdater& updater, float display_w) {
    platform::AutoUpdaterSnapshot snap;
    {
        // The inner scope releases the lock before drawing. It must be free again by the dismiss
        // step, because std::mutex is not recursive and locking it twice on one thread is
        // undefined.
        std::lock_guard<std::mutex> lock(updater.mutex);
        snap = updater.snapshot;
    }
    const UpdateBannerRequests r = draw_update_banner(snap, display_w);
    if (r.install_or_download) updater.trigger_install_or_download_async();
    if (r.dismiss) {
        std::lock_guard<std::mutex> lock(updater.mutex);
        // Written to the shared snapshot, since the local copy is discarded. Only this flag is
        // touched, so whatever else changed since the copy is kept.
        updater.snapshot.dismissed = true;
    }
}

}  // namespace tw::hud
