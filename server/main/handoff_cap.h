#pragma once
// The hard cap on a reliable hand-off queue (what the tick thread queues for
// a network thread: messages, closes, disconnects). Commands are never
// dropped one by one, since a reliable stream with a hole in it is worse than
// none; when the queue is over its cap, the connection with the largest
// backlog is cut off instead: every command waiting for it is taken out (and
// freed), and the caller queues one disconnect for it. This repeats until the
// queue, with those disconnects, is within the cap again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace tw {

struct HandoffCap {
    size_t max_commands = 0;  // commands waiting, disconnects included
    size_t max_bytes = 0;     // payload bytes waiting
};

// What one command weighs against the cap.
struct HandoffWeight {
    uint32_t conn = 0;
    size_t bytes = 0;
};

inline bool handoff_over_cap(const HandoffCap& cap, size_t commands, size_t bytes) {
    return commands > cap.max_commands || bytes > cap.max_bytes;
}

// Counts a cut-off; the first one of a queue is logged (to `log` unless null),
// the later ones only counted. `queue` names the queue, `peer` the kind of peer.
inline void note_handoff_cut_off(uint64_t& count, FILE* log, const char* queue, const char* peer,
                                 const HandoffCap& cap, uint32_t conn) {
    if (count++ != 0 || log == nullptr) return;
    std::fprintf(log,
                 "[server] %s hand-off queue over its cap (%zu commands, %zu bytes): %s %u with the largest "
                 "backlog cut off; later cut-offs are only counted\n",
                 queue, cap.max_commands, cap.max_bytes, peer, static_cast<unsigned>(conn));
    std::fflush(log);
}

// Cuts connections off `commands` (largest byte backlog first, then most
// commands, then lowest id) until `commands.size() + cut.size()` and the
// bytes left are within `cap`. `weigh(c)` names a command's connection and
// payload bytes; `release(c)` frees what a removed command holds. The ids
// cut are appended to `cut`, in the order they were cut; the order of the
// commands kept is unchanged. Runs only past the cap, so it may allocate.
template <typename Command, typename Weigh, typename Release>
void cut_largest_backlogs(std::vector<Command>& commands, const HandoffCap& cap, std::vector<uint32_t>& cut,
                          Weigh weigh, Release release) {
    struct Backlog {
        uint32_t conn = 0;
        size_t commands = 0;
        size_t bytes = 0;
    };
    size_t total_bytes = 0;
    for (const Command& c : commands) total_bytes += weigh(c).bytes;
    const size_t cut_before = cut.size();
    while (!commands.empty() && handoff_over_cap(cap, commands.size() + (cut.size() - cut_before), total_bytes)) {
        std::vector<Backlog> backlogs;
        for (const Command& c : commands) {
            const HandoffWeight w = weigh(c);
            Backlog* b = nullptr;
            for (Backlog& x : backlogs) {
                if (x.conn == w.conn) b = &x;
            }
            if (b == nullptr) b = &backlogs.emplace_back(Backlog{w.conn, 0, 0});
            ++b->commands;
            b->bytes += w.bytes;
        }
        const Backlog* worst = &backlogs.front();
        for (const Backlog& b : backlogs) {
            const bool larger = b.bytes != worst->bytes       ? b.bytes > worst->bytes
                                : b.commands != worst->commands ? b.commands > worst->commands
                                                                : b.conn < worst->conn;
            if (larger) worst = &b;
        }
        const uint32_t conn = worst->conn;
        total_bytes -= worst->bytes;
        size_t keep = 0;
        for (size_t i = 0; i < commands.size(); ++i) {
            if (weigh(commands[i]).conn == conn) {
                release(commands[i]);
                continue;
            }
            if (keep != i) commands[keep] = commands[i];
            ++keep;
        }
        commands.resize(keep);
        cut.push_back(conn);
    }
}

}  // namespace tw
