// The one application object.
#include "client/main/client_app.h"

namespace tw {
ClientApp g_app;
}  // namespace tw
