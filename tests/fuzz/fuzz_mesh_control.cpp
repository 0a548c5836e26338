// Fuzz target: the pod mesh's control file and its "--mesh-peer" option. The
// input is written as the control file in a private folder and taken the
// way the running server takes it; every line it gives is then read as a
// control command and as an option value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_scratch.h"
#include "server/mesh/mesh_control.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        std::string p = tw::fuzz::make_scratch_path("mesh_control");
        return p.substr(0, p.rfind('/')) + "/mesh_control";
    }();
    tw::fuzz::write_scratch(path, data, size);
    std::vector<std::string> lines;
    if (!tw::take_mesh_control_file(path, lines)) __builtin_trap();  // the file was there
    size_t bytes = 0;
    for (const std::string& line : lines) {
        if (line.size() > tw::kMeshControlLinePiece) __builtin_trap();
        bytes += line.size();
        tw::MeshControlCommand cmd;
        if (tw::parse_mesh_control_line(line, cmd)) {
            if (cmd.pod_id == 0 || cmd.kind == tw::MeshControlKind::None) __builtin_trap();
            if (cmd.kind == tw::MeshControlKind::Peer && cmd.port == 0) __builtin_trap();
        }
        uint16_t pod = 0, port = 0;
        std::string host;
        (void)tw::parse_mesh_peer_option(line, pod, host, port);
    }
    if (bytes > tw::kMeshControlMaxFileBytes) __builtin_trap();
    return 0;
}
