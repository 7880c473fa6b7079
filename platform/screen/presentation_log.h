#pragma once

#include <QLoggingCategory>
#include <QString>

namespace dedurovaz {

// How frames reach the screen: which path each surface took (shared memory
// through a descriptor or a System V segment, plain puts, the backing
// store), why it fell back, and how many frames it put each second. Off by
// default; QT_LOGGING_RULES="dedurovaz.presentation=true" turns it on.
Q_DECLARE_LOGGING_CATEGORY(presentationLog)

// One line of it: "subject: what".
void notePresentation(const QString &subject, const QString &what);

} // namespace dedurovaz
