// One step of the input test script (TW_INPUT_SCRIPT): the application
// object holds the parsed steps; the QA layer parses and runs them
// (client/qa/input_script.h).
#pragma once

#include <cstdint>
#include <string>

namespace tw {

struct InputScriptStep {
    uint64_t frame = 0;
    std::string action;
};

}  // namespace tw
