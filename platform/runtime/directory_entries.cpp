#include "platform/runtime/directory_entries.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "platform/runtime/reading_process.h"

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
    std::string_view rest(request);
    std::string given;
    std::string listed;
    if (!takeText(rest, given) || !takeText(rest, listed))
        return {};
    const DirectoryEntries read = readDirectoryEntries(given, listed);
    std::string answer(1, read.openable ? '1' : '0');
    for (const DirectoryEntries::Entry &entry : read.entries) {
        answer.push_back(static_cast<char>(entry.kind));
        appendText(answer, entry.name);
    }
    return answer;
}

DirectoryEntries readDirectoryEntriesAside(const std::string &given, const std::string &listed)
{
    if (!ReadingProcess::running())
        return readDirectoryEntries(given, listed);
    std::string request;
    appendText(request, given);
    appendText(request, listed);
    const std::optional<std::string> answer = ReadingProcess::ask(ReadingJob::Directory, request);
    DirectoryEntries result;
    if (!answer || answer->empty())
        return result;
    std::string_view rest(*answer);
    result.openable = rest.front() == '1';
    rest.remove_prefix(1);
    while (!rest.empty()) {
        const auto kind = static_cast<DirectoryEntries::Kind>(rest.front());
        rest.remove_prefix(1);
        std::string name;
        if (!takeText(rest, name))
            break;
        result.entries.push_back({std::move(name), kind});
    }
    return result;
}

} // namespace dedurovaz
