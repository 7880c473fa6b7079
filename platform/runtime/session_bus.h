#pragma once

namespace dedurovaz {

// Where no D-Bus session bus is named (DBUS_SESSION_BUS_ADDRESS unset), the
// D-Bus library that Qt uses starts one on an X display when Qt first asks
// for the bus: it runs dbus-launch, whose daemon lives on as long as the X
// server does, and which leaves a record of it in the user's home for every
// display. The program needs no bus of its own (the accessibility bridge
// finds a screen reader's bus through the session bus that the desktop
// runs, or the X server's root window), so where none is named it names a
// bus that cannot be had ("disabled:"), and Qt's requests fail at once
// instead. A bus that is named is left alone.
void refuseSessionBusAutolaunch();

} // namespace dedurovaz
