#pragma once

#include <string>
#include <vector>

namespace dedurovaz {

// What a directory holds, as the lists need it: whether the directory can be
// listed and entered, and each visible entry (no name starting with ".")
// that is a directory or a regular file, links followed. Read in the reading
// process where one runs, because a stalled mount can block any step of it.
struct DirectoryEntries {
    enum class Kind : char { Directory = 'd', File = 'f' };
    struct Entry {
        std::string name; // the file system's bytes
        Kind kind;
    };
    // A directory that can be read and searched (read and execute permission).
    bool openable = false;
    std::vector<Entry> entries;
};

// Reads the directory here and now: whether `given` can be opened, and the
// entries of `listed`, the same directory by a path made clean without
// asking the file system (which "a/missing/.." is not).
DirectoryEntries readDirectoryEntries(const std::string &given, const std::string &listed);
// The same through the reading process, or here when none runs; a child that
// dies without answering gives a directory that cannot be opened.
DirectoryEntries readDirectoryEntriesAside(const std::string &given, const std::string &listed);
// The reading process's job: the two paths in, the entries out.
std::string directoryEntriesJob(const std::string &request);

} // namespace dedurovaz
