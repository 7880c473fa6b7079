#include "app/show_start.h"

#include <cstdio>
#include <memory>

#include <QColor>

#include "app/show_host.h"
#include "engine/run.h"
#include "engine/run_host.h"
#include "platform/runtime/random_source.h"
#include "platform/screen/x11/foreign_window.h"
#include "platform/screen/full_screen_surface.h"
#include "platform/widgets/signal_closer.h"

namespace dedurovaz {

int startShow(const ProgramStart &start, TimeServices time)
{
    bool signalled = false;
    SignalCloser closeOnSignal;
    QObject::connect(&closeOnSignal, &SignalCloser::received, [&signalled] { signalled = true; });

    std::unique_ptr<FullScreenSurface> fullScreen;
    std::unique_ptr<ForeignWindow> foreign;
    ShowSurface *surface = nullptr;
    if (start.mode == StartMode::FullScreen) {
        fullScreen = std::make_unique<FullScreenSurface>(
            QColor(redOf(kBackColor), greenOf(kBackColor), blueOf(kBackColor)));
        fullScreen->showOnScreen();
        surface = fullScreen.get();
    } else {
        ForeignWindow::Opening opening = ForeignWindow::open(start.windowId, kBackColor, kShowShortestSide);
        if (!opening.window) {
            const QByteArray line = opening.error.toLocal8Bit() + '\n';
            std::fputs(line.constData(), stderr);
            return 1;
        }
        foreign = std::move(opening.window);
        surface = foreign.get();
    }

    // Each show of its own unless the user asks for one again: a saver host
    // starts one program for each monitor, all in the same moment.
    ShowRequest request = start.show;
    if (!request.seed)
        request.seed = systemSeed();
    SeededRandom random;
    SurfaceShowHost host(*surface, time, signalled);
    runShow(request, {time.clock, time.steadyClock, random, surface->canvas()}, host);
    return 0;
}

} // namespace dedurovaz
