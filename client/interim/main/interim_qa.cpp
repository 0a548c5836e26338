// Interim QA services (see interim_qa.h).
#include "client/interim/main/interim_qa.h"

namespace tw {
void qa_poll_remote_server_telemetry(bool) {}
}  // namespace tw
