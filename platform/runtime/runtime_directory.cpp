#include "platform/runtime/runtime_directory.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace dedurovaz {

namespace {

PrivateRuntimeDirectory *current = nullptr;

} // namespace

bool usableRuntimeDirectory(const char *path)
{
    struct stat status {};
    // Qt puts the permissions right itself where they are wrong.
    return path != nullptr && *path != '\0' && ::stat(path, &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && ::access(path, W_OK | X_OK) == 0;
}

PrivateRuntimeDirectory::PrivateRuntimeDirectory()
{
    const char *given = std::getenv("XDG_RUNTIME_DIR");
    if (usableRuntimeDirectory(given))
        return;
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error)
        return;
    std::string pattern = (temporary / ".dedurovaz-runtime-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes the folder with permissions 0700, as Qt wants of it.
    if (::mkdtemp(name.data()) == nullptr)
        return;
    path_ = name.data();
    hadVariable_ = given != nullptr;
    if (hadVariable_)
        previousVariable_ = given;
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    current = this;
}

PrivateRuntimeDirectory::~PrivateRuntimeDirectory()
{
    remove();
}

void PrivateRuntimeDirectory::removeNow()
{
    if (current != nullptr)
        current->remove();
}

void PrivateRuntimeDirectory::remove()
{
    if (current == this)
        current = nullptr;
    if (path_.empty())
        return;
    if (hadVariable_)
        ::setenv("XDG_RUNTIME_DIR", previousVariable_.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    path_.clear();
}

} // namespace dedurovaz
