/*
 * Makes a temporary folder at construction, points XDG_RUNTIME_DIR at it and undoes both at
 * destruction; path_ links the two, as it is set only once the folder exists.
 */
#include "app/runtime_directory.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace dedurovaz {

PrivateRuntimeDirectory::PrivateRuntimeDirectory()
{
    const char *given = std::getenv("XDG_RUNTIME_DIR");
    // A variable that is set but empty counts as not set.
    if (given != nullptr && *given != '\0')
        return;
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error)
        return;
    std::string pattern = (temporary / ".dedurovaz-runtime-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkdtemp writes the final name over the X's in place, so it needs a writable, null-terminated
    // buffer.
    name.push_back('\0');
    // mkdtemp makes the folder with permissions 0700, as Qt wants of it.
    if (::mkdtemp(name.data()) == nullptr)
        return;
    path_ = name.data();
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
}

PrivateRuntimeDirectory::~PrivateRuntimeDirectory()
{
    if (path_.empty())
        return;
    ::unsetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace dedurovaz
