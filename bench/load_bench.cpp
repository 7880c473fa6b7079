// load_bench: how long a figure file load takes, how much of the file it
// reads and how much memory it takes at its peak, for files far beyond any
// real figure file; and how long the file list takes to show a directory of
// 100,000 files and the directory list one of 100,000 subdirectories, from
// the call to the first paint. Everything is written into a fresh temporary directory,
// removed afterwards. The large NUL files are sparse; the others are written
// whole (about 800 MB in all, one at a time).
//
// Usage: load_bench [--quick] [--lists]   (--quick: a tenth of every size;
// --lists: the two lists only)

#include "files/figure_file.h"
#include "platform/widgets/file_lists.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

using namespace dedurovaz;
namespace fs = std::filesystem;

long long procField(const char *file, std::string_view name)
{
    std::ifstream in(file);
    std::string field;
    long long value = -1;
    while (in >> field) {
        if (field == name) {
            in >> value;
            return value;
        }
    }
    return -1;
}

long long bytesRead() { return procField("/proc/self/io", "rchar:"); }
long long peakResidentKb() { return procField("/proc/self/status", "VmHWM:"); }
long long residentKb() { return procField("/proc/self/status", "VmRSS:"); }

// Sets the peak back to the present resident size.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Writes `size` bytes: the head, then the filler over and over.
void writeFile(const fs::path &path, const std::string &head, char filler, std::uintmax_t size, bool sparse)
{
    {
        std::ofstream out(path, std::ios::binary);
        out << head;
        if (!sparse) {
            const std::string block(1 << 20, filler);
            for (std::uintmax_t written = head.size(); written < size;) {
                const std::size_t part = std::size_t(std::min<std::uintmax_t>(block.size(), size - written));
                out.write(block.data(), std::streamsize(part));
                written += part;
            }
        }
    }
    if (sparse)
        fs::resize_file(path, size);
}

std::string records(std::uintmax_t size)
{
    std::string text;
    text.reserve(std::size_t(size) + 32);
    for (int i = 0; text.size() < size; ++i)
        text += std::to_string(3 + i % 28) + "," + std::to_string(100 + i % 900) + "," +
                std::to_string(100 + i % 500) + "," + std::to_string(10 + i % 90) + "\n";
    return text;
}

const char *outcomeName(LoadOutcome outcome)
{
    switch (outcome) {
    case LoadOutcome::Complete:
        return "complete";
    case LoadOutcome::TooFewRecords:
        return "too few records";
    case LoadOutcome::Failed:
        return "failed";
    case LoadOutcome::Refused:
        return "refused";
    }
    return "?";
}

void measureLoad(const fs::path &directory, const char *name, const std::function<void(const fs::path &)> &make)
{
    const fs::path file = directory / "figures.txt";
    make(file);
    const std::uintmax_t size = fs::file_size(file);
    resetPeak();
    const long long residentBefore = residentKb();
    const long long readBefore = bytesRead();
    const auto start = std::chrono::steady_clock::now();
    const LoadResult result = readFigureFile(file, 30);
    const auto stop = std::chrono::steady_clock::now();
    const long long read = bytesRead() - readBefore;
    const long long peakGrowth = peakResidentKb() - residentBefore;
    std::printf("%-40s %10.1f MB  %9.3f ms  read %10lld bytes  peak +%5lld kB  %zu records, %s\n", name,
                double(size) / (1 << 20), std::chrono::duration<double, std::milli>(stop - start).count(), read,
                peakGrowth, result.records.size(), outcomeName(result.outcome));
    fs::remove(file);
}

} // namespace

int main(int argc, char **argv)
{
    bool quick = false;
    bool listsOnly = false;
    for (int index = 1; index < argc; ++index) {
        quick = quick || std::strcmp(argv[index], "--quick") == 0;
        listsOnly = listsOnly || std::strcmp(argv[index], "--lists") == 0;
    }
    const std::uintmax_t scale = quick ? 10 : 1;
    const std::uintmax_t mb = (std::uintmax_t{1} << 20) / scale;

    const fs::path directory = fs::temp_directory_path() / ("load_bench-" + std::to_string(::getpid()));
    fs::create_directories(directory);

    if (!listsOnly) {
        std::printf("figure file loads of 30 records at most\n");
        measureLoad(directory, "NUL bytes (sparse)", [&](const fs::path &f) { writeFile(f, "", 0, 1024 * mb, true); });
        measureLoad(directory, "two records, then NUL bytes (sparse)",
                    [&](const fs::path &f) { writeFile(f, "5,100,120,40\n3,300,200,80\n", 0, 1024 * mb, true); });
        measureLoad(directory, "a single number of nines", [&](const fs::path &f) { writeFile(f, "", '9', 50 * mb, false); });
        measureLoad(directory, "letters", [&](const fs::path &f) { writeFile(f, "", 'x', 50 * mb, false); });
        measureLoad(directory, "valid records", [&](const fs::path &f) {
            std::ofstream(f, std::ios::binary) << records(200 * mb);
        });
        // The two inputs a load must read whole: leading zeros may still belong
        // to a valid value, and a run of separators counts as one.
        measureLoad(directory, "zeros (one valid value: 0)", [&](const fs::path &f) { writeFile(f, "", '0', 256 * mb, false); });
        measureLoad(directory, "blanks (no value at all)", [&](const fs::path &f) { writeFile(f, "", ' ', 256 * mb, false); });
    }

    const int entries = quick ? 10000 : 100000;
    const fs::path many = directory / "many";
    const fs::path folders = directory / "folders";
    fs::create_directories(many);
    fs::create_directories(folders);
    for (int i = 0; i < entries; ++i) {
        std::ofstream(many / ("figure" + std::to_string(i) + (i % 2 ? ".txt" : ".dat"))) << "5,100,120,40\n";
        fs::create_directory(folders / ("folder" + std::to_string(i)));
    }
    int qtArgc = 1;
    char program[] = "load_bench";
    char *qtArgv[] = {program, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(qtArgc, qtArgv);
    // From the call until the list has been laid out and painted once.
    const auto timeListing = [](QWidget &list, const std::function<void()> &fill) {
        list.resize(145, 134);
        list.show();
        QApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        fill();
        list.repaint();
        QApplication::processEvents();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    FileList files;
    files.setPattern(QStringLiteral("*.txt;*.dat"));
    const double filesTime = timeListing(files, [&] { files.setPath(QFile::decodeName(many.c_str())); });
    std::printf("file list of a directory of %d files: %d listed in %.1f ms\n", entries,
                files.findChild<QListWidget *>()->count(), filesTime);
    DirectoryList directories;
    const double directoriesTime =
        timeListing(directories, [&] { directories.setPath(QFile::decodeName(folders.c_str())); });
    std::printf("directory list of a directory of %d subdirectories: %d entries in %.1f ms\n", entries,
                directories.findChild<QListWidget *>()->count(), directoriesTime);

    fs::remove_all(directory);
    return 0;
}
