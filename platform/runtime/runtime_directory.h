#pragma once

#include <string>

namespace dedurovaz {

// Where XDG_RUNTIME_DIR is not set, or names no folder Qt can use, Qt makes
// a "runtime-<user>" folder in the temporary directory and leaves it there,
// and the figure file chooser starts in the temporary directory. This gives
// Qt a private folder of the program's own instead: hidden (its name starts
// with a dot, which the lists leave out), readable by the user alone, and
// taken away with all it holds when the program ends. A usable
// XDG_RUNTIME_DIR (a folder of the user's own that the user may write) is
// left alone.
class PrivateRuntimeDirectory {
public:
    PrivateRuntimeDirectory();
    ~PrivateRuntimeDirectory();
    PrivateRuntimeDirectory(const PrivateRuntimeDirectory &) = delete;
    PrivateRuntimeDirectory &operator=(const PrivateRuntimeDirectory &) = delete;

    // The folder made, or empty when none was needed or it could not be made.
    const std::string &path() const { return path_; }

    // Takes the folder of the one that exists away at once, for an exit that
    // runs no destructors; the variable points where it pointed before.
    static void removeNow();

private:
    void remove();

    std::string path_;
    bool hadVariable_ = false;
    std::string previousVariable_;
};

// True when XDG_RUNTIME_DIR names a folder Qt takes: a directory of the
// user's own that the user may write (Qt sets it to 0700 where it is not).
bool usableRuntimeDirectory(const char *path);

} // namespace dedurovaz
