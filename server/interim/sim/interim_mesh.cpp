// Interim form of the pod mesh's border test (replaced when the mesh is built).
#include "server/interim/sim/interim_mesh.h"

namespace tw {

bool ElasticQuadtreeMesh::check_projectile_border_crossing(const Vec3&, const Vec3& to, uint16_t own_pod,
                                                           uint16_t& target_pod, Vec3& crossing) const {
    uint16_t other = 0;
    for (const Cell& c : cells) {
        if (!(to.x >= c.min_x && to.x < c.max_x && to.z >= c.min_z && to.z < c.max_z)) continue;
        if (c.owner_pod == own_pod) return false;
        if (other == 0) other = c.owner_pod;
    }
    if (other == 0) return false;
    target_pod = other;
    crossing = to;
    return true;
}

}  // namespace tw
