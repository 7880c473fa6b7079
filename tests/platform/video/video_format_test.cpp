/*
 * Checks how a file name and an optional codec name are turned into a codec and a container, and
 * the texts that list the extensions and codecs on offer. The first test runs a table of accepted
 * and refused pairs through the lookup. The second fixes the wording and order of the lists.
 */
#include "platform/video/video_format.h"

#include <cstring>

#include <gtest/gtest.h>

namespace dedurovaz {
namespace {

TEST(VideoFormat, TheExtensionAndTheCodecNameChooseTheFormat)
{
    struct Case {
        const char *name;
        const char *file;
        const char *codec;
        bool known;
        // This and the container are compared only when known is true, so refused rows leave them
        // empty.
        VideoCodec expected;
        const char *container;
    };
    const Case cases[] = {
        {"webm", "show.webm", "", true, VideoCodec::Vp9, "webm"},
        {"webm named", "show.webm", "vp9", true, VideoCodec::Vp9, "webm"},
        {"webm takes no h264", "show.webm", "h264", false, {}, ""},
        {"mp4", "a/b/show.mp4", "", true, VideoCodec::H264, "mp4"},
        {"mp4 takes no vp9", "show.mp4", "vp9", false, {}, ""},
        {"mkv's own", "show.mkv", "", true, VideoCodec::H264, "matroska"},
        {"mkv vp9", "show.mkv", "vp9", true, VideoCodec::Vp9, "matroska"},
        {"mkv ffv1", "show.mkv", "ffv1", true, VideoCodec::Ffv1, "matroska"},
        {"mkv unknown codec", "show.mkv", "vp8", false, {}, ""},
        {"codec names in small letters only", "show.mkv", "FFV1", false, {}, ""},
        {"webp", "show.webp", "", true, VideoCodec::WebP, "webp"},
        {"gif", "show.gif", "", true, VideoCodec::Gif, "gif"},
        {"gif takes no codec", "show.gif", "h264", false, {}, ""},
        {"any case", "SHOW.WebM", "", true, VideoCodec::Vp9, "webm"},
        {"unknown extension", "show.avi", "", false, {}, ""},
        {"no extension", "webm", "", false, {}, ""},
        {"only an extension", ".webm", "", false, {}, ""},
        {"a folder's extension", "show.webm/clip", "", false, {}, ""},
        {"a folder", "videos.mp4/", "", false, {}, ""},
        {"empty", "", "", false, {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<VideoFormat> format = videoFormatFor(c.file, c.codec);
        // This has to be an ASSERT: the lines below read through the optional, which is undefined
        // when it is empty. A failure therefore ends the test and skips the remaining rows.
        ASSERT_EQ(format.has_value(), c.known);
        if (c.known) {
            EXPECT_EQ(format->codec, c.expected);
            EXPECT_STREQ(format->container, c.container);
        }
    }
}

TEST(VideoFormat, MessagesNameWhatThereIs)
{
    EXPECT_EQ(videoExtensions(), ".webm, .mp4, .mkv, .webp, .gif");
    // The first codec listed is the one the table above expects for an mkv when no codec is named.
    EXPECT_EQ(videoCodecsOf("show.mkv"), "h264, vp9, ffv1");
    EXPECT_EQ(videoCodecsOf("show.webm"), "vp9");
    // A gif is a known format without a codec to choose, so its text is empty just like that of
    // the unknown extension below; an empty text alone does not mean the file is refused.
    EXPECT_EQ(videoCodecsOf("show.gif"), "");
    EXPECT_EQ(videoCodecsOf("show.avi"), "");
}

} // namespace
} // namespace dedurovaz
