#include "platform/screen/full_screen_surface.h"

#include <cmath>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "platform/screen/frame_answer.h"

namespace dedurovaz {

FullScreenSurface::FullScreenSurface(const QColor &backColor, QScreen *screen)
{
    setBackColor(backColor);
    setCursor(Qt::BlankCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Motion without a button pressed ends the show too.
    setMouseTracking(true);
    setWindowTitle(QStringLiteral("Dedurovaz"));
    if (screen)
        setScreen(screen);
}

FullScreenSurface::~FullScreenSurface() { awaitFrameAnswer(windowHandle()); }

void FullScreenSurface::showOnScreen()
{
    // Without a window manager, X11 has no full-screen state: the window
    // covers the screen by its geometry then.
    if (const QScreen *screen = this->screen())
        setGeometry(screen->geometry());
    showFullScreen();
    // The figures are placed within the surface's size, so the set-up waits
    // for the size the window system gives; a window system that never
    // shows the window still gets a show after the wait. The wait sleeps
    // until an event comes or the time is up.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(2000);
    const QSize screen = this->screen() ? this->screen()->size() : QSize();
    const auto shown = [this, screen] {
        const QWindow *window = windowHandle();
        return window && window->isExposed() && (screen.isEmpty() || size() == screen);
    };
    while (deadline.isActive() && !closed_ && !shown())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    activateWindow();
    setFocus();
}

void FullScreenSurface::presentAll() { SurfaceWidget::present(QRegion(rect())); }

void FullScreenSurface::keyPressEvent(QKeyEvent *event)
{
    closed_ = true;
    event->accept();
}

void FullScreenSurface::mousePressEvent(QMouseEvent *event)
{
    closed_ = true;
    event->accept();
}

void FullScreenSurface::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    const QPointF now = event->position();
    if (!pointerSeen_) {
        pointerSeen_ = now;
        return;
    }
    const QPointF moved = now - *pointerSeen_;
    if (std::abs(moved.x()) > kMotionSlack || std::abs(moved.y()) > kMotionSlack)
        closed_ = true;
}

void FullScreenSurface::closeEvent(QCloseEvent *event)
{
    closed_ = true;
    // Qt hides the window once the close is accepted.
    awaitFrameAnswer(windowHandle());
    event->accept();
}

} // namespace dedurovaz
