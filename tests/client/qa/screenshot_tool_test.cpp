#include "client/qa/screenshot_tool.h"

#include "client/qa/agent_endpoint.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tw::qa {
namespace {

namespace fs = std::filesystem;

fs::path sst_scratch(const char* name) {
    const fs::path d = fs::temp_directory_path() / ("tw_qa_shot_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

TEST(ScreenshotTool, OnlyPlainPngNamesInsideTheFolderWithoutLinks) {
    const fs::path root = sst_scratch("paths");
    const fs::path folder = root / "screenshots";
    fs::create_directories(folder);
    fs::create_symlink(root / "elsewhere.png", folder / "linked.png");
    struct Case {
        const char* name;
        std::string path;
        bool ok;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"plain name", "shot.png", true},
             {"default name", kDefaultScreenshotName, true},
             {"dot dot", "../shot.png", false},
             {"dot dot inside a name", "a..b.png", false},
             {"absolute", "/tmp/shot.png", false},
             {"folder part", "sub/shot.png", false},
             {"other ending", "shot.PNG", false},
             {"bare ending", ".png", false},
             {"NUL byte", std::string("a\0b.png", 7), false},
             {"a link in the folder", "linked.png", false},
         }) {
        fs::path target = "untouched";
        EXPECT_EQ(resolve_screenshot_target(folder, c.path, target), c.ok) << c.name;
        EXPECT_EQ(target, c.ok ? folder / c.path : fs::path("untouched")) << c.name;
    }
    // A folder that is itself a link is refused as a whole.
    fs::create_symlink(folder, root / "shots_link");
    fs::path target;
    EXPECT_FALSE(resolve_screenshot_target(root / "shots_link", "shot.png", target));
    fs::remove_all(root);
}

// A parked connection on one end of a socket pair; the test reads the other.
struct Parked {
    int peer = -1;
};

Parked sst_park(QaHttpServer& srv, const std::string& name, const std::string& id) {
    int sv[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    QaHttpServer::ClientConn c;
    c.fd = sv[0];
    c.capture_pending = true;
    c.capture_path = name;
    c.rpc_id = id;
    srv.clients.push_back(std::move(c));
    return Parked{sv[1]};
}

std::string sst_read_all(int fd) {
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) got.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return got;
}

bool sst_fake_frame(int width, int height, std::vector<uint8_t>& out) {
    out.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0x80);
    return true;
}
bool sst_no_frame(int, int, std::vector<uint8_t>&) { return false; }

TEST(ScreenshotTool, TheCaptureStepAnswersEveryParkedRequestWithItsOwnFile) {
    const fs::path folder = sst_scratch("step") / "screenshots";
    QaHttpServer srv;
    const Parked one = sst_park(srv, "one.png", "7"), two = sst_park(srv, "two.png", "\"b\"");
    QaHttpServer::ClientConn other;
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    other.fd = sv[0];
    srv.clients.push_back(other);
    run_capture_step(srv, folder, 3, 2, sst_fake_frame);
    ASSERT_EQ(srv.clients.size(), 1u) << "the connection that waits for no capture stays";
    const std::string a = sst_read_all(one.peer), b = sst_read_all(two.peer);
    EXPECT_NE(a.find(R"(\"ok\":true)"), std::string::npos) << a;
    EXPECT_NE(a.find(R"(\"width\":3,\"height\":2)"), std::string::npos) << a;
    EXPECT_NE(a.find("\"id\":7,"), std::string::npos);
    EXPECT_NE(b.find("\"id\":\"b\","), std::string::npos);
    EXPECT_EQ(a.find("isError"), std::string::npos);
    for (const char* n : {"one.png", "two.png"}) {
        std::ifstream f(folder / n, std::ios::binary);
        std::string png((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        ASSERT_GE(png.size(), 24u) << n;
        EXPECT_EQ(png.substr(1, 3), "PNG");
        EXPECT_EQ(static_cast<uint8_t>(png[19]), 3) << "width";
        EXPECT_EQ(static_cast<uint8_t>(png[23]), 2) << "height";
    }
    ::close(sv[0]);
    ::close(sv[1]);
    fs::remove_all(folder.parent_path());
}

TEST(ScreenshotTool, AFrameThatCannotBeReadIsRetriedThenAnsweredAsFailed) {
    const fs::path folder = sst_scratch("fail") / "screenshots";
    QaHttpServer srv;
    const Parked p = sst_park(srv, "late.png", "1");
    for (int frame = 0; frame < kCaptureAttempts; ++frame) {
        run_capture_step(srv, folder, 4, 4, sst_no_frame);
        ASSERT_EQ(srv.clients.size(), 1u) << "frame " << frame;
    }
    run_capture_step(srv, folder, 4, 4, sst_no_frame);
    EXPECT_TRUE(srv.clients.empty());
    const std::string got = sst_read_all(p.peer);
    EXPECT_NE(got.find("Framebuffer readback or PNG write failed"), std::string::npos) << got;
    EXPECT_NE(got.find("\"isError\":true"), std::string::npos);
    // A link put in place after the request was parked is refused at the write.
    const Parked q = sst_park(srv, "raced.png", "2");
    fs::create_directories(folder);
    fs::create_symlink(folder.parent_path() / "outside.png", folder / "raced.png");
    run_capture_step(srv, folder, 2, 2, sst_fake_frame);
    EXPECT_NE(sst_read_all(q.peer).find("\"isError\":true"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder.parent_path() / "outside.png"));
    fs::remove_all(folder.parent_path());
}

}  // namespace
}  // namespace tw::qa
