/*
 * Turns the program's messages into blocking boxes and beeps.
 */
#include "platform/widgets/message_service.h"

#include <QApplication>
#include <QMessageBox>

namespace dedurovaz {

void MessageBoxService::message(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Dedurovaz"), text, QMessageBox::Ok, parent_);
    // Without this Qt guesses the format and may render a text that holds tags as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void MessageBoxService::beep()
{
    QApplication::beep();
}

} // namespace dedurovaz
