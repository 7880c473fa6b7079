#pragma once

#include <string>

namespace dedurovaz {

// Where XDG_RUNTIME_DIR is not set, Qt makes a "runtime-<user>" folder in
// the temporary directory and leaves it there, and the figure file chooser
// starts in the temporary directory. This gives Qt a private folder of the
// program's own instead: hidden (its name starts with a dot, which the
// lists leave out), readable by the user alone, and taken away with all it
// holds when the program ends. With XDG_RUNTIME_DIR set it does nothing.
class PrivateRuntimeDirectory {
public:
    PrivateRuntimeDirectory();
    ~PrivateRuntimeDirectory();
    PrivateRuntimeDirectory(const PrivateRuntimeDirectory &) = delete;
    PrivateRuntimeDirectory &operator=(const PrivateRuntimeDirectory &) = delete;

    // The folder made, or empty when none was needed or it could not be made.
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

} // namespace dedurovaz
