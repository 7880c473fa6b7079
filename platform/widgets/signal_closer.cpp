/*
 * Turns a noted termination signal into an ordinary closing of the windows: a notifier on the
 * wake-up descriptor calls the slot from event processing.
 */
#include "platform/widgets/signal_closer.h"

#include <QApplication>
#include <QSocketNotifier>

#include "platform/runtime/termination_signals.h"

namespace dedurovaz {

namespace {

bool closerExists = false;

} // namespace

SignalCloser::SignalCloser(QObject *parent) : QObject(parent)
{
    // A second closer gets no notifier, so active() is false and its destructor undoes nothing.
    if (closerExists)
        return;
    // Read before catchAll(), as it decides whether the destructor calls release().
    const bool caughtBefore = TerminationSignals::caught();
    if (!TerminationSignals::catchAll())
        return;
    closerExists = true;
    catchesItself_ = !caughtBefore;
    notifier_ = new QSocketNotifier(TerminationSignals::wakeUpDescriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalCloser::signalled);
}

SignalCloser::~SignalCloser()
{
    if (notifier_ == nullptr)
        return;
    delete notifier_;
    closerExists = false;
    if (catchesItself_)
        TerminationSignals::release();
}

void SignalCloser::signalled()
{
    // Emptied first, or the notifier would fire again for the same signal.
    TerminationSignals::drainWakeUps();
    emit received();
    QApplication::closeAllWindows();
}

} // namespace dedurovaz
