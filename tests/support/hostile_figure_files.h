#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/figure_file.h"

// Files no figure file should be: far larger than any figure file, binary,
// in another encoding. The reader's, the manual table's and the chooser's
// tests each load every one of them and check what their own layer
// promises; what the reader gets out of each file is written here once.
// The files that hold gigabytes are sparse (NUL bytes after their head), so
// they take no disk, and a load gives up near their start.
namespace dedurovaz::testing {

struct HostileFigureFile {
    const char *name;
    std::string head;          // the file's first bytes
    std::uintmax_t size = 0;   // its whole size with NUL bytes after the head; 0: the head alone
    int count = 30;            // the records asked for
    LoadOutcome outcome = LoadOutcome::Failed;
    std::vector<FigureNumbers> records; // the whole records read before the fault
    ErrorNumber error{};                // unset when the load completes
};

inline const std::vector<HostileFigureFile> &hostileFigureFiles()
{
    static const std::vector<HostileFigureFile> files = [] {
        constexpr std::uintmax_t kGigabyte = std::uintmax_t{1} << 30;
        const std::string record = "5,100,120,40\n";
        const FigureNumbers pentagon{5, 100, 120, 40};
        const FigureNumbers triangle{3, 300, 200, 80};
        std::string binary;
        for (int i = 0; i < 4096; ++i)
            binary += static_cast<char>((i * 167 + 13) % 256);
        return std::vector<HostileFigureFile>{
            {"binary bytes", binary, 0, 30, LoadOutcome::Failed, {}, ErrorNumber::TypeMismatch},
            {"1 GB of NUL bytes", "", kGigabyte, 30, LoadOutcome::Failed, {}, ErrorNumber::TypeMismatch},
            {"a record, then NUL bytes", record, kGigabyte, 30, LoadOutcome::Failed, {pentagon},
             ErrorNumber::TypeMismatch},
            {"two records, then NUL bytes, two wanted", record + "3,300,200,80\n", kGigabyte, 2,
             LoadOutcome::Complete, {pentagon, triangle}, {}},
            {"a single 50 MB number", std::string(std::size_t{50} << 20, '7'), 0, 30, LoadOutcome::Failed, {},
             ErrorNumber::Overflow},
            {"a record, then 16 MB of digits", "5,100,120,40," + std::string(std::size_t{16} << 20, '9'), 0, 30,
             LoadOutcome::Failed, {pentagon}, ErrorNumber::Overflow},
            {"16 MB of letters", std::string(std::size_t{16} << 20, 'x'), 0, 30, LoadOutcome::Failed, {},
             ErrorNumber::TypeMismatch},
            {"a record, then 50 MB of letters", record + std::string(std::size_t{50} << 20, 'x'), 0, 30,
             LoadOutcome::Failed, {pentagon}, ErrorNumber::TypeMismatch},
            {"Arabic-Indic digits", "\xd9\xa5,\xd9\xa1\xd9\xa0\xd9\xa0,1,1\n", 0, 30, LoadOutcome::Failed, {},
             ErrorNumber::TypeMismatch},
            {"a byte order mark of UTF-16", std::string("\xff\xfe" "5\0,\0" "1\0", 8), 0, 30, LoadOutcome::Failed,
             {}, ErrorNumber::TypeMismatch},
        };
    }();
    return files;
}

// Writes a hostile file into a directory under the given name and makes it
// its full size.
inline std::filesystem::path writeHostileFile(const std::filesystem::path &directory, const std::string &name,
                                              const HostileFigureFile &file)
{
    const std::filesystem::path path = directory / name;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.head.data(), static_cast<std::streamsize>(file.head.size()));
    }
    if (file.size > 0)
        std::filesystem::resize_file(path, file.size);
    return path;
}

} // namespace dedurovaz::testing
