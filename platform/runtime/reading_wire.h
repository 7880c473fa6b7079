#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/directory_entries.h"
#include "platform/runtime/figure_row.h"

// Everything that crosses between the program and its reading process, in
// one place: the jobs by number, the little encoding of numbers and texts,
// the frame around an answer and the requests and answers of each job. The
// program and the reading process are the same binary, so the encoding
// only has to be exact, not stable across versions; a reader that runs the
// jobs in place uses it too, so both ways carry the same bytes.
namespace dedurovaz {

enum class ReadingJob : std::uint8_t { FigureFile, Directory };

// A request, with its job's number in front, is never larger than this: a
// path and a few numbers take a tiny part of it.
constexpr std::size_t kMostReadingRequest = 64 * 1024;

// Numbers as four bytes, least significant first; texts as their length and
// then their bytes.
void appendNumber(std::string &to, std::uint32_t number);
void appendText(std::string &to, std::string_view text);
// Each takes from the front of `from`; false, leaving `from` as it was,
// when too little is left.
bool takeNumber(std::string_view &from, std::uint32_t &number);
bool takeText(std::string_view &from, std::string &text);

// An answer travels with its length in front, so that one cut short (the
// child that wrote it died half-way) is told from a whole one.
std::string frameAnswer(std::string_view answer);
std::optional<std::string> unframeAnswer(std::string_view framed);

// FigureFile: the most records to read and the file's path in; the
// outcome's and the error's numbers and the records read out.
struct FigureFileRequest {
    std::uint32_t mostRecords = 0;
    std::string path; // the file system's bytes
};
struct FigureFileAnswer {
    std::uint32_t outcome = 0;
    std::uint32_t error = 0;
    std::vector<FigureNumbers> records;
};

// Directory: the path asked for and the same made clean in; whether it can
// be opened and its entries out.
struct DirectoryRequest {
    std::string given;
    std::string listed;
};

std::string encode(const FigureFileRequest &request);
std::string encode(const FigureFileAnswer &answer);
std::string encode(const DirectoryRequest &request);
std::string encode(const DirectoryEntries &answer);
// Each false when the bytes are not a whole message of its kind.
bool decode(std::string_view bytes, FigureFileRequest &request);
bool decode(std::string_view bytes, FigureFileAnswer &answer);
bool decode(std::string_view bytes, DirectoryRequest &request);
bool decode(std::string_view bytes, DirectoryEntries &answer);

} // namespace dedurovaz
