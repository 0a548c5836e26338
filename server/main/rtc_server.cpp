/*
 * Completes Impl so the destructor can delete it; start always fails.
 */
#include "server/main/rtc_server.h"

namespace tw {

struct RtcServer::Impl {};

RtcServer::~RtcServer() { delete impl_; }

bool RtcServer::start(uint16_t, const std::string&) { return false; }

}  // namespace tw
