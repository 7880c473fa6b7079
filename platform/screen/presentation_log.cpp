/*
 * Lines go out at info level, below the category's default warning threshold, and without
 * quotation marks.
 */
#include "platform/screen/presentation_log.h"

namespace dedurovaz {

Q_LOGGING_CATEGORY(presentationLog, "dedurovaz.presentation", QtWarningMsg)

void notePresentation(const QString &subject, const QString &what)
{
    qCInfo(presentationLog).noquote() << QStringLiteral("%1: %2").arg(subject, what);
}

} // namespace dedurovaz
