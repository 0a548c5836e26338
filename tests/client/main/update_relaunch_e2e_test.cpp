// The self-updater end to end with the real client: the manifest and the
// archive come from a local site over HTTP. A manifest of the running
// release is not offered; one of an older release is (the site rolls a bad
// release back by publishing the previous one), and its zip archive (the
// client program itself) is verified and installed into a scratch install
// folder, and the installed program is re-executed with the saved arguments.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "client/platform/auto_updater.h"
#include "shared/base/sha256.h"
#include "support/http_stand_in.h"
#include "support/zip_archive.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

std::string relaunch_file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(UpdateRelaunchE2E, TheInstalledClientRunsWithTheSavedArguments) {
    char tmpl[] = "/tmp/tw_relaunch_test_XXXXXX";
    const fs::path root = ::mkdtemp(tmpl);
    const fs::path exe = root / "bin" / "tarnwick_client";
    fs::create_directories(exe.parent_path());
    std::ofstream(exe) << "#!/bin/sh\necho old client\n";
    const std::string client = relaunch_file_bytes(TW_CLIENT_BIN);
    ASSERT_GT(client.size(), 0u);
    const std::string archive = test::zip_archive({{"tarnwick/", ""}, {"tarnwick/tarnwick_client", client}});
    const auto manifest_of = [&](const char* version) {
        return R"({"version":")" + std::string(version) + R"(","assets":{")" + std::string(platform::kUpdatePlatformKey) +
               R"(":{"url":"/d/tarnwick.zip","sha256":")" + to_hex(sha256(archive)) + R"(","size":)" +
               std::to_string(archive.size()) + "}}}";
    };
    const std::string same = manifest_of("0.2.0"), older = manifest_of("0.1.9");
    std::atomic<bool> publish_older{false};
    test::HttpStandIn site([&](const test::HttpStandInRequest& r) {
        if (r.path == "/downloads/version.json") return test::HttpStandInReply{200, publish_older ? older : same};
        if (r.path == "/d/tarnwick.zip") return test::HttpStandInReply{200, archive};
        return test::HttpStandInReply{404, "{}"};
    });
    platform::AutoUpdater u;
    platform::AutoUpdaterConfig cfg;
    cfg.current_version = "0.2.0";
    cfg.base_url = site.base_url();
    cfg.executable_path = exe;
    cfg.relaunch_args = {"first argument is replaced", "--help"};
    u.configure(cfg, platform::make_update_transport(u.stop_flag()));
    // The sanitizer build's client is tens of megabytes, digested once here and
    // once by the updater: minutes on a crowded machine, so only a hang ends the wait.
    const auto settle = [&] {
        for (int i = 0; i < 60000 && u.busy.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard<std::mutex> lock(u.mutex);
        return u.snapshot;
    };
    u.check_for_updates_async(false);
    const platform::AutoUpdaterSnapshot up_to_date = settle();
    EXPECT_EQ(up_to_date.state, platform::kUpdaterUpToDate) << "the running release is not offered: " << up_to_date.message;
    EXPECT_EQ(up_to_date.latest_version, "0.2.0");
    publish_older = true;
    u.check_for_updates_async(false);
    ASSERT_EQ(settle().state, platform::kUpdaterAvailable) << "a rollback to an older release is offered: " << settle().message;
    u.trigger_install_or_download_async();
    const platform::AutoUpdaterSnapshot s = settle();
    ASSERT_EQ(s.state, platform::kUpdaterReady) << s.message;
    u.join();
    EXPECT_TRUE(relaunch_file_bytes(exe) == client) << "the installed program is the archive's";

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        u.relaunch_if_ready();
        ::_exit(99);  // not reached: the process image is replaced
    }
    ::close(out[1]);
    std::string printed;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) printed.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(printed.find("usage: tarnwick_client"), std::string::npos) << "the new client ran with --help:\n"
                                                                          << printed;
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace
}  // namespace tw
