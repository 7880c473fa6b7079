#pragma once

#include <string>

#include <sys/types.h>

namespace dedurovaz {

// Where XDG_RUNTIME_DIR is not set, or names no folder Qt can use, Qt makes
// a "runtime-<user>" folder in the temporary directory and leaves it there,
// and the figure file chooser starts in the temporary directory. This gives
// Qt a private folder of the program's own instead: hidden (its name starts
// with a dot, which the lists leave out), readable by the user alone, in
// TMPDIR when that names a folder by an absolute path and in the system's
// temporary directory otherwise (Qt would take an empty or relative TMPDIR
// as the current folder, or the root). A usable XDG_RUNTIME_DIR (a folder
// of the user's own that the user may write) is left alone.
//
// The folder goes, with all it holds, on every way out:
// - the destructor, and an exit hook for an exit() that does not unwind
//   main (Qt's platform plugins exit so when their display goes away);
// - a hook on the fatal signals (an abort in a library, a crash), which
//   removes it before the signal's own action;
// - for what no code of the program's sees (SIGKILL), a watcher: a process
//   forked with the folder, before Qt starts a thread, that does nothing
//   but wait on a pipe whose other end only the program holds. The kernel
//   closes that end when the program ends, however it ends; the watcher
//   then removes the folder and exits. It is in a process group of its own,
//   so a signal to the program's group does not end it first, and it ends
//   at the program's own clean exit. Where it cannot be forked (no process
//   may be made) the folder still goes on every other way out.
// One folder at a time in a process.
class PrivateRuntimeDirectory {
public:
    PrivateRuntimeDirectory();
    ~PrivateRuntimeDirectory();
    PrivateRuntimeDirectory(const PrivateRuntimeDirectory &) = delete;
    PrivateRuntimeDirectory &operator=(const PrivateRuntimeDirectory &) = delete;

    // The folder made, or empty when none was needed or it could not be made.
    const std::string &path() const { return path_; }
    // The watcher's process, or 0 when there is none.
    pid_t watcher() const { return watcher_; }

    // Takes the folder of the one that exists away at once, for an exit that
    // runs no destructors; the variable points where it pointed before.
    static void removeNow();
    // The same from a signal handler: removes the folder with system calls
    // alone, and leaves the variable and the watcher as they are.
    static void removeFromSignalHandler();

private:
    void remove();

    std::string path_;
    bool hadVariable_ = false;
    std::string previousVariable_;
    pid_t watcher_ = 0;
    int watcherPipe_ = -1;
};

// True when XDG_RUNTIME_DIR names a folder Qt takes: a directory of the
// user's own that the user may write (Qt sets it to 0700 where it is not).
bool usableRuntimeDirectory(const char *path);

// The folder the private runtime folder goes in: TMPDIR when it names a
// directory by an absolute path, else the system's temporary directory.
std::string temporaryDirectory();

} // namespace dedurovaz
