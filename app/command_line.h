#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>

#include "app/recording.h"
#include "engine/show.h"

namespace dedurovaz {

// The program's command line, read before any window or display is needed,
// so that --help and --version answer on a machine without one: what it
// asks for, or the one line that refuses it. When there is no display at
// all it says so in one line too.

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
// full-screen window of its own, or recorded to a video file.
enum class StartMode { Window, ForeignWindow, FullScreen, Record };

// The parsed start: the mode and the show's settings.
struct ProgramStart {
    StartMode mode = StartMode::Window;
    // The X11 window to draw into (ForeignWindow); 0 for the root window of
    // the display's default screen.
    std::uint32_t windowId = 0;
    ShowRequest show;
    RecordingRequest recording;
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

// The most characters of a value that an error line shows; "..." marks
// the cut.
inline constexpr int kShownLength = 64;

// A value the user gave, as an error line shows it: on one line and
// readable, with a backslash doubled, line ends and tabs as \n, \r and \t,
// other control characters as \x1b, the invisible characters that change
// how text runs (direction overrides, joiners) and line separators as
// \u202e, and anything past kShownLength characters cut.
QString shownValue(const QString &value);

// Reads the arguments (the first is the program's path). Needs no
// QCoreApplication. A value out of range gets one line naming the option
// and its range, and the usage status; so does an argument that is no
// option, whatever else is asked. Whole numbers are decimal digits alone,
// however many leading zeros they have.
CommandLineAnswer readCommandLine(const QStringList &arguments, const DisplayEnvironment &environment);

} // namespace dedurovaz
