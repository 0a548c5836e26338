// The agent endpoint's state report.
#pragma once

#include <string>

namespace tw {

struct ClientApp;

std::string qa_build_state_json(const ClientApp& a);

}  // namespace tw
