#include "platform/runtime/directory_entries.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "platform/runtime/reader.h"
#include "platform/runtime/reading_wire.h"

namespace dedurovaz {

DirectoryEntries readDirectoryEntries(const std::string &given, const std::string &listed)
{
    DirectoryEntries result;
    std::error_code error;
    result.openable = !given.empty() && std::filesystem::is_directory(given, error) &&
                      ::access(given.c_str(), R_OK | X_OK) == 0;
    const std::filesystem::path directory(listed);
    // An entry that cannot be examined (a link loop, an entry gone in the
    // meantime) is left out. An entry's type comes with the directory's own
    // listing where the file system gives it, so only links (and file
    // systems that give no type) cost a look at each entry: that look is most
    // of a large directory's time.
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().native();
        if (name.empty() || name.front() == '.')
            continue;
        std::error_code typeError;
        if (it->is_directory(typeError))
            result.entries.push_back({std::move(name), DirectoryEntries::Kind::Directory});
        else if (it->is_regular_file(typeError))
            result.entries.push_back({std::move(name), DirectoryEntries::Kind::File});
    }
    return result;
}

std::string directoryEntriesJob(const std::string &request)
{
    DirectoryRequest paths;
    if (!decode(request, paths))
        return {};
    return encode(readDirectoryEntries(paths.given, paths.listed));
}

DirectoryEntries readDirectoryEntries(Reader &reader, const std::string &given, const std::string &listed)
{
    const ReadingAnswer answer = reader.ask(ReadingJob::Directory, encode(DirectoryRequest{given, listed}));
    DirectoryEntries result;
    if (answer.kind == ReadingAnswer::Kind::Refused)
        result.refused = true;
    else if (answer.kind != ReadingAnswer::Kind::Answered || !decode(answer.bytes, result))
        result = {};
    return result;
}

} // namespace dedurovaz
