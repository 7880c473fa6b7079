#pragma once

#include "app/command_line.h"
#include "platform/runtime/clock.h"

namespace dedurovaz {

// Runs the show that the start asks for until its host ends it: in the X11
// window it names (or the root window), or in a full-screen window of its
// own on every screen. One full-screen show at a time on a display: a second
// one says so in one line and ends at once with status 0. SIGTERM, SIGINT
// and SIGHUP end it within a frame. Needs the QApplication. Returns the
// program's exit status: 0, or 1 with one line on standard error when the
// X11 window cannot be drawn into.
int startShow(const ProgramStart &start, TimeServices time);

} // namespace dedurovaz
