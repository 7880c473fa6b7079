#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "app/command_line.h"

class QApplication;

namespace dedurovaz {

// The program's start before and after its QApplication exists. The
// command line is read first; then Qt's messages are held while the
// QApplication is made, because a platform plugin that cannot connect
// first warns and then ends the program with a fatal message of several
// lines: that becomes one line, and the program exits with status 1
// instead of aborting, leaving nothing behind.

// The reverse-DNS name of the program: its desktop entry, icon and metainfo.
inline constexpr const char *kApplicationId = "io.github.dedurovaz.Dedurovaz";

// Sets the application's name, version and desktop file name.
void describeApplication();

// The scale factors the program draws at through QT_SCALE_FACTOR, which Qt
// multiplies into every screen's own: beyond them the surface holds memory
// for nothing, or the window's controls no longer fit a screen.
inline constexpr double kMinScaleFactor = 0.25;
inline constexpr double kMaxScaleFactor = 8;

// What the start makes of QT_SCALE_FACTOR (nothing: not set) before Qt
// reads it: a number within the range is left as it is; one beyond it is
// replaced by the nearest end; anything else, not a number, zero, below it
// or not finite, is taken away, so Qt uses the screens' own scale. Each
// change comes with its one line.
struct ScaleFactorChoice {
    bool change = false;
    std::optional<QByteArray> value; // with change: the new value, or nothing to unset it
    QString warning;
};
ScaleFactorChoice chooseScaleFactor(const std::optional<QByteArray> &variable);

// Everything before the QApplication: describes the application, reads the
// command line, prints its answer, and prepares the one-line report of a
// display that cannot be opened. Returns the exit status when the program
// is to end here, and otherwise fills start. A start in an X11 window asks
// Qt for its X11 platform, and a scale factor the program cannot draw at
// is mended, with a warning.
std::optional<int> prepareStart(int argc, char **argv, ProgramStart &start);

// Everything after the QApplication: Qt's messages go their usual way again,
// and the application carries the program's icon.
void finishStart(QApplication &application);

} // namespace dedurovaz
