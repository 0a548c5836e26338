// The self-updater: once per run it fetches the update manifest, and when
// another build is published for this platform it offers it. Accepted, it
// downloads the platform's archive, verifies and installs it in place
// (update_install.h) and the frame re-executes the new program; when an
// in-place install is impossible (read-only install folder, no usable
// digest) it opens the download page in the browser instead. The check and
// the install run on one worker thread; the main thread copies the state
// record under the mutex every frame and never waits on the network.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/platform/update_manifest.h"
#include "shared/net/http_request.h"

namespace platform {

enum UpdaterState : uint8_t {
    kUpdaterIdle = 0,         // idle, or the last check failed
    kUpdaterChecking = 1,
    kUpdaterUpToDate = 2,
    kUpdaterAvailable = 3,
    kUpdaterDownloading = 4,  // downloading and installing
    kUpdaterReady = 5,        // installed; the program restarts
    kUpdaterBrowser = 6,      // the download page was opened in the browser
    kUpdaterFailed = 7,       // the install or download failed
};

inline constexpr const char* kUpdaterUnreachable = "Update check unreachable";
inline constexpr const char* kUpdaterInvalidManifest = "Invalid version manifest";
inline constexpr const char* kUpdaterDownloadingText = "Downloading verified update archive...";
inline constexpr const char* kUpdaterInstalled = "Update verified & installed! Restarting...";
inline constexpr const char* kUpdaterOpenedBrowser =
    "Opened download in browser (install folder is read-only or unsigned).";
inline constexpr const char* kUpdaterOverCap = "Update archive exceeds safety cap";
inline constexpr const char* kUpdaterNoBrowser = "Could not launch browser; visit ";
inline constexpr int32_t kHttpStatusOk = 200;
// A manifest larger than this is refused by the transport.
inline constexpr size_t kMaxManifestBytes = 65536;
inline constexpr size_t kShortHashChars = 7;

struct AutoUpdaterConfig {
    std::string product_name = "Game";      // carried, not used by the updater
    std::string component = "game_client";  // carried, not used by the updater
    std::vector<std::string> companion_executables;
    std::string current_version = "0.0.0";
    std::string current_sha;  // the build's full commit hash
    std::string base_url;
    std::string manifest_path = "/downloads/version.json";
    std::string platform_key;                // empty: this build's key
    std::filesystem::path executable_path;   // empty: configure finds it
    std::vector<std::string> relaunch_args;
    int32_t check_timeout_ms = 4000;
    int32_t download_timeout_ms = 60000;
    uint64_t max_archive_bytes = 268435456;  // 256 MiB
};

// The state record, and the copy the frame takes of it.
struct AutoUpdaterSnapshot {
    uint8_t state = kUpdaterIdle;
    bool dismissed = false;
    bool can_install_in_place = false;
    std::string latest_version, latest_sha, download_url, message;
};

// (base URL, path, time-out, largest body taken) -> the response. The body
// cap keeps a hostile site from making the client hold more than it checks.
using UpdateTransport = std::function<UpdateHttpResponse(const std::string& base_url, const std::string& path,
                                                         int32_t timeout_ms, size_t max_body_bytes)>;

// A GET through the request service, with no token, world id, body or CA;
// `stop` (may be null) ends it early.
UpdateTransport make_update_transport(const std::atomic<bool>* stop);

class AutoUpdater {
public:
    AutoUpdater() = default;
    AutoUpdater(const AutoUpdater&) = delete;
    AutoUpdater& operator=(const AutoUpdater&) = delete;
    ~AutoUpdater();

    void configure(AutoUpdaterConfig config, UpdateTransport transport);
    // True once configured with a base URL and a transport.
    bool configured();
    void check_for_updates_async(bool clear_dismissed);
    // Offered in state 3 only; does nothing while a worker runs.
    void trigger_install_or_download_async();
    // In state 5 re-executes the installed program; never returns then.
    void relaunch_if_ready();
    // Asks a running transfer to give up (the transport made with
    // make_update_transport(&stop_flag())), so closing never waits for a
    // download's time-out.
    void request_stop() { stop_.store(true); }
    const std::atomic<bool>* stop_flag() const { return &stop_; }
    void join();

    std::mutex mutex;               // guards everything below but busy, and the worker's inputs
    AutoUpdaterSnapshot snapshot;   // the state record
    std::atomic<bool> busy{false};
    // Opens a URL in the browser; replaceable for tests.
    std::function<bool(const std::string&)> open_browser;

private:
    void run_check_worker();
    void run_install_worker();
    bool start_worker(void (AutoUpdater::*work)());

    AutoUpdaterConfig config_;
    UpdateManifest manifest_;
    UpdateAssetDescriptor asset_;
    UpdateTransport transport_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

// execv of `path` with `args` (its first element replaced by `path`, or
// `path` alone); exits with status 0 when that fails.
[[noreturn]] void relaunch_updated_executable(const std::filesystem::path& path,
                                              const std::vector<std::string>& args);
// Forks the desktop's URL opener; false for a URL that is not http(s) or
// holds a space, control byte, quote or backtick.
bool open_url_in_system_browser(const std::string& url);

}  // namespace platform
