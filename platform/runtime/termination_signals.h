#pragma once

namespace dedurovaz {

// The signals that ask the program to end: SIGTERM, SIGINT, SIGHUP, and
// SIGPIPE, SIGUSR1, SIGUSR2 and SIGALRM, whose default would kill the program
// where it stands and leave its runtime folder behind. Caught from the
// program's first instruction on, each one is only noted: the handler sets a
// flag and writes a byte to a pipe, the one thing a handler may safely do,
// and the program ends in its own time as the close box ends it. A signal
// the program was started with ignored (nohup's SIGHUP) stays ignored.
// Caught once for the whole process; catching again does nothing.
class TerminationSignals {
public:
    // Installs the handlers; false when the pipe or a handler could not be
    // set up (the defaults then stay).
    static bool catchAll();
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
