// What the client tells of its own process: the time since it started and
// its resident memory, for the start-up and exit log lines.
#pragma once

#include <string_view>

namespace tw::glue {

// Seconds since the program's static initialisation (its start, for the
// log's purposes).
double seconds_since_start();

struct ResidentMemory {
    bool valid = false;
    double now_mb = 0.0;   // VmRSS
    double peak_mb = 0.0;  // VmHWM
};

// Reads the resident and peak resident sizes from the text of a
// /proc/<pid>/status file. A missing, malformed or absurd field leaves the
// result invalid.
ResidentMemory parse_resident_memory(std::string_view status_text);

// This process's resident memory (bounded read of /proc/self/status).
ResidentMemory resident_memory();

}  // namespace tw::glue
