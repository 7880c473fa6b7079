#pragma once

#include <QLoggingCategory>

namespace dedurovaz {

// "dedurovaz.drawing": the choices the drawing makes (how many workers draw
// a frame, which loop looks colours up) and its fallbacks, one line each
// with the reason. Off by default; QT_LOGGING_RULES="dedurovaz.drawing=true"
// turns it on.
Q_DECLARE_LOGGING_CATEGORY(drawingLog)

} // namespace dedurovaz
