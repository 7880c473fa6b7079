/*
 * Gives a new control the look and content of an existing one, the shared widget properties first
 * and then those of its kind; the overload is chosen by the arguments' static types.
 */
#include "platform/widgets/control_array.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

namespace dedurovaz {

void copyControlProperties(const QWidget &from, QWidget &to)
{
    to.setGeometry(from.geometry());
    to.setFont(from.font());
    // Only a palette set on the widget itself is copied; otherwise the new one goes on inheriting
    // its own.
    if (from.testAttribute(Qt::WA_SetPalette))
        to.setPalette(from.palette());
    to.setAutoFillBackground(from.autoFillBackground());
    to.setStyleSheet(from.styleSheet());
    to.setFocusPolicy(from.focusPolicy());
    to.setEnabled(from.isEnabled());
}

void copyControlProperties(const QLabel &from, QLabel &to)
{
    // The casts select the QWidget overload; without them this function would call itself without
    // end.
    copyControlProperties(static_cast<const QWidget &>(from), static_cast<QWidget &>(to));
    to.setText(from.text());
    to.setAlignment(from.alignment());
    to.setWordWrap(from.wordWrap());
}

void copyControlProperties(const QLineEdit &from, QLineEdit &to)
{
    copyControlProperties(static_cast<const QWidget &>(from), static_cast<QWidget &>(to));
    // The maximum length first, so that the copied text is cut as a typed
    // one would be.
    to.setMaxLength(from.maxLength());
    to.setText(from.text());
    to.setAlignment(from.alignment());
}

void copyControlProperties(const QAbstractButton &from, QAbstractButton &to)
{
    copyControlProperties(static_cast<const QWidget &>(from), static_cast<QWidget &>(to));
    to.setText(from.text());
}

} // namespace dedurovaz
