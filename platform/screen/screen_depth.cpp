/*
 * Compares the primary screen's depth with the least allowed and builds the refusal line.
 */
#include "platform/screen/screen_depth.h"

#include <QGuiApplication>
#include <QScreen>

namespace dedurovaz {

std::optional<QString> unsupportedScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // No screen yet counts as fit; 15 bits passes, 8 gets the message.
    if (screen == nullptr || screen->depth() >= kLeastScreenDepth)
        return std::nullopt;
    return QStringLiteral("dedurovaz: the screen has %1-bit colour; the program draws only on true-colour "
                          "screens of %2 bits or more")
        .arg(screen->depth())
        .arg(kLeastScreenDepth);
}

} // namespace dedurovaz
