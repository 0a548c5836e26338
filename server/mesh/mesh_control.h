#pragma once
// The operator's side of the pod mesh: the control file through which a dead
// peer is fenced or a peer re-pointed while the server runs, the "--mesh-peer"
// option, and the fixed cell topology every pod builds at start-up from the
// pods it knows.
#include <cstdint>
#include <string>
#include <vector>

#include "server/mesh/elastic_quadtree.h"

namespace tw {

inline constexpr size_t kMeshControlLinePiece = 511;      // bytes per applied line piece
inline constexpr size_t kMeshControlMaxFileBytes = 65536; // a larger control file is read only this far

enum class MeshControlKind : uint8_t { None = 0, Peer = 1, Fence = 2 };

struct MeshControlCommand {
    MeshControlKind kind = MeshControlKind::None;
    uint16_t pod_id = 0;   // 1-65535
    std::string host;      // "peer" only
    uint16_t port = 0;     // "peer" only, 1-65535
};

// One control line: "peer <pod> <host> <port>" or "fence <pod>"; "#" starts a
// comment. False for anything else, malformed or out of range.
bool parse_mesh_control_line(const std::string& line, MeshControlCommand& out);

// Takes the control file once: renames it to path + ".processing", reads its
// lines (each piece of at most 511 bytes a line of its own) and deletes it.
// The file is read only from a folder that this process's user owns and
// nobody else may enter (mode 0700, not a symbolic link), only when it is a
// regular file of that user that no one else may write, and never through a
// symbolic link; otherwise it is deleted unread. False when there was no
// file to take.
bool take_mesh_control_file(const std::string& path, std::vector<std::string>& lines);

// A "--mesh-peer" value "id:host:port"; false when it has no two colons or
// nothing after the first. Ids and ports read leniently (no digits: 0), low
// 16 bits kept; the host may be empty.
bool parse_mesh_peer_option(const std::string& value, uint16_t& pod, std::string& host, uint16_t& port);

// The start-up topology from the registered pods: four quadrants for four or
// more, two halves for two or three, one cell of `self_pod` otherwise.
void install_fixed_mesh_topology(ElasticQuadtreeMesh& mesh, uint16_t self_pod);

}  // namespace tw
