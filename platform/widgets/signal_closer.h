#pragma once

#include <QObject>

class QSocketNotifier;

namespace dedurovaz {

// Ends the program on the termination signals (platform/runtime/
// termination_signals.h: SIGTERM, SIGINT, SIGHUP and the others whose
// default would kill it) as the close box would: the signal closes every
// window (a message box that is open, then the main window) from the event
// loop, or from a run's processing of pending events, so a run in progress
// unwinds and the program exits with status 0. The handler itself only
// notes the signal. One closer at a time. Where the program caught the
// signals before (from its first instruction), the closer takes the
// signals that came meanwhile and leaves the handlers in place when it
// goes, so that a signal during the exit is still only noted; otherwise it
// installs them and puts the defaults back. received() is emitted first, for
// a program that has no window to close (a show in a foreign window).
class SignalCloser : public QObject {
    Q_OBJECT

public:
    explicit SignalCloser(QObject *parent = nullptr);
    ~SignalCloser() override;
    SignalCloser(const SignalCloser &) = delete;
    SignalCloser &operator=(const SignalCloser &) = delete;

    // False when the pipe or the handlers could not be set up; the program
    // then keeps the default handling of the signals.
    bool active() const { return notifier_ != nullptr; }

signals:
    void received();

private:
    void signalled();

    QSocketNotifier *notifier_ = nullptr;
    bool catchesItself_ = false;
};

} // namespace dedurovaz
