/*
 * Pins down how mesh control commands are read from single text lines, from a peer option value
 * and from a file on disk. A file passes through two stages: take_mesh_control_file removes it and
 * hands back raw lines, then parse_mesh_control_line judges each line on its own, so one refused
 * line does not stop the rest. The file tests use real files, modes and links under /tmp. The
 * topology test stands apart and checks which pod owns a ground point once pods are registered.
 */
#include "server/mesh/mesh_control.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tw {
namespace {

TEST(MeshControlLine, CommandsAndRefusals) {
    struct Case { const char* line; bool ok; MeshControlKind kind; uint16_t pod; const char* host; uint16_t port; };
    // Reading a number stops at the first character that is not a digit, so 3x gives 3 and
    // 19723abc gives 19723, but 70000 is refused rather than wrapped to 16 bits. A peer needs a
    // nonzero pod and port. Spaces and tabs separate words; a vertical tab does not.
    for (const Case& c : std::initializer_list<Case>{
             {"# fence 2\n", false, MeshControlKind::None, 0, "", 0},
             {"fence 2\n", true, MeshControlKind::Fence, 2, "", 0},
             {" \t fence\t65535 extra\r\n", true, MeshControlKind::Fence, 65535, "", 0},
             {"fence 70000", false, MeshControlKind::None, 0, "", 0},
             {"fence -1", false, MeshControlKind::None, 0, "", 0},
             {"fence", false, MeshControlKind::None, 0, "", 0},
             {"FENCE 2", false, MeshControlKind::None, 0, "", 0},
             {"peer 3 10.0.0.7 19723\n", true, MeshControlKind::Peer, 3, "10.0.0.7", 19723},
             {"peer 3x pod-c.internal 19723abc", true, MeshControlKind::Peer, 3, "pod-c.internal", 19723},
             {"peer 0 10.0.0.7 19723", false, MeshControlKind::None, 0, "", 0},
             {"peer 3 10.0.0.7 0", false, MeshControlKind::None, 0, "", 0},
             {"peer 3 10.0.0.7", false, MeshControlKind::None, 0, "", 0},
             {"peer\v3 h 1", false, MeshControlKind::None, 0, "", 0},
             {"", false, MeshControlKind::None, 0, "", 0},
         }) {
        SCOPED_TRACE(c.line);
        MeshControlCommand cmd;
        ASSERT_EQ(parse_mesh_control_line(c.line, cmd), c.ok);
        EXPECT_EQ(cmd.kind, c.kind);
        EXPECT_EQ(cmd.pod_id, c.pod);
        EXPECT_EQ(cmd.host, c.host);
        EXPECT_EQ(cmd.port, c.port);
    }
}

TEST(MeshControlOption, PeerValues) {
    uint16_t pod = 9, port = 9;
    std::string host;
    ASSERT_TRUE(parse_mesh_peer_option("2:127.0.0.1:19723", pod, host, port));
    EXPECT_EQ(pod, 2);
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(port, 19723);
    // Unlike the control line, this parser wraps: 65538 - 65536 = 2. An empty host and a port
    // without digits still succeed, while the values refused below have fewer than two colons.
    ASSERT_TRUE(parse_mesh_peer_option("65538::x", pod, host, port));
    EXPECT_EQ(pod, 2) << "low 16 bits";
    EXPECT_EQ(host, "");
    EXPECT_EQ(port, 0);
    for (const char* bad : {"", "2-127.0.0.1-19723", "2:", "2:host"})
        EXPECT_FALSE(parse_mesh_peer_option(bad, pod, host, port)) << bad;
}

TEST(MeshControlTopology, FromTheRegisteredPods) {
    struct Case { std::vector<uint16_t> pods; size_t leaves; uint16_t owner_upper_x; };
    for (const Case& c : std::initializer_list<Case>{{{1}, 1, 1}, {{1, 2, 3}, 4, 2}, {{5, 4, 3, 2, 1}, 4, 2}}) {
        ElasticQuadtreeMesh m;
        for (uint16_t p : c.pods) m.register_pod_endpoint({p});
        install_fixed_mesh_topology(m, c.pods[0]);
        EXPECT_EQ(m.leaves.size(), c.leaves);
        // The point is (10 m, -10 m), at 10000 units to the metre. Registering the pods in reverse
        // still leaves it with pod 2, so registration order does not decide this owner.
        EXPECT_EQ(m.cells.at(m.find_leaf_mm10(100000, -100000)).owner_pod, c.owner_upper_x);
        EXPECT_EQ(m.topology_version, 1u);
    }
}

// A private folder of this test, removed afterwards.
struct ControlDir {
    std::string dir;
    ControlDir() {
        // mkdtemp writes the chosen name into this array, so it cannot be a string literal.
        char tmpl[] = "/tmp/tw_meshctl_XXXXXX";
        dir = mkdtemp(tmpl);  // mode 0700
    }
    ~ControlDir() { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text, mode_t mode = 0600) {
        const std::string p = dir + "/" + name;
        // The temporary stream closes at the end of this statement, so the text is written before
        // chmod sets the exact mode, whatever the umask was.
        std::ofstream(p) << text;
        chmod(p.c_str(), mode);
        return p;
    }
};

bool exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

TEST(MeshControlFile, ConsumedOnceFromAPrivateFolder) {
    ControlDir d;
    const std::string path = d.write("mesh.ctl", "# comment\nfence 2\npeer 3 10.0.0.7 19723\npeer 0 h 1\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(take_mesh_control_file(path, lines));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "fence 2\n");
    int ok = 0;
    for (const auto& l : lines) {
        MeshControlCommand c;
        ok += parse_mesh_control_line(l, c) ? 1 : 0;
    }
    // The comment line and the peer with pod 0 are handed over like the others and fail only in
    // the parser.
    EXPECT_EQ(ok, 2);
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(exists(path + ".processing"));
    EXPECT_FALSE(take_mesh_control_file(path, lines)) << "no file";
    EXPECT_FALSE(take_mesh_control_file("", lines));

    // a 600-byte line arrives as pieces of 511 and 89 bytes
    std::string long_line(600, 'x');
    long_line += '\n';
    d.write("mesh.ctl", long_line);
    ASSERT_TRUE(take_mesh_control_file(path, lines));
    // The vector held four lines from the first file; a count of 2 shows that they are not kept.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 511u);
    EXPECT_EQ(lines[1].size(), 90u);
}

TEST(MeshControlFile, RefusesUnsafeFilesAndFolders) {
    ControlDir d;
    std::vector<std::string> lines;
    // writable by others: deleted unread
    const std::string path = d.write("mesh.ctl", "fence 2\n", 0622);
    // True means that a file was consumed, not that it held usable lines, so a caller must also
    // expect an empty list.
    ASSERT_TRUE(take_mesh_control_file(path, lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(exists(path + ".processing"));
    // a symbolic link to another file: the link is consumed, the target untouched and unread
    const std::string target = d.write("elsewhere", "fence 3\n");
    // symlink fails if the path exists, so this step relies on the first case having removed its
    // file.
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    ASSERT_TRUE(take_mesh_control_file(path, lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(exists(target));
    // a folder others may enter: deleted unread
    chmod(d.dir.c_str(), 0755);
    // The file itself has mode 0600, which leaves the folder's mode as the one reason to refuse
    // it.
    d.write("mesh.ctl", "fence 2\n");
    ASSERT_TRUE(take_mesh_control_file(path, lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(exists(path + ".processing"));
    chmod(d.dir.c_str(), 0700);
    // a folder reached through a symbolic link is not the private folder itself
    const std::string alias = d.dir + "_alias";
    ASSERT_EQ(symlink(d.dir.c_str(), alias.c_str()), 0);
    d.write("mesh.ctl", "fence 2\n");
    ASSERT_TRUE(take_mesh_control_file(alias + "/mesh.ctl", lines));
    EXPECT_TRUE(lines.empty());
    // The alias lies beside the folder, not in it, so the destructor's remove_all would leave it
    // behind.
    unlink(alias.c_str());
}

}  // namespace
}  // namespace tw
