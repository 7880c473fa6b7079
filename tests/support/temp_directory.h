#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes out of scope. Tests write their
// fixture files into it.
namespace dedurovaz::testing {

class TempDirectory {
public:
    TempDirectory()
    {
        static std::atomic<int> counter{0};
        const auto base = std::filesystem::temp_directory_path();
        do {
            path_ = base / ("dedurovaz-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        } while (!std::filesystem::create_directory(path_));
    }
    ~TempDirectory()
    {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDirectory(const TempDirectory &) = delete;
    TempDirectory &operator=(const TempDirectory &) = delete;

    const std::filesystem::path &path() const { return path_; }

    // Writes the bytes exactly as given (no line-end translation).
    std::filesystem::path write(const std::string &name, std::string_view content) const
    {
        const auto file = path_ / name;
        std::ofstream out(file, std::ios::binary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        return file;
    }

private:
    std::filesystem::path path_;
};

// Permission bits do not stop the superuser, so tests of unreadable files
// are meaningless there.
inline bool permissionsAreEnforced()
{
    return ::geteuid() != 0;
}

// The number of open file descriptors of this process, or -1 where the
// system does not show them.
inline int openDescriptorCount()
{
    std::error_code error;
    std::filesystem::directory_iterator it("/proc/self/fd", error);
    if (error)
        return -1;
    int count = 0;
    for (; it != std::filesystem::directory_iterator(); it.increment(error))
        ++count;
    return count;
}

} // namespace dedurovaz::testing
