// The auto-update banner: when the updater has found a newer build, is
// installing one, has sent the player to a browser download or has failed,
// a small window in the upper right says so with its buttons. It draws from
// a copy of the updater's state; what the player pressed is returned.
#pragma once

#include "client/platform/auto_updater.h"

namespace tw::hud {

inline constexpr float kUpdateBannerWidth = 394.0f;
inline constexpr float kUpdateBannerRightGap = 410.0f;  // from the right edge to the banner's left
inline constexpr float kUpdateBannerMinLeft = 16.0f;
inline constexpr float kUpdateBannerTop = 54.0f;

struct UpdateBannerRequests {
    bool install_or_download = false;  // "Update & Restart" or "Download Update"
    bool dismiss = false;              // "Later" or "Dismiss"
};

// Whether a banner shows for this state: available, updating, download
// opened or failed, and not dismissed.
bool update_banner_shown(const platform::AutoUpdaterSnapshot& s);
float update_banner_left(float display_w);

UpdateBannerRequests draw_update_banner(const platform::AutoUpdaterSnapshot& s, float display_w);

// The banner of the running updater, drawn from a copy of its state taken
// under its lock; "Later" and "Dismiss" set the dismissed flag under the same
// lock, and the install or download starts on the updater's own worker.
void draw_update_banner_of(platform::AutoUpdater& updater, float display_w);

}  // namespace tw::hud
