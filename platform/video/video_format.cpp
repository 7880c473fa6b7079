/*
 * Resolves a file name and an optional codec name to a codec and a container, and lists the
 * choices for messages. Everything is read from two constant tables. containerOf() picks a row by
 * extension, and videoFormatFor() and videoCodecsOf() walk that row's codecs, so the order in the
 * table sets both the default and the order listed.
 */
#include "platform/video/video_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>

namespace dedurovaz {

namespace {

struct CodecName {
    VideoCodec codec;
    const char *name;
};
// WebP and Gif have no entry: nameOf() gives "" for them, so they cannot be asked for by name.
constexpr CodecName kCodecNames[] = {
    {VideoCodec::H264, "h264"},
    {VideoCodec::Vp9, "vp9"},
    {VideoCodec::Ffv1, "ffv1"},
};

// An extension, its container and the codecs it takes, its own first.
struct Container {
    const char *extension;
    const char *name;
    std::initializer_list<VideoCodec> codecs;
};
const std::array<Container, 5> kContainers{{
    {".webm", "webm", {VideoCodec::Vp9}},
    {".mp4", "mp4", {VideoCodec::H264}},
    {".mkv", "matroska", {VideoCodec::H264, VideoCodec::Vp9, VideoCodec::Ffv1}},
    {".webp", "webp", {VideoCodec::WebP}},
    {".gif", "gif", {VideoCodec::Gif}},
}};

bool endsWithFolded(std::string_view text, std::string_view ending)
{
    // Without this the subtraction below would point before the start of the text.
    if (text.size() < ending.size())
        return false;
    return std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [](char a, char b) {
                          // tolower() is undefined for negative values other than EOF, which a
                          // plain char can hold for bytes above 127.
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

const Container *containerOf(std::string_view fileName)
{
    // The extension of the name itself, not of a folder on its path.
    const std::size_t slash = fileName.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    for (const Container &container : kContainers) {
        const std::string_view extension = container.extension;
        // Strictly longer, so a bare ".mp4" has no extension; "clips/a.MP4" leaves "a.MP4", 5
        // characters against 4, and matches.
        if (base.size() > extension.size() && endsWithFolded(base, extension))
            return &container;
    }
    return nullptr;
}

const char *nameOf(VideoCodec codec)
{
    for (const CodecName &name : kCodecNames)
        if (name.codec == codec)
            return name.name;
    return "";
}

} // namespace

std::optional<VideoFormat> videoFormatFor(std::string_view fileName, std::string_view codecName)
{
    const Container *container = containerOf(fileName);
    if (!container)
        return std::nullopt;
    // Settled before the loop, where an empty name would equal the "" of WebP and Gif but no other
    // codec's name.
    if (codecName.empty())
        return VideoFormat{*container->codecs.begin(), container->name};
    // Compared exactly, unlike the extension: "vp9" fits .mkv, "VP9" fits nothing.
    for (const VideoCodec codec : container->codecs)
        if (codecName == nameOf(codec))
            return VideoFormat{codec, container->name};
    return std::nullopt;
}

const char *videoCodecName(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::Vp9: return "VP9";
    case VideoCodec::H264: return "H.264";
    case VideoCodec::Ffv1: return "FFV1";
    case VideoCodec::WebP: return "WebP";
    case VideoCodec::Gif: return "GIF";
    }
    return "";
}

std::string videoExtensions()
{
    std::string list;
    for (const Container &container : kContainers) {
        if (!list.empty())
            list += ", ";
        list += container.extension;
    }
    return list;
}

std::string videoCodecsOf(std::string_view fileName)
{
    const Container *container = containerOf(fileName);
    std::string list;
    if (!container)
        return list;
    for (const VideoCodec codec : container->codecs) {
        // Skipped before the separator, so .webp and .gif give an empty list.
        if (*nameOf(codec) == '\0')
            continue;
        if (!list.empty())
            list += ", ";
        list += nameOf(codec);
    }
    return list;
}

} // namespace dedurovaz
