// Interim: the agent endpoint's state JSON, until the full state report
// comes; it reports the session, the own warrior, the rights and the
// autopilot.
#pragma once

#include <string>

namespace tw {

struct ClientApp;

std::string qa_build_state_json(const ClientApp& a);

}  // namespace tw
