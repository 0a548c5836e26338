// Interim: the server telemetry poll of the QA subsystem, until it comes.
#pragma once

namespace tw {
void qa_poll_remote_server_telemetry(bool force);
}  // namespace tw
