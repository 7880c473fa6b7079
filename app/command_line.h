#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringList>

#include "engine/show.h"

class QApplication;

namespace dedurovaz {

// The program's start before and after its QApplication exists.
//
// The command line is read before any window or display is needed, so that
// --help and --version answer on a machine without one. When there is no
// display at all the program says so in one line; when a display is named
// but no platform plugin can connect to it, Qt's fatal message becomes one
// line as well and the program exits with status 1 instead of aborting.

// The reverse-DNS name of the program: its desktop entry, icon and metainfo.
inline constexpr const char *kApplicationId = "io.github.dedurovaz.Dedurovaz";

// The variables that decide which display Qt would try.
struct DisplayEnvironment {
    QString platform;       // QT_QPA_PLATFORM
    QString display;        // DISPLAY
    QString waylandDisplay; // WAYLAND_DISPLAY
    QString saverWindow;    // XSCREENSAVER_WINDOW, the window a saver hands out

    static DisplayEnvironment current();
};

// How the program runs: the design's window, or a show of Automatic
// figures in a window the host gives (an X11 window, by its ID), or in a
// full-screen window of its own.
enum class StartMode { Window, ForeignWindow, FullScreen };

// The parsed start: the mode and the show's settings.
struct ProgramStart {
    StartMode mode = StartMode::Window;
    // The X11 window to draw into (ForeignWindow); 0 for the root window of
    // the display's default screen.
    std::uint32_t windowId = 0;
    ShowRequest show;
};

// What the command line asks for, and what to say on the way out.
struct CommandLineAnswer {
    enum class Action { Run, Exit };
    Action action = Action::Run;
    int status = 0;
    QString output; // for standard output
    QString error;  // one line for standard error
    ProgramStart start;
};

// Exit status for a command line the program does not understand.
inline constexpr int kUsageStatus = 2;
// Exit status when no display can be opened.
inline constexpr int kNoDisplayStatus = 1;

// Sets the application's name, version and desktop file name.
void describeApplication();

// Reads the arguments (the first is the program's path). Needs no
// QCoreApplication. A value out of range gets one line naming the option
// and its range, and the usage status.
CommandLineAnswer readCommandLine(const QStringList &arguments, const DisplayEnvironment &environment);

// Everything before the QApplication: describes the application, reads the
// command line, prints its answer, and prepares the one-line report of a
// display that cannot be opened. Returns the exit status when the program
// is to end here, and otherwise fills start. A start in an X11 window asks
// Qt for its X11 platform.
std::optional<int> prepareStart(int argc, char **argv, ProgramStart &start);

// Everything after the QApplication: Qt's messages go their usual way again,
// and the application carries the program's icon.
void finishStart(QApplication &application);

} // namespace dedurovaz
