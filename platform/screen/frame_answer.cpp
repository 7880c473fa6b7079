#include "platform/screen/frame_answer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTimer>
#include <QVersionNumber>
#include <QWindow>

namespace dedurovaz {

namespace {

// Qt's own wait for an answer that does not come (a window on no output
// gets none) before it counts the window as not shown.
constexpr int kAnswerBoundMs = 100;

// Notes the window's next update request, and holds it back: a repaint
// now would ask for another answer.
class UpdateRequestSeen final : public QObject {
public:
    bool seen = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return false;
        seen = true;
        return true;
    }
};

bool framesMayBeFreedTwice()
{
    static const bool mayBe = QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
                              QLibraryInfo::version() < QVersionNumber(6, 4, 3);
    return mayBe;
}

} // namespace

void awaitFrameAnswer(QWindow *window)
{
    if (window == nullptr || !window->isExposed() || !framesMayBeFreedTwice())
        return;
    // The plugin delivers an update request asked for while a frame waits
    // for its answer only once the answer is in, and at once otherwise.
    UpdateRequestSeen filter;
    window->installEventFilter(&filter);
    window->requestUpdate();
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(kAnswerBoundMs);
    while (!filter.seen && deadline.isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    window->removeEventFilter(&filter);
}

} // namespace dedurovaz
