#include "client/qa/screenshot_tool.h"

#include "client/qa/agent_endpoint.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tw::qa {
namespace {

namespace fs = std::filesystem;

// A scratch folder under /tmp, one of the allowed roots (whatever TMPDIR says).
fs::path sst_scratch(const char* name) {
    // The process id keeps parallel runs apart and the name keeps tests within one run apart, so
    // each test needs its own name.
    const fs::path d = fs::path("/tmp") / ("tw_qa_shot_" + std::to_string(::getpid()) + "_" + name);
    // Process ids are reused, so a folder left by an earlier run may still be there.
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// A file that cannot be opened reads as an empty string.
std::string sst_read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(ScreenshotTool, PathsUnderTheAllowedRootsOnly) {
    const fs::path root = sst_scratch("paths");
    fs::create_directories(root / "sub");
    // The link's target does not exist. A writer that followed the link would create it, which the
    // checks further down look for.
    fs::create_symlink(root / "elsewhere.png", root / "linked.png");
    fs::create_symlink(root / "sub", root / "sublink");
    const char* old_home = std::getenv("HOME");
    // The value is copied because setenv may invalidate the pointer that getenv returned;
    // afterwards old_home serves only to tell whether HOME was set.
    const std::string saved_home = old_home != nullptr ? old_home : "";
    ::setenv("HOME", (root / "home").c_str(), 1);
    const std::string r = root.string();
    struct Case {
        const char* name;
        std::string path;
        // resolves is the verdict on the path's text and root; safe also demands that no symbolic
        // link lies on the way. The two differ only in the link rows.
        bool resolves, safe;
    };
    // The NUL row passes the length 8 explicitly, since a plain literal would end at the NUL and
    // become "/a".
    for (const Case& c : std::initializer_list<Case>{
             {"under /tmp", r + "/shot.png", true, true},
             {"the default", kDefaultScreenshotPath, true, true},
             {"a folder below, not there yet", r + "/new/shot.png", true, true},
             {"repeated separators and dots", r + "//./sub/shot.png", true, true},
             {"the agent's artifact folder", r + "/home/.gemini/antigravity/brain/a/shot.png", true, true},
             {"/private/var/folders", "/private/var/folders/ab/T/x.png", true, true},
             {"a relative name", "shot.png", false, false},
             {"a relative folder", "sub/shot.png", false, false},
             {"dot dot", r + "/../shot.png", false, false},
             {"dot dot inside a name", r + "/x..y.png", false, false},
             {"capital ending", r + "/shot.PNG", false, false},
             {"bare ending", ".png", false, false},
             {"the root itself", "/tmp/.png", true, true},
             {"/var/tmp", "/var/tmp/x.png", false, false},
             {"beside the artifact folder, still under /tmp", r + "/home/x.png", true, true},
             {"another folder", "/etc/x.png", false, false},
             {"NUL byte", r + std::string("/a\0b.png", 8), false, false},
             {"a link as the file", r + "/linked.png", true, false},
             {"a link on the way", r + "/sublink/shot.png", true, false},
         }) {
        // These marker values show whether a refused path still wrote to its output.
        fs::path got_root = "untouched", got_rel = "untouched";
        EXPECT_EQ(resolve_safe_screenshot_target(c.path, got_root, got_rel), c.resolves) << c.name;
        if (!c.resolves) EXPECT_EQ(got_root, fs::path("untouched")) << c.name;
        EXPECT_EQ(is_safe_screenshot_path(c.path), c.safe) << c.name;
    }
    // The writer: whole bytes into an existing folder, never through a link,
    // never into a folder that is not there.
    const uint8_t bytes[3] = {1, 2, 3};
    EXPECT_TRUE(write_bytes_nofollow(r + "/sub/out.png", bytes, 3));
    EXPECT_EQ(sst_read(root / "sub" / "out.png"), std::string("\1\2\3"));
    // One byte over a file of three: without truncation the old bytes 2 and 3 would remain behind
    // it.
    EXPECT_TRUE(write_bytes_nofollow(r + "/sub/out.png", bytes, 1)) << "an existing file is cut to the new bytes";
    EXPECT_EQ(sst_read(root / "sub" / "out.png"), std::string("\1"));
    EXPECT_FALSE(write_bytes_nofollow(r + "/linked.png", bytes, 3));
    // The return value alone would not show a write that went through the link before failing.
    EXPECT_FALSE(fs::exists(root / "elsewhere.png"));
    EXPECT_FALSE(write_bytes_nofollow(r + "/sublink/x.png", bytes, 3));
    EXPECT_FALSE(fs::exists(root / "sub" / "x.png"));
    // A folder that does not exist passes the path check above but fails here, because the writer
    // creates no folders.
    EXPECT_FALSE(write_bytes_nofollow(r + "/missing/x.png", bytes, 3));
    EXPECT_FALSE(write_bytes_nofollow("x.png", bytes, 3));
    // The environment belongs to the whole process, so later tests must find HOME as it was,
    // including not set at all.
    if (old_home != nullptr) ::setenv("HOME", saved_home.c_str(), 1);
    else ::unsetenv("HOME");
    fs::remove_all(root);
}

// A file with a second hard link may be the other name of a file elsewhere:
// the writer leaves it alone, and the other name keeps its bytes.
TEST(ScreenshotTool, AHardLinkedFileIsNeverWritten) {
    const fs::path root = sst_scratch("hardlink");
    {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before it gets its second name.
        std::ofstream(root / "kept.png", std::ios::binary) << "precious";
    }
    fs::create_hard_link(root / "kept.png", root / "alias.png");
    const uint8_t bytes[3] = {1, 2, 3};
    EXPECT_FALSE(write_bytes_nofollow((root / "alias.png").string(), bytes, 3));
    EXPECT_EQ(sst_read(root / "kept.png"), "precious");
    // The file now has a single link again, and the same write that was refused goes through.
    fs::remove(root / "alias.png");
    EXPECT_TRUE(write_bytes_nofollow((root / "kept.png").string(), bytes, 3)) << "one link: written";
    EXPECT_EQ(sst_read(root / "kept.png"), std::string("\1\2\3"));
    fs::remove_all(root);
}

// A parked connection on one end of a socket pair; the test reads the other.
struct Parked {
    // sst_read_all closes this descriptor, so a parked connection can be read once.
    int peer = -1;
};

Parked sst_park(QaHttpServer& srv, const std::string& name, const std::string& id) {
    int sv[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    QaHttpServer::ClientConn c;
    c.fd = sv[0];
    c.capture_pending = true;
    c.capture_path = name;
    // The id is raw JSON text: 7 is a number, while a string must bring its own quotes.
    c.rpc_id = id;
    srv.clients.push_back(std::move(c));
    return Parked{sv[1]};
}

std::string sst_read_all(int fd) {
    std::string got;
    char buf[4096];
    // The loop ends when the peer closes or on an error. If the server kept its end open, this
    // would block.
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) got.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return got;
}

bool sst_fake_frame(int width, int height, std::vector<uint8_t>& out) {
    // Four bytes for each pixel, all with the same value.
    out.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0x80);
    return true;
}
bool sst_no_frame(int, int, std::vector<uint8_t>&) { return false; }

TEST(ScreenshotTool, TheCaptureStepAnswersEveryParkedRequestWithItsOwnFile) {
    const fs::path folder = sst_scratch("step");
    QaHttpServer srv;
    const Parked one = sst_park(srv, (folder / "one.png").string(), "7"),
                 two = sst_park(srv, (folder / "two.png").string(), "\"b\"");
    QaHttpServer::ClientConn other;
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    other.fd = sv[0];
    srv.clients.push_back(other);
    // Width and height differ so that swapping them would show in the reply and in the file.
    run_capture_step(srv, 3, 2, sst_fake_frame);
    ASSERT_EQ(srv.clients.size(), 1u) << "the connection that waits for no capture stays";
    const std::string a = sst_read_all(one.peer), b = sst_read_all(two.peer);
    // The result is JSON carried as a string inside the JSON reply, so its quotes appear with
    // backslashes. The id stands in the outer reply and has none.
    EXPECT_NE(a.find(R"(\"ok\":true)"), std::string::npos) << a;
    EXPECT_NE(a.find(R"(\"width\":3,\"height\":2)"), std::string::npos) << a;
    EXPECT_NE(a.find("\"id\":7,"), std::string::npos);
    EXPECT_NE(b.find("\"id\":\"b\","), std::string::npos);
    EXPECT_EQ(a.find("isError"), std::string::npos);
    for (const char* n : {"one.png", "two.png"}) {
        std::ifstream f(folder / n, std::ios::binary);
        std::string png((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // The signature takes 8 bytes, the first chunk's length and type 8 more, then width and
        // height 4 each: 24 in all. Both are big-endian, so their low bytes are at 19 and 23.
        ASSERT_GE(png.size(), 24u) << n;
        EXPECT_EQ(png.substr(1, 3), "PNG");
        EXPECT_EQ(static_cast<uint8_t>(png[19]), 3) << "width";
        EXPECT_EQ(static_cast<uint8_t>(png[23]), 2) << "height";
    }
    ::close(sv[0]);
    ::close(sv[1]);
    fs::remove_all(folder);
}

TEST(ScreenshotTool, AFrameThatCannotBeReadIsRetriedThenAnsweredAsFailed) {
    const fs::path folder = sst_scratch("fail");
    QaHttpServer srv;
    const Parked p = sst_park(srv, (folder / "late.png").string(), "1");
    // A failed read leaves the request parked for kCaptureAttempts steps; the step after those
    // sends the error and drops the connection.
    for (int frame = 0; frame < kCaptureAttempts; ++frame) {
        run_capture_step(srv, 4, 4, sst_no_frame);
        ASSERT_EQ(srv.clients.size(), 1u) << "frame " << frame;
    }
    run_capture_step(srv, 4, 4, sst_no_frame);
    EXPECT_TRUE(srv.clients.empty());
    const std::string got = sst_read_all(p.peer);
    EXPECT_NE(got.find("Framebuffer readback or PNG write failed"), std::string::npos) << got;
    EXPECT_NE(got.find("\"isError\":true"), std::string::npos);
    // A link put in place after the request was parked is refused at the write.
    const Parked q = sst_park(srv, (folder / "raced.png").string(), "2");
    fs::create_symlink(folder / "outside.png", folder / "raced.png");
    // The frame is readable this time, so the error comes from the write, and it is answered in
    // this first step without a retry.
    run_capture_step(srv, 2, 2, sst_fake_frame);
    EXPECT_NE(sst_read_all(q.peer).find("\"isError\":true"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "outside.png"));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace tw::qa
