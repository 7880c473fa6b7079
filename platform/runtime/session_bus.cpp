/*
 * Sets a bus address in the environment unless one exists, even empty.
 */
#include "platform/runtime/session_bus.h"

#include <cstdlib>

namespace dedurovaz {

void refuseSessionBusAutolaunch()
{
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

} // namespace dedurovaz
