#include "client/session/local_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tw {
namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::path(::testing::TempDir()) / ("tw_launcher_" + std::to_string(getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const std::string& name, const std::string& body, fs::perms mode) const {
        const fs::path p = path / name;
        std::ofstream(p) << body;
        fs::permissions(p, mode);
        return p.string();
    }
};

TEST(LocalServer, OnlyASafeRegularExecutableIsChosen) {
    TempDir d;
    const std::string ok = d.file("tarnwick_server", "#!/bin/sh\n", fs::perms(0755));
    const std::string group_w = d.file("group_writable", "#!/bin/sh\n", fs::perms(0775));
    const std::string world_w = d.file("world_writable", "#!/bin/sh\n", fs::perms(0757));
    const std::string no_x = d.file("not_executable", "#!/bin/sh\n", fs::perms(0644));
    fs::create_directories(d.path / "dir");
    struct Case {
        const char* name;
        std::string exe_dir, override_path;
        bool chosen;
        const char* reason;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"beside the executable", d.path.string(), "", true, ""},
             {"explicit override", "/nonexistent", ok, true, ""},
             {"group writable", "", group_w, false, "writable by group or others"},
             {"world writable", "", world_w, false, "writable by group or others"},
             {"not executable", "", no_x, false, "not executable"},
             {"a directory", "", (d.path / "dir").string(), false, "not a regular file"},
             {"missing", "/nonexistent", "", false, "not found"},
             {"no executable path", "", "", false, "own executable path unknown"},
         }) {
        std::string reason;
        const std::string got = choose_server_program(c.exe_dir, c.override_path, reason);
        EXPECT_EQ(!got.empty(), c.chosen) << c.name;
        if (!c.chosen) { EXPECT_EQ(reason, c.reason) << c.name; }
    }
    // Nothing from the working directory or a build tree is ever considered.
    std::string reason;
    EXPECT_EQ(choose_server_program(d.path.string() + "/dir", "", reason), "");
}

TEST(LocalServer, SpawnsWithTheLocalArgumentsAndReportsFailures) {
    TempDir d;
    const std::string log = (d.path / "args.txt").string();
    const std::string prog =
        d.file("fake_server", "#!/bin/sh\necho \"$0|$@\" > '" + log + "'\n", fs::perms(0755));
    LaunchResult r = spawn_local_server_process(19720, "", prog);
    ASSERT_TRUE(r.started) << r.message;
    EXPECT_EQ(r.message, "Started local Arena Server on UDP 19720");
    int st = 0;
    ASSERT_EQ(waitpid(r.pid, &st, 0), r.pid);
    std::string line;
    std::getline(std::ifstream(log), line);
    EXPECT_EQ(line, prog + "|--port 19720 --bots 0 --exit-when-empty --local-sandbox");
    EXPECT_FALSE(poll_local_server(r.pid).running);

    // A file that is executable but no program: the spawn fails and says so.
    const std::string bad = d.file("bad_server", std::string("\x7f" "ELF garbage"), fs::perms(0755));
    r = spawn_local_server_process(19720, "", bad);
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.message.rfind("Could not start local server: ", 0), 0u) << r.message;

    r = spawn_local_server_process(19720, "", (d.path / "missing").string());
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.message, "Local tarnwick_server binary not bundled - connect to play.tarnwick.net!");
}

// The server started for solo play holds none of the client's descriptors:
// not its game socket (ENet opens it without close-on-exec), nor its display
// connection or open files, which would otherwise stay open in the server
// for as long as it runs after the client has quit. The standard streams
// stay, so the server's log lines go where the client's go.
TEST(LocalServer, TheStartedServerInheritsNoneOfTheClientsDescriptors) {
    TempDir d;
    const int sock = ::socket(AF_INET, SOCK_DGRAM, 0);  // no close-on-exec, as ENet's
    ASSERT_GE(sock, 3);
    struct stat st {};
    ASSERT_EQ(::fstat(sock, &st), 0);
    const std::string held = "socket:[" + std::to_string(st.st_ino) + "]";
    const std::string log = (d.path / "fds.txt").string();
    const std::string body = "#!/bin/sh\nt=$(readlink /proc/$$/fd/" + std::to_string(sock) +
                             ")\ne=$(readlink /proc/$$/fd/2)\necho \"$t|$e\" > '" + log + "'\n";
    const std::string prog = d.file("fd_server", body,
                                    fs::perms(0755));
    const LaunchResult r = spawn_local_server_process(19720, "", prog);
    ::close(sock);
    ASSERT_TRUE(r.started) << r.message;
    int status = 0;
    ASSERT_EQ(waitpid(r.pid, &status, 0), r.pid);
    std::string line;
    std::getline(std::ifstream(log), line);
    const size_t bar = line.find('|');
    ASSERT_NE(bar, std::string::npos) << line;
    EXPECT_NE(line.substr(0, bar), held);
    EXPECT_FALSE(line.substr(bar + 1).empty());  // its standard error is still there
}

// A UDP socket bound on the address, on a port the kernel picked; its port.
int bound_udp(uint32_t addr, uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(addr);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return -1;
    port = ntohs(a.sin_port);
    return fd;
}

TEST(LocalServer, TheLoopbackPortIsFreeOnlyWhileNoSocketHoldsIt) {
    // A server bound on the loopback address or on every address holds the
    // port; once its socket closes the port is free again.
    for (const uint32_t addr : {INADDR_LOOPBACK, INADDR_ANY}) {
        uint16_t port = 0;
        const int fd = bound_udp(addr, port);
        ASSERT_GE(fd, 0);
        EXPECT_FALSE(loopback_udp_port_free(port)) << addr;
        ::close(fd);
        EXPECT_TRUE(loopback_udp_port_free(port)) << addr;
    }
}

TEST(LocalServer, OnlyTheProcessThatBoundAPortHoldsIt) {
    // This process binds a port: it holds it, on the loopback address or on
    // every address; a child of its own that bound nothing does not, nor
    // does this process once the socket is closed.
    for (const uint32_t addr : {INADDR_LOOPBACK, INADDR_ANY}) {
        uint16_t port = 0;
        const int fd = bound_udp(addr, port);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(process_holds_udp_port(getpid(), port)) << addr;
        EXPECT_FALSE(process_holds_udp_port(getpid(), static_cast<uint16_t>(port + 1))) << addr;
        const pid_t child = fork();
        if (child == 0) {
            ::close(fd);
            ::pause();
            _exit(0);
        }
        ASSERT_GT(child, 0);
        // The child closes its copy of the socket at once; wait for that.
        bool child_holds = true;
        for (int i = 0; i < 200 && child_holds; ++i) {
            child_holds = process_holds_udp_port(child, port);
            if (child_holds) ::usleep(5000);
        }
        EXPECT_FALSE(child_holds) << addr;
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(fd);
        EXPECT_FALSE(process_holds_udp_port(getpid(), port)) << addr;
    }
    EXPECT_FALSE(process_holds_udp_port(-1, 1));
}

TEST(LocalServer, OwnExecutableFolder) {
    // The running test program is found through the operating system.
    EXPECT_FALSE(own_executable_dir("").empty());
    EXPECT_FALSE(poll_local_server(-1).running);
}

}  // namespace
}  // namespace tw
