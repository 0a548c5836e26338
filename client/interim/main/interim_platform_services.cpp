// Interim updater and safe area (see interim_platform_services.h).
#include "client/interim/main/interim_platform_services.h"

#include "shared/net/http_request.h"

#include <cstdio>
#include <system_error>

namespace platform {

// Runs one manifest request at a time on a worker thread and publishes the outcome in `snapshot`,
// which both threads write under `mutex`. `busy` goes up before the thread starts and comes down
// after the result is stored, so whoever reads it clear with acquire order finds the outcome in
// place. A check does nothing until configure() has given a base URL.
void AutoUpdater::configure(const AutoUpdaterConfig& config) {
    config_ = config;
    configured_ = !config.base_url.empty();
}

void AutoUpdater::check_for_updates_async(bool) {
    if (!configured_ || busy.load(std::memory_order_acquire)) return;
    // A worker that has cleared `busy` is still joinable, and assigning a new std::thread over a
    // joinable one ends the program.
    join();  // a finished earlier check
    busy.store(true, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(mutex);
        snapshot.state = kUpdaterChecking;
    }
    tw::PocketHttpRequest req;
    req.base_url = config_.base_url;
    req.path = config_.manifest_path;
    req.timeout_ms = config_.check_timeout_ms;
    try {
        worker_ = std::thread([this, req] {
            const UpdateHttpResponse r = tw::pocket_http_request(req, &stop_);
            {
                std::lock_guard<std::mutex> lock(mutex);
                snapshot.state = r.ok && r.status == 200 ? kUpdaterUpToDate : kUpdaterFailed;
                snapshot.error = r.ok ? std::string() : r.error;
            }
            busy.store(false, std::memory_order_release);
        });
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "[warn] the update check could not start a thread (%s); going on without it\n", e.what());
        // No worker exists to clear the flag here; left set, it would block every later check.
        busy.store(false, std::memory_order_release);
        std::lock_guard<std::mutex> lock(mutex);
        snapshot.state = kUpdaterFailed;
    }
}

void AutoUpdater::relaunch_if_ready() {}

void AutoUpdater::join() {
    if (worker_.joinable()) worker_.join();
}

}  // namespace platform

namespace tw {
void platform_get_safe_area_insets(float& left, float& top, float& right, float& bottom) {
    left = top = right = bottom = 0.0f;
}
}  // namespace tw
