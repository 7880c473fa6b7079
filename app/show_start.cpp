#include "app/show_start.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include "app/show_host.h"
#include "engine/run.h"
#include "engine/run_host.h"
#include "platform/runtime/random_source.h"
#include "platform/runtime/session_claim.h"
#include "platform/screen/x11/foreign_window.h"
#include "platform/screen/full_screen_surface.h"
#include "platform/screen/presentation_log.h"
#include "platform/widgets/signal_closer.h"

namespace dedurovaz {

namespace {

// Screens take seeds this far apart: a set takes the next seed in turn, and
// no show lasts 2^32 sets.
constexpr std::uint64_t kScreenSeedStep = std::uint64_t{1} << 32U;

// The show on one screen: a full-screen surface there, with figures of its
// own, made from a seed of its own.
class ScreenShow {
public:
    ScreenShow(QScreen *screen, const ShowRequest &request, TimeServices time, const bool &stop)
        : screen_(screen),
          surface_(QColor(redOf(kBackColor), greenOf(kBackColor), blueOf(kBackColor)), screen),
          services_{time.clock, time.steadyClock, random_, surface_.canvas()}, host_(surface_, time, stop)
    {
        surface_.showOnScreen();
        run_ = std::make_unique<ShowRun>(request, services_, host_);
    }

    bool step() { return run_->step(); }
    void setPaced(bool paced) { host_.setPaced(paced); }
    // The screen has gone, or shows nothing now; Qt has moved the window to
    // another one.
    bool screenGone() const
    {
        return screen_.isNull() || !QGuiApplication::screens().contains(screen_.data()) || !usable(screen_.data());
    }
    // Where no monitor is on, Qt stands a screen of no size in for them.
    static bool usable(const QScreen *screen) { return !screen->geometry().isEmpty(); }
    QScreen *screen() const { return screen_.data(); }

private:
    QPointer<QScreen> screen_;
    FullScreenSurface surface_;
    SeededRandom random_;
    RunServices services_;
    SurfaceShowHost host_;
    std::unique_ptr<ShowRun> run_;
};

// A show on every screen, following screens that come and go, until one of
// them ends; only the first screen's host paces, so every screen gets the
// frame rate of one.
void showOnEveryScreen(ShowRequest request, TimeServices time, const bool &stop)
{
    bool screensChanged = true;
    QObject::connect(qApp, &QGuiApplication::screenAdded, [&screensChanged] { screensChanged = true; });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, [&screensChanged] { screensChanged = true; });
    std::vector<std::unique_ptr<ScreenShow>> shows;
    const std::uint64_t firstSeed = request.seed.value_or(0);
    std::uint64_t screensMade = 0;
    for (;;) {
        if (screensChanged) {
            screensChanged = false;
            std::erase_if(shows, [](const std::unique_ptr<ScreenShow> &show) { return show->screenGone(); });
            for (QScreen *screen : QGuiApplication::screens()) {
                if (!ScreenShow::usable(screen))
                    continue;
                const auto onIt = [screen](const std::unique_ptr<ScreenShow> &show) { return show->screen() == screen; };
                if (std::any_of(shows.begin(), shows.end(), onIt))
                    continue;
                request.seed = firstSeed + screensMade * kScreenSeedStep;
                ++screensMade;
                shows.push_back(std::make_unique<ScreenShow>(screen, request, time, stop));
            }
            for (std::size_t i = 0; i < shows.size(); ++i)
                shows[i]->setPaced(i == 0);
            notePresentation(QStringLiteral("full-screen show"),
                             shows.empty() ? QStringLiteral("no monitor is on; waiting for one")
                                           : shows.size() == 1 ? QStringLiteral("on 1 screen")
                                                              : QStringLiteral("on %1 screens").arg(shows.size()));
        }
        if (shows.empty()) {
            if (stop)
                return;
            // Nothing to draw on: sleep until an event (a screen, a signal).
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            continue;
        }
        for (const std::unique_ptr<ScreenShow> &show : shows)
            if (!show->step())
                return;
    }
}

// The display the full-screen show is on, as the name of its claim: the
// Wayland socket's path, or the X11 display's name.
std::string displayClaimName()
{
    const QString platform = QGuiApplication::platformName();
    QByteArray display;
    if (platform == QLatin1String("wayland")) {
        const QByteArray socket = qgetenv("WAYLAND_DISPLAY").isEmpty() ? "wayland-0" : qgetenv("WAYLAND_DISPLAY");
        display = socket.startsWith('/') ? socket : qgetenv("XDG_RUNTIME_DIR") + '/' + socket;
    } else {
        display = qgetenv("DISPLAY");
    }
    return "fullscreen-" + platform.toStdString() + "-" + display.toStdString();
}

} // namespace

int startShow(const ProgramStart &start, TimeServices time)
{
    bool signalled = false;
    SignalCloser closeOnSignal;
    QObject::connect(&closeOnSignal, &SignalCloser::received, [&signalled] { signalled = true; });

    // Each show of its own unless the user asks for one again: a saver host
    // starts one program for each monitor, all in the same moment.
    ShowRequest request = start.show;
    if (!request.seed)
        request.seed = systemSeed();
    if (start.mode == StartMode::FullScreen) {
        // An idle tool may start the show again while one is up (its idle
        // time ran out again, or it waits for the command to end and starts
        // it anew): a second show on top would need a second key to end it.
        std::optional<SessionClaim> claim;
        if (SessionClaim::take(displayClaimName(), claim) == SessionClaim::Outcome::HeldElsewhere) {
            std::fputs("dedurovaz: a full-screen show is on this display already\n", stderr);
            return 0;
        }
        showOnEveryScreen(request, time, signalled);
        return 0;
    }

    ForeignWindow::Opening opening = ForeignWindow::open(start.windowId, kBackColor, kShowShortestSide);
    if (!opening.window) {
        const QByteArray line = opening.error.toLocal8Bit() + '\n';
        std::fputs(line.constData(), stderr);
        return 1;
    }
    SeededRandom random;
    SurfaceShowHost host(*opening.window, time, signalled);
    runShow(request, {time.clock, time.steadyClock, random, opening.window->canvas()}, host);
    return 0;
}

} // namespace dedurovaz
