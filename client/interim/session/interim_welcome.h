#pragma once
// Interim form of the Welcome handler, the least the session needs until
// the server message handlers are built: the session identity, the region
// reset on a new region, the tuning copy, the level descriptor, the welcomed
// flag and the crew invite's arming. Announcements, the updater check, the
// agent permission rule and the arena preference request are not here.
#include "client/session/session.h"

namespace tw {

void handle_welcome(ClientSession& s, const WelcomeMsg& w);

}  // namespace tw
