/*
 * Turns the requests and answers of the reading jobs into flat byte strings and back. Each encode
 * appends its fields in a fixed order and the matching decode takes them off the front in that
 * same order, so the two must change together. The take functions move the caller's view forward,
 * which lets a decode chain them and check what remains at the end.
 */
#include "platform/runtime/reading_wire.h"

namespace dedurovaz {

void appendNumber(std::string &to, std::uint32_t number)
{
    // 258 goes out as the bytes 2, 1, 0, 0.
    for (int shift = 0; shift < 32; shift += 8)
        to.push_back(static_cast<char>((number >> shift) & 0xFF));
}

void appendText(std::string &to, std::string_view text)
{
    appendNumber(to, static_cast<std::uint32_t>(text.size()));
    to.append(text);
}

bool takeNumber(std::string_view &from, std::uint32_t &number)
{
    if (from.size() < 4)
        return false;
    number = 0;
    // Without the unsigned char step, a byte from 0x80 up would sign-extend where char is signed
    // and set the higher bits too.
    for (int index = 0; index < 4; ++index)
        number |= std::uint32_t(static_cast<unsigned char>(from[std::size_t(index)])) << (8 * index);
    from.remove_prefix(4);
    return true;
}

bool takeText(std::string_view &from, std::string &text)
{
    std::uint32_t size = 0;
    // Works on a copy, so that a length without its whole text leaves `from` unmoved.
    std::string_view rest = from;
    if (!takeNumber(rest, size) || rest.size() < size)
        return false;
    text.assign(rest.substr(0, size));
    from = rest.substr(size);
    return true;
}

std::string frameAnswer(std::string_view answer)
{
    std::string framed;
    framed.reserve(answer.size() + 4);
    appendNumber(framed, static_cast<std::uint32_t>(answer.size()));
    framed.append(answer);
    return framed;
}

std::optional<std::string> unframeAnswer(std::string_view framed)
{
    std::uint32_t size = 0;
    // Bytes beyond the length are refused as well as missing ones; an empty answer is four zero
    // bytes and comes back as an empty string, not nullopt.
    if (!takeNumber(framed, size) || framed.size() != size)
        return std::nullopt;
    return std::string(framed);
}

std::string encode(const FigureFileRequest &request)
{
    std::string bytes;
    appendNumber(bytes, request.mostRecords);
    appendText(bytes, request.path);
    return bytes;
}

bool decode(std::string_view bytes, FigureFileRequest &request)
{
    return takeNumber(bytes, request.mostRecords) && takeText(bytes, request.path) && bytes.empty();
}

std::string encode(const FigureFileAnswer &answer)
{
    std::string bytes;
    appendNumber(bytes, answer.outcome);
    appendNumber(bytes, answer.error);
    for (const FigureNumbers &record : answer.records) {
        // Through 16 unsigned bits, so -2 travels as 65534.
        for (const Column column : kColumns)
            appendNumber(bytes, static_cast<std::uint16_t>(record[column]));
    }
    return bytes;
}

bool decode(std::string_view bytes, FigureFileAnswer &answer)
{
    // No record count is sent: records fill the rest, 16 bytes each, which is four numbers and
    // must match kColumns.
    if (!takeNumber(bytes, answer.outcome) || !takeNumber(bytes, answer.error) || bytes.size() % 16 != 0)
        return false;
    answer.records.clear();
    while (!bytes.empty()) {
        FigureNumbers record;
        for (const Column column : kColumns) {
            std::uint32_t value = 0;
            takeNumber(bytes, value);
            // Undoes the encoding: 65534 becomes -2 again.
            record[column] = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
        }
        answer.records.push_back(record);
    }
    return true;
}

std::string encode(const DirectoryRequest &request)
{
    std::string bytes;
    appendText(bytes, request.given);
    appendText(bytes, request.listed);
    return bytes;
}

bool decode(std::string_view bytes, DirectoryRequest &request)
{
    return takeText(bytes, request.given) && takeText(bytes, request.listed) && bytes.empty();
}

std::string encode(const DirectoryEntries &answer)
{
    std::string bytes(1, answer.openable ? '1' : '0');
    for (const DirectoryEntries::Entry &entry : answer.entries) {
        bytes.push_back(static_cast<char>(entry.kind));
        appendText(bytes, entry.name);
    }
    return bytes;
}

bool decode(std::string_view bytes, DirectoryEntries &answer)
{
    if (bytes.empty() || (bytes.front() != '0' && bytes.front() != '1'))
        return false;
    // Drops entries of an earlier use; a failure further on leaves those read so far.
    answer = {};
    answer.openable = bytes.front() == '1';
    bytes.remove_prefix(1);
    while (!bytes.empty()) {
        const char kind = bytes.front();
        // Checked before the cast below, so that no other value becomes a Kind.
        if (kind != static_cast<char>(DirectoryEntries::Kind::Directory) &&
            kind != static_cast<char>(DirectoryEntries::Kind::File))
            return false;
        bytes.remove_prefix(1);
        std::string name;
        if (!takeText(bytes, name))
            return false;
        answer.entries.push_back({std::move(name), static_cast<DirectoryEntries::Kind>(kind)});
    }
    return true;
}

} // namespace dedurovaz
