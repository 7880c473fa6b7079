#pragma once

#include <chrono>

namespace dedurovaz {

// The signals that ask the program to end: SIGTERM, SIGINT, SIGHUP, and
// SIGPIPE, SIGUSR1, SIGUSR2 and SIGALRM, whose default would kill the program
// where it stands and leave its runtime folder behind. Caught from the
// program's first instruction on, each one is only noted: the handler sets a
// flag and writes a byte to a pipe, the one thing a handler may safely do,
// and the program ends in its own time as the close box ends it. A signal
// the program was started with ignored (nohup's SIGHUP) stays ignored.
// Caught once for the whole process; catching again does nothing. The
// handler leaves errno as it found it.
//
// The program's own exit can be held up where no code of its runs: in a
// library blocked on a stopped display server, or on a resource that has
// run out (no thread, no descriptor, no process to be had). endWithin()
// arms a last resort for that: a timer, made at once so that it needs
// nothing later, that the first signal starts, and whose expiry ends the
// process from within the handler, with status 0 as the ordinary end has,
// after one line on the standard error and a final step that must be safe
// in a signal handler (removing the runtime folder). It rings as SIGALRM,
// told apart from a SIGALRM that a process sends.
class TerminationSignals {
public:
    // Installs the handlers; false when the pipe or a handler could not be
    // set up (the defaults then stay).
    static bool catchAll();
    // Arms the last resort; false when the timer could not be made.
    // Arming again keeps the first limit.
    static bool endWithin(std::chrono::nanoseconds limit, void (*finalStep)());
    // Puts the default handling back and closes the pipe.
    static void release();
    static bool caught();

    // True once any of the signals arrived since catchAll().
    static bool requested();
    // The pipe's read end, readable after each signal; -1 when not caught.
    static int wakeUpDescriptor();
    // Reads what the signals wrote, so the pipe waits for the next one.
    static void drainWakeUps();
};

} // namespace dedurovaz
