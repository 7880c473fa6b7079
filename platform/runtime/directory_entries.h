#pragma once

#include <string>
#include <vector>

namespace dedurovaz {

class Reader;

// What a directory holds, as the lists need it: whether the directory can be
// listed and entered, and each visible entry (no name starting with ".")
// that is a directory or a regular file, links followed. The program reads
// it through its reader (reader.h), because a stalled mount can block any
// step of it.
struct DirectoryEntries {
    enum class Kind : char { Directory = 'd', File = 'f' };
    struct Entry {
        std::string name; // the file system's bytes
        Kind kind;
    };
    // A directory that can be read and searched (read and execute permission).
    bool openable = false;
    // No read could be made at all: the reader refused it.
    bool refused = false;
    std::vector<Entry> entries;
};

// Reads the directory here and now: whether `given` can be opened, and the
// entries of `listed`, the same directory by a path made clean without
// asking the file system (which "a/missing/.." is not).
DirectoryEntries readDirectoryEntries(const std::string &given, const std::string &listed);
// The same through a reader; a read that gets no answer gives a directory
// that cannot be opened.
DirectoryEntries readDirectoryEntries(Reader &reader, const std::string &given, const std::string &listed);
// The reading job behind it: the two paths in, the entries out.
std::string directoryEntriesJob(const std::string &request);

} // namespace dedurovaz
