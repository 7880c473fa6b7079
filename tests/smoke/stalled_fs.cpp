// A file system that stalls, as a network mount does when its server stops
// answering: stalled.txt opens but never answers a read, the directory
// stalled/ never answers a listing, and slow.txt answers a read with one
// figure record only after two seconds. Everything else answers at once.
// Usage: stalled_fs MOUNTPOINT   (stays in the foreground until unmounted
// or signalled)
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

namespace {

constexpr std::string_view kRecord = "5,100,120,40\n";

// Says what stalls, one line each time, so a test can tell that a read did
// reach the file system.
void stallForEver(const char *what)
{
    std::fprintf(stderr, "stalled: %s\n", what);
    std::fflush(stderr);
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

int getAttributes(const char *path, struct stat *status, fuse_file_info *)
{
    std::memset(status, 0, sizeof *status);
    const std::string_view name(path);
    if (name == "/" || name == "/stalled") {
        status->st_mode = S_IFDIR | 0755;
        status->st_nlink = 2;
    } else if (name == "/stalled.txt" || name == "/slow.txt") {
        status->st_mode = S_IFREG | 0444;
        status->st_nlink = 1;
        status->st_size = static_cast<off_t>(kRecord.size());
    } else {
        return -ENOENT;
    }
    return 0;
}

int readDirectory(const char *path, void *buffer, fuse_fill_dir_t fill, off_t, fuse_file_info *, fuse_readdir_flags)
{
    const std::string_view name(path);
    if (name == "/stalled")
        stallForEver("listing");
    if (name != "/")
        return -ENOENT;
    for (const char *entry : {".", "..", "stalled", "stalled.txt", "slow.txt"})
        fill(buffer, entry, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int openFile(const char *path, fuse_file_info *info)
{
    const std::string_view name(path);
    if (name != "/stalled.txt" && name != "/slow.txt")
        return -ENOENT;
    if ((info->flags & O_ACCMODE) != O_RDONLY)
        return -EACCES;
    // No page cache: every read comes here.
    info->direct_io = 1;
    return 0;
}

int readFile(const char *path, char *buffer, size_t size, off_t offset, fuse_file_info *)
{
    const std::string_view name(path);
    if (name == "/stalled.txt")
        stallForEver("read");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (offset >= static_cast<off_t>(kRecord.size()))
        return 0;
    const size_t count = std::min(size, kRecord.size() - static_cast<size_t>(offset));
    std::memcpy(buffer, kRecord.data() + offset, count);
    return static_cast<int>(count);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: stalled_fs MOUNTPOINT\n");
        return 2;
    }
    fuse_operations operations{};
    operations.getattr = getAttributes;
    operations.readdir = readDirectory;
    operations.open = openFile;
    operations.read = readFile;
    char program[] = "stalled_fs";
    char foreground[] = "-f";
    char *arguments[] = {program, foreground, argv[1], nullptr};
    return fuse_main(3, arguments, &operations, nullptr);
}
