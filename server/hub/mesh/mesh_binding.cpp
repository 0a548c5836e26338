// The hub's binding to the pod mesh and the operator's control file.
#include <cstdio>

#include "server/hub/travel/region_manager.h"
#include "server/mesh/mesh_control.h"

namespace tw {

// The mesh and the bus are kept as plain pointers, so both must stay alive for as long as the hub
// uses them.
void RegionManager::configure_spatial_mesh(uint16_t pod_id, ElasticQuadtreeMesh* mesh, MeshHaloBus* bus,
                                           uint64_t region_id) {
    mesh_pod_id = pod_id;
    mesh_quadtree = mesh;
    mesh_bus = bus;
    mesh_region_id = region_id;
    for (auto& [id, s] : sessions) {
        // Sessions opened before the mesh was configured still have home pod 0. They are claimed
        // for this pod, since the inbound checks compare a message's sender with home_pod. A home
        // pod already set is kept.
        if (s.home_pod == 0) s.home_pod = pod_id;
    }
    if (ArenaSim* region = region_sim(region_id)) region->configure_mesh_cell(pod_id, mesh);
}

size_t RegionManager::process_mesh_control_file(const std::string& path) {
    if (path.empty()) return 0;
    std::vector<std::string> lines;
    if (!take_mesh_control_file(path, lines)) return 0;
    size_t done = 0;
    for (const std::string& line : lines) {
        if (apply_mesh_control_command(line)) ++done;
    }
    return done;
}

bool RegionManager::apply_mesh_control_command(const std::string& line) {
    MeshControlCommand c;
    if (!parse_mesh_control_line(line, c)) return false;
    if (c.kind == MeshControlKind::Peer) {
        // A failed registration returns before the quadtree is touched, so the mesh does not learn
        // an endpoint the bus has refused.
        if (mesh_bus == nullptr || !mesh_bus->register_peer_nonblocking(c.pod_id, c.host, c.port)) return false;
        if (mesh_quadtree != nullptr) {
            PodEndpoint e;
            e.pod_id = c.pod_id;
            e.region_id = mesh_region_id;
            e.host = c.host;
            e.halo_port = c.port;
            mesh_quadtree->register_pod_endpoint(e);
        }
        // The host came from the operator's file: printed only as far as it is plain.
        std::string shown;
        // Control characters, spaces and bytes from 0x7F up become '?', whether char is signed or
        // not: a host of "a", newline, "b" prints as "a?b" and cannot start a log line of its own.
        for (char ch : c.host) shown.push_back(ch > ' ' && ch < 0x7F ? ch : '?');
        std::fprintf(stderr, "[mesh-ctl] pod %u re-pinned peer %u endpoint to %s:%u\n",
                     static_cast<unsigned>(mesh_pod_id), static_cast<unsigned>(c.pod_id), shown.c_str(),
                     static_cast<unsigned>(c.port));
        return true;
    }
    if (c.kind == MeshControlKind::Fence) {
        const int64_t restored = fence_terminated_peer(c.pod_id);
        std::fprintf(stderr, "[mesh-ctl] pod %u fenced terminated peer %ld (%zu staged transfer(s) restored)\n",
                     static_cast<unsigned>(mesh_pod_id), static_cast<long>(c.pod_id), static_cast<size_t>(restored));
        return true;
    }
    return false;
}

std::vector<RegionManager::MeshPlayerTransferNotice> RegionManager::drain_mesh_player_transfers() {
    // Moving the list into the result leaves the member empty, so each notice is handed out once.
    return std::move(mesh_player_transfers);
}

}  // namespace tw
