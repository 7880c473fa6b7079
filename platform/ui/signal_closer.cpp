/*
 * Turns SIGTERM, SIGINT and SIGHUP into an ordinary closing of the application's windows, by way
 * of a pipe. The handler only writes a byte, since few calls are allowed inside a signal handler;
 * the notifier then wakes the event loop, where signalled() drains the pipe, emits received() and
 * closes the windows. One closer at a time holds the handlers: a second finds writeEnd set and
 * stays without a notifier.
 */
#include "platform/ui/signal_closer.h"

#include <array>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>

namespace dedurovaz {

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

// The pipe's write end for the handler; -1 while no closer is installed.
volatile std::sig_atomic_t writeEnd = -1;
int readEnd = -1;

extern "C" void onSignal(int)
{
    const int fd = writeEnd;
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already holds a wake-up; nothing is lost by dropping this one.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
}

void closePipe(int fds[2])
{
    ::close(fds[0]);
    ::close(fds[1]);
}

} // namespace

SignalCloser::SignalCloser(QObject *parent) : QObject(parent)
{
    if (writeEnd >= 0)
        return;
    int fds[2];
    // Non-blocking at both ends: the handler must not hang on a full pipe, and the draining loop
    // must end once the pipe is empty.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            closePipe(fds);
            return;
        }
    }
    readEnd = fds[0];
    writeEnd = fds[1];
    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalCloser::signalled);
}

SignalCloser::~SignalCloser()
{
    // Without a notifier this closer installed nothing, so the handlers and the pipe may belong to
    // another one.
    if (notifier_ == nullptr)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    int fds[2] = {readEnd, writeEnd};
    // Cleared before the pipe is closed, so that a handler starting from here on finds -1 and
    // writes to no closed descriptor.
    writeEnd = -1;
    readEnd = -1;
    delete notifier_;
    closePipe(fds);
}

void SignalCloser::signalled()
{
    char bytes[64];
    while (::read(readEnd, bytes, sizeof bytes) > 0) {
    }
    emit received();
    QApplication::closeAllWindows();
}

} // namespace dedurovaz
