/*
 * Defines the drawing category; debug and info lines are off by default.
 */
#include "platform/draw/drawing_log.h"

namespace dedurovaz {

Q_LOGGING_CATEGORY(drawingLog, "dedurovaz.drawing", QtWarningMsg)

} // namespace dedurovaz
