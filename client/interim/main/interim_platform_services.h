// Interim: the self-updater's seam and the safe-area query, until the
// platform services exist. The updater reads the version manifest on its own
// worker thread within its time-out and never installs anything, so its
// state never says "ready" and the client never relaunches itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

enum UpdaterState : int { kUpdaterIdle = 0, kUpdaterChecking = 1, kUpdaterUpToDate = 2, kUpdaterFailed = 3,
                          kUpdaterDownloading = 4, kUpdaterReady = 5 };

struct AutoUpdaterConfig {
    std::string product_name;
    std::string component;
    std::vector<std::string> companion_executables;
    std::string current_version;
    std::string build_commit;
    std::string base_url;
    std::string manifest_path;
    int check_timeout_ms = 4000;
    int download_timeout_ms = 60000;
    uint64_t max_download_bytes = 268435456;
    std::vector<std::string> relaunch_args;
};

struct AutoUpdaterSnapshot {
    int state = kUpdaterIdle;
    std::string status, latest_version, error, download_path;
};

class AutoUpdater {
public:
    AutoUpdater() = default;
    AutoUpdater(const AutoUpdater&) = delete;
    AutoUpdater& operator=(const AutoUpdater&) = delete;
    ~AutoUpdater() { join(); }

    void configure(const AutoUpdaterConfig& config);
    bool configured() const { return configured_; }
    // Starts one background check when configured and none runs.
    void check_for_updates_async(bool user_initiated);
    // Re-executes the updated program when an update is installed; never
    // the case in this build.
    void relaunch_if_ready();
    // Asks a running check to give up at its next poll; the client's
    // shut-down does so before it joins, so closing the window never waits
    // for a check's or a download's time-out.
    void request_stop() { stop_.store(true, std::memory_order_release); }
    void join();
    bool joinable() const { return worker_.joinable(); }

    std::mutex mutex;               // guards snapshot
    AutoUpdaterSnapshot snapshot;
    std::atomic<bool> busy{false};

private:
    AutoUpdaterConfig config_;
    bool configured_ = false;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

}  // namespace platform

namespace tw {
// The screen's safe-area insets in points: zeros on the desktop.
void platform_get_safe_area_insets(float& left, float& top, float& right, float& bottom);
}  // namespace tw
