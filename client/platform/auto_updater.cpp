/*
 * Checks a server for another build, then installs it in place or sends the player to a browser,
 * and can restart into the new executable. One worker thread at a time does the slow work: `busy`
 * admits a single job, and `mutex` guards the configuration, the found asset and the snapshot
 * through which results are published. A job copies its inputs under the lock, works without it
 * and locks again to publish. A check leaves the asset and download URL that a later install uses,
 * and only an install that reaches the ready state lets relaunch_if_ready go on. configure must
 * come first, since it supplies the transport and probes the folder.
 */
#include "client/platform/auto_updater.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "client/platform/update_install.h"

namespace platform {

namespace {

// Accepts either letter case. run_install_worker demands this form before it tries an in-place
// install, so an asset without a full digest goes to the browser.
bool is_hex64(std::string_view s) {
    constexpr size_t kDigestHexChars = 64;
    if (s.size() != kDigestHexChars) return false;
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

}  // namespace

// The returned function keeps the `stop` pointer and passes it to each request, so the flag must
// outlive every copy of the transport.
UpdateTransport make_update_transport(const std::atomic<bool>* stop) {
    return [stop](const std::string& base_url, const std::string& path, int32_t timeout_ms, size_t max_body_bytes) {
        tw::PocketHttpRequest req;
        req.base_url = base_url;
        req.path = path;
        req.timeout_ms = timeout_ms;
        return tw::pocket_http_request(req, stop, max_body_bytes);
    };
}

// Destroying a std::thread that is still joinable ends the program, so the worker is waited for
// here.
AutoUpdater::~AutoUpdater() { join(); }

void AutoUpdater::join() {
    if (worker_.joinable()) worker_.join();
    busy.store(false);
}

void AutoUpdater::configure(AutoUpdaterConfig config, UpdateTransport transport) {
    // Must come before the lock: the worker takes the same mutex to publish its result, and
    // waiting for it with the mutex held would deadlock.
    join();
    std::lock_guard<std::mutex> lock(mutex);
    config_ = std::move(config);
    if (config_.platform_key.empty()) config_.platform_key = kUpdatePlatformKey;
    if (config_.executable_path.empty()) config_.executable_path = current_executable_path();
    transport_ = std::move(transport);
    // Needs the executable path, so it follows the defaults filled in above.
    cleanup_stale_old_binaries(config_.executable_path);
    snapshot = AutoUpdaterSnapshot{};
    if (config_.executable_path.empty()) return;
    const std::filesystem::path bundle = enclosing_macos_app_bundle(config_.executable_path);
    // Inside an app bundle the folder that holds the bundle is probed rather than the one that
    // holds the executable.
    const std::filesystem::path dir = bundle.empty() ? config_.executable_path.parent_path() : bundle.parent_path();
    snapshot.can_install_in_place = probe_directory_writable(dir);
}

bool AutoUpdater::configured() {
    std::lock_guard<std::mutex> lock(mutex);
    return !config_.base_url.empty() && static_cast<bool>(transport_);
}

// The caller must have set `busy` and joined the previous thread, because assigning over a
// joinable std::thread ends the program. If no thread can be started, `busy` is released here and
// the caller corrects the snapshot.
bool AutoUpdater::start_worker(void (AutoUpdater::*work)()) {
    try {
        worker_ = std::thread([this, work] {
            (this->*work)();
            // Cleared after the work, so whoever sees `busy` false finds the result already in the
            // snapshot.
            busy.store(false);
        });
        return true;
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "[updater] could not start a thread (%s); going on without it\n", e.what());
        busy.store(false);
        return false;
    }
}

void AutoUpdater::check_for_updates_async(bool clear_dismissed) {
    bool expected = false;
    // Of several simultaneous callers one gets through; the others return without queuing a second
    // job.
    if (!busy.compare_exchange_strong(expected, true)) return;
    // A finished worker stays joinable until joined. It has already cleared `busy`, so this wait
    // is short.
    if (worker_.joinable()) worker_.join();
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (config_.base_url.empty() || !transport_) {
            // No worker will start to clear the flag, and leaving it set would block every later
            // check and install.
            busy.store(false);
            return;
        }
        snapshot.state = kUpdaterChecking;
        if (clear_dismissed) snapshot.dismissed = false;
    }
    if (!start_worker(&AutoUpdater::run_check_worker)) {
        std::lock_guard<std::mutex> lock(mutex);
        // No thread will publish a result, so the checking state set above is taken back.
        snapshot.state = kUpdaterIdle;
    }
}

void AutoUpdater::trigger_install_or_download_async() {
    bool expected = false;
    if (!busy.compare_exchange_strong(expected, true)) return;
    if (worker_.joinable()) worker_.join();
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set before the thread starts, so a reader sees the download state as soon as this call
        // returns.
        snapshot.state = kUpdaterDownloading;
        snapshot.message = kUpdaterDownloadingText;
    }
    if (!start_worker(&AutoUpdater::run_install_worker)) {
        std::lock_guard<std::mutex> lock(mutex);
        snapshot.state = kUpdaterFailed;
    }
}

void AutoUpdater::relaunch_if_ready() {
    AutoUpdaterConfig config;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (snapshot.state != kUpdaterReady) return;
        config = config_;
    }
    // Runs with the mutex released, for the same reason as in configure. The copied config keeps
    // the relaunch independent of the lock.
    join();
    relaunch_updated_executable(config.executable_path, config.relaunch_args);
}

void AutoUpdater::run_check_worker() {
    // 1-2. The manifest, fetched without the lock.
    AutoUpdaterConfig config;
    UpdateTransport transport;
    {
        // Copies let the request last up to its timeout while other threads still read the
        // snapshot.
        std::lock_guard<std::mutex> lock(mutex);
        config = config_;
        transport = transport_;
    }
    const UpdateHttpResponse r =
        transport(config.base_url, config.manifest_path, config.check_timeout_ms, kMaxManifestBytes);
    // 3-5. Failures leave state 0 with their text.
    std::lock_guard<std::mutex> lock(mutex);
    if (!r.ok || r.status != kHttpStatusOk) {
        snapshot.state = kUpdaterIdle;
        // The transport's own text wins; a plain 404 without one gives the general unreachable
        // message.
        snapshot.message = r.error.empty() ? std::string(kUpdaterUnreachable) : r.error;
        return;
    }
    UpdateManifest m = parse_update_manifest(r.body);
    if (!m.valid) {
        snapshot.state = kUpdaterIdle;
        snapshot.message = kUpdaterInvalidManifest;
        return;
    }
    // 6. This platform's asset overrides the hash and the version.
    const auto it = m.assets.find(config.platform_key);
    const UpdateAssetDescriptor* asset = it == m.assets.end() ? nullptr : &it->second;
    // Each field falls back by itself: an asset with its own hash but no version is shown with the
    // manifest's version.
    const std::string remote_sha = asset && !asset->sha.empty() ? asset->sha : m.sha;
    const std::string remote_version = asset && !asset->version.empty() ? asset->version : m.version;
    // 7-8. The same build.
    if (!is_remote_update_newer(config.current_version, config.current_sha, m, config.platform_key)) {
        snapshot.state = kUpdaterUpToDate;
        snapshot.latest_version = remote_version;
        snapshot.latest_sha = remote_sha;
        return;
    }
    // 9. Another build: offered, installable only with a safe asset URL.
    snapshot.latest_version = remote_version.empty() ? remote_sha.substr(0, kShortHashChars) : remote_version;
    snapshot.latest_sha = remote_sha;
    if (asset && is_safe_relative_or_https_asset_url(asset->url)) {
        asset_ = *asset;
        snapshot.download_url = asset->url.starts_with("http") ? asset->url : config.base_url + asset->url;
    } else {
        // The empty asset URL is what makes run_install_worker skip the in-place path and open the
        // base URL in the browser.
        asset_ = UpdateAssetDescriptor{};
        snapshot.download_url = config.base_url;
    }
    // `it` and `asset` point into m, so the move has to follow their last use.
    manifest_ = std::move(m);
    snapshot.state = kUpdaterAvailable;
}

void AutoUpdater::run_install_worker() {
    // 1. The inputs, under the lock.
    AutoUpdaterConfig config;
    UpdateAssetDescriptor asset;
    UpdateTransport transport;
    std::string download_url;
    bool in_place = false;
    std::function<bool(const std::string&)> browser;
    {
        std::lock_guard<std::mutex> lock(mutex);
        config = config_;
        asset = asset_;
        transport = transport_;
        download_url = snapshot.download_url;
        in_place = snapshot.can_install_in_place;
        // A handler set in open_browser takes the place of the system one.
        browser = open_browser ? open_browser : open_url_in_system_browser;
        snapshot.state = kUpdaterDownloading;
        snapshot.message = kUpdaterDownloadingText;
    }
    // Failure is the starting point, so a branch that does not succeed has only to set its
    // message.
    uint8_t state = kUpdaterFailed;
    std::string message;
    // 2-3. In place when the folder takes files and the asset names a digest.
    if (in_place && !asset.url.empty() && is_hex64(asset.sha256) && transport) {
        std::string base, path;
        split_asset_url(config.base_url, asset.url, base, path);
        // One byte past the cap arrives, so an archive over it is named as such.
        const UpdateHttpResponse r = transport(base, path, config.download_timeout_ms,
                                               static_cast<size_t>(config.max_archive_bytes) + 1);
        std::string error;
        // Tested before the general failure, which would otherwise show the transport's raw text.
        if (!r.ok && r.error == tw::net::kHttpErrorTooLarge) {
            // The transport stopped reading past the cap: the archive is
            // over it, however far.
            message = kUpdaterOverCap;
        } else if (!r.ok || r.status != kHttpStatusOk) {
            message = !r.error.empty() ? r.error : "Download failed (HTTP " + std::to_string(r.status) + ")";
        } else if (r.body.size() > config.max_archive_bytes) {
            // An archive of exactly the cap is accepted. With a cap of 100, 101 bytes are allowed
            // through and a body of 101 is refused here.
            message = kUpdaterOverCap;
        } else if (stage_and_apply_archive_update(r.body, asset, config.executable_path,
                                                  config.companion_executables, error)) {
            state = kUpdaterReady;
            message = kUpdaterInstalled;
        } else {
            // A failed in-place install stops here and does not fall back to the browser; that
            // choice was made by the conditions above.
            message = error;
        }
    } else if (browser(download_url)) {
        // 4. The browser.
        state = kUpdaterBrowser;
        message = kUpdaterOpenedBrowser;
    } else {
        message = kUpdaterNoBrowser + download_url;
    }
    // 5. The result, under the lock.
    std::lock_guard<std::mutex> lock(mutex);
    // State and message change under one lock, so a reader never sees one without the other.
    snapshot.state = state;
    snapshot.message = std::move(message);
}

// Replaces the running process, keeping its id. The first argument becomes the new path and the
// rest stay: {"old", "--windowed"} turns into {path, "--windowed"}.
void relaunch_updated_executable(const std::filesystem::path& path, const std::vector<std::string>& args) {
    std::vector<std::string> argv_text = args;
    if (argv_text.empty()) argv_text.push_back(path.string());
    else argv_text[0] = path.string();
    std::vector<char*> argv;
    // These pointers lead into the strings of argv_text, which must not change or go away before
    // execv.
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    // execv discards whatever is still in the stdio buffers, so they are written out first.
    std::fflush(nullptr);
    ::execv(path.c_str(), argv.data());
    // Reached only when execv fails, as it does not return on success.
    std::exit(0);
}

bool open_url_in_system_browser(const std::string& url) {
    if (url.empty() || !(url.starts_with("https://") || url.starts_with("http://"))) return false;
    for (const char ch : url) {
        // Without the cast, bytes from 0x80 up could be negative where char is signed and would be
        // refused as control characters.
        const auto c = static_cast<unsigned char>(ch);
        if (c <= ' ' || c == 0x7f || c == '"' || c == '\'' || c == '`') return false;
    }
    // The URL reaches xdg-open as a single argument with no shell between. If the exec fails, the
    // child leaves through _exit, so it neither runs the parent's exit handlers nor writes its
    // copied buffers twice.
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const char* argv[] = {"xdg-open", url.c_str(), nullptr};
        ::execvp("xdg-open", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    // Says only that the child was started; a missing xdg-open shows up as the child's exit status
    // 127, not here.
    return true;
}

}  // namespace platform
