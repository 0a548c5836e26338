/*
 * Turns operator text into mesh commands and peer settings. take_mesh_control_file claims the
 * control file by renaming it and yields its lines; parse_mesh_control_line turns one such line
 * into a Peer or Fence command. Both parsers share a lenient number reader, but control lines
 * refuse ids and ports outside 1 to 65535, while the option parser keeps the low 16 bits. Nothing
 * is remembered between calls, and the topology function works only on the mesh passed to it.
 */
#include "server/mesh/mesh_control.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tw {

namespace {

constexpr mode_t kMcPrivateFolderMask = 077;   // no rights for group or others
constexpr mode_t kMcForeignWriteMask = 022;    // group or others may write

bool mc_is_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string mc_next_token(const std::string& s, size_t& i) {
    while (i < s.size() && mc_is_separator(s[i])) ++i;
    const size_t start = i;
    while (i < s.size() && !mc_is_separator(s[i])) ++i;
    return s.substr(start, i - start);
}

// Leading decimal digits after an optional sign; no digits give 0.
int64_t mc_lenient_int(const std::string& s) {
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        // Stopping here keeps v from overflowing on a long run of digits. The value is already
        // beyond 65535, so the range check still refuses it.
        if (v > 1000000000) break;  // far above any pod id or port
    }
    return neg ? -v : v;
}

bool mc_in_pod_range(int64_t v) { return v >= 1 && v <= 65535; }

std::string mc_parent_dir(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool mc_private_folder(const std::string& dir) {
    struct stat st{};
    // lstat does not follow a link, so a link that points at a folder fails the S_ISDIR test.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return st.st_uid == geteuid() && (st.st_mode & kMcPrivateFolderMask) == 0;
}

}  // namespace

bool parse_mesh_control_line(const std::string& line, MeshControlCommand& out) {
    out = MeshControlCommand{};
    size_t i = 0;
    const std::string word = mc_next_token(line, i);
    if (word.empty() || word[0] == '#') return false;
    if (word == "peer") {
        // The initialisers run left to right and each moves i past its token, so their order is
        // the word order of the line. "peer 7x hostA 9000" gives pod 7, as the digits end at the
        // x.
        const std::string pod = mc_next_token(line, i), host = mc_next_token(line, i), port = mc_next_token(line, i);
        if (pod.empty() || host.empty() || port.empty()) return false;
        const int64_t p = mc_lenient_int(pod), q = mc_lenient_int(port);
        if (!mc_in_pod_range(p) || !mc_in_pod_range(q)) return false;
        out = MeshControlCommand{MeshControlKind::Peer, static_cast<uint16_t>(p), host, static_cast<uint16_t>(q)};
        return true;
    }
    if (word == "fence") {
        const std::string pod = mc_next_token(line, i);
        const int64_t p = mc_lenient_int(pod);
        if (pod.empty() || !mc_in_pod_range(p)) return false;
        out = MeshControlCommand{MeshControlKind::Fence, static_cast<uint16_t>(p), {}, 0};
        return true;
    }
    return false;
}

bool take_mesh_control_file(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    if (path.empty()) return false;
    const std::string taken = path + ".processing";
    // rename() moves a symbolic link itself, never what it points at
    if (std::rename(path.c_str(), taken.c_str()) != 0) return false;
    if (mc_private_folder(mc_parent_dir(taken))) {
        // O_NONBLOCK keeps the open from waiting on a FIFO under this name. The checks that follow
        // use the open descriptor, so they concern the same file that is then read.
        const int fd = ::open(taken.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        struct stat st{};
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            (st.st_mode & kMcForeignWriteMask) == 0) {
            std::string piece;
            char buf[4096];
            size_t total = 0;
            for (;;) {
                const ssize_t n = ::read(fd, buf, sizeof(buf));
                if (n <= 0) break;
                for (ssize_t k = 0; k < n && total < kMeshControlMaxFileBytes; ++k, ++total) {
                    piece.push_back(buf[k]);
                    // The newline stays in the piece and counts towards its size. A line of 1000
                    // bytes becomes pieces of 511 and 489.
                    if (buf[k] == '\n' || piece.size() == kMeshControlLinePiece) {
                        lines.push_back(std::move(piece));
                        piece.clear();
                    }
                }
                if (total >= kMeshControlMaxFileBytes) break;
            }
            if (!piece.empty()) lines.push_back(std::move(piece));
        }
        if (fd >= 0) ::close(fd);
    }
    ::unlink(taken.c_str());
    // True means the file was taken, even if it was refused and lines is empty.
    return true;
}

bool parse_mesh_peer_option(const std::string& value, uint16_t& pod, std::string& host, uint16_t& port) {
    const size_t first = value.find(':');
    if (value.empty() || first == std::string::npos || first + 1 >= value.size()) return false;
    const size_t second = value.find(':', first + 1);
    if (second == std::string::npos) return false;
    // No range check here: "70000" becomes 4464 and "-1" becomes 65535.
    pod = static_cast<uint16_t>(mc_lenient_int(value.substr(0, first)) & 0xFFFF);
    host = value.substr(first + 1, second - first - 1);
    port = static_cast<uint16_t>(mc_lenient_int(value.substr(second + 1)) & 0xFFFF);
    return true;
}

void install_fixed_mesh_topology(ElasticQuadtreeMesh& mesh, uint16_t self_pod) {
    // Works on a copy, so nothing the calls below do to mesh.pod_ids can change the ids being
    // passed. Their order decides the arguments; ids after the fourth, or the third of three, are
    // not passed on.
    const std::vector<uint16_t> p = mesh.pod_ids;
    if (p.size() >= 4) mesh.configure_four_pod_quadrants(p[0], p[1], p[2], p[3]);
    else if (p.size() >= 2) mesh.configure_two_pod_vertical_split(p[0], p[1]);
    else mesh.reset_to_single_root(self_pod);
}

}  // namespace tw
