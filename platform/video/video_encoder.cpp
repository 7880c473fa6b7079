/*
 * Writes a video file through FFmpeg's libraries, with conversion on the caller's thread and
 * encoding on a second one. A fixed set of frames circles between two queues: addFrame() takes one
 * from free_, converts the pixels into it and puts it on ready_; encodeFrames() takes it from
 * there, encodes it, writes the packets and gives it back. The order is open(), then addFrame()
 * for each picture, then finish(), which joins the thread before it flushes the codec and writes
 * the trailer. The first failure on either thread is kept in error_ and stops further frames.
 */
#include "platform/video/video_encoder.h"

#include "platform/video/yuv_conversion.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace dedurovaz {

namespace {

std::string ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The encoder's name as FFmpeg registers it, and the pixel layout that both the codec is opened
// with and convert() produces.
struct Encoding {
    const char *encoder;
    AVPixelFormat pixelFormat;
};

Encoding encodingOf(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::Vp9: return {"libvpx-vp9", AV_PIX_FMT_YUV420P};
    case VideoCodec::H264: return {"libx264", AV_PIX_FMT_YUV420P};
    // The two 32-bit RGB layouts match the caller's 0xFFRRGGBB pixels, so convert() copies their
    // rows as they are. The WebP one carries alpha, taken from the pixel's top byte.
    case VideoCodec::Ffv1: return {"ffv1", AV_PIX_FMT_0RGB32};
    case VideoCodec::WebP: return {"libwebp_anim", AV_PIX_FMT_RGB32};
    case VideoCodec::Gif: return {"gif", AV_PIX_FMT_PAL8};
    }
    return {"", AV_PIX_FMT_NONE};
}

// The highest rate a GIF's players keep to: its delays are in hundredths
// of a second, and most players take a delay below two as ten.
constexpr int kMostGifFramesPerSecond = 50;

// Frames converted and not yet encoded: one being encoded while the next
// is drawn.
constexpr std::size_t kFramesInFlight = 2;

// Key frames every few seconds, so that a player can seek.
constexpr int kSecondsBetweenKeyFrames = 5;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// While the thread runs, it alone uses codec_, packet_, stream_ and format_, and the caller's
// thread alone uses the palette and the frame counters. What both touch, the queues and the stop
// flags, is guarded by mutex_. open() and finish() may use the codec and the file directly because
// the thread has not started yet or has been joined.
class FfmpegEncoder final : public VideoEncoder {
public:
    ~FfmpegEncoder() override
    {
        // Abandoned: the frames not yet encoded are dropped.
        {
            std::lock_guard lock(mutex_);
            abandoned_ = true;
        }
        // The thread must be gone before anything is freed, as it may be in the middle of
        // encode(). After the join each frame is back in one of the two queues, so the loops below
        // free them all. The other members may still be null if open() failed early, which
        // FFmpeg's freeing calls accept.
        stopThread();
        for (AVFrame *frame : free_)
            av_frame_free(&frame);
        for (AVFrame *frame : ready_)
            av_frame_free(&frame);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        if (format_) {
            // Freeing the format context does not close the file it writes to, so that comes
            // first. After a successful finish() pb is already null.
            if (format_->pb)
                avio_closep(&format_->pb);
            avformat_free_context(format_);
        }
    }

    // Sets up codec, stream, file and header in the order FFmpeg needs, and starts the thread
    // last, when everything it uses exists. A failure returns at once and leaves what was made so
    // far to the destructor.
    bool open(const std::string &path, const VideoFormat &format, const VideoSettings &settings)
    {
        const Encoding encoding = encodingOf(format.codec);
        pixelFormat_ = encoding.pixelFormat;
        width_ = settings.width;
        height_ = settings.height;
        // A GIF asked for at 60 frames a second gets step_ 2 and rate 30: every second picture is
        // kept and shown twice as long. At 50 it keeps them all.
        step_ = format.codec == VideoCodec::Gif && settings.framesPerSecond > kMostGifFramesPerSecond ? 2 : 1;
        const int rate = settings.framesPerSecond / step_;
        const int threads = std::max(1, settings.threads);

        // 4:2:0 stores one chroma sample for each block of 2x2 pixels, so an odd side would leave
        // half a block over.
        if (format.codec == VideoCodec::H264 && (width_ % 2 != 0 || height_ % 2 != 0))
            return fail("H.264 in 4:2:0 takes even sides, not " + std::to_string(width_) + "x" +
                        std::to_string(height_));
        const AVCodec *codec = avcodec_find_encoder_by_name(encoding.encoder);
        if (!codec)
            return fail(std::string("FFmpeg's libraries here have no ") + encoding.encoder + " encoder");
        if (int code = avformat_alloc_output_context2(&format_, nullptr, format.container, path.c_str()); code < 0)
            return fail(std::string("FFmpeg has no ") + format.container + " container: " + ffmpegError(code));
        codec_ = avcodec_alloc_context3(codec);
        packet_ = av_packet_alloc();
        if (!codec_ || !packet_)
            return fail("out of memory");
        codec_->width = width_;
        codec_->height = height_;
        codec_->pix_fmt = pixelFormat_;
        // One tick is one encoded frame, so addFrame() can use a plain frame count as the
        // timestamp.
        codec_->time_base = AVRational{1, rate};
        codec_->framerate = AVRational{rate, 1};
        codec_->gop_size = rate * kSecondsBetweenKeyFrames;
        codec_->thread_count = threads;
        // Tags that tell a player how to turn the YUV back into RGB: BT.709 in limited range. They
        // change no pixels, so they have to agree with what convertToYuv420() computes, or the
        // colours shift on playback.
        if (pixelFormat_ == AV_PIX_FMT_YUV420P) {
            codec_->color_range = AVCOL_RANGE_MPEG;
            codec_->colorspace = AVCOL_SPC_BT709;
            codec_->color_primaries = AVCOL_PRI_BT709;
            codec_->color_trc = AVCOL_TRC_BT709;
            codec_->chroma_sample_location = AVCHROMA_LOC_CENTER;
        }
        // Some containers, MP4 among them, keep the codec's headers once in the file's header
        // rather than in the stream. The codec has to know this before avcodec_open2(), which is
        // where it makes them.
        if (format_->oformat->flags & AVFMT_GLOBALHEADER)
            codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

        AVDictionary *options = nullptr;
        switch (format.codec) {
        case VideoCodec::Vp9: {
            // The encoder's quickest settings, every row of tiles at once:
            // the frames are flat colour and thin lines, which it keeps
            // well at any speed.
            av_dict_set(&options, "deadline", "realtime", 0);
            av_dict_set(&options, "cpu-used", "8", 0);
            av_dict_set(&options, "row-mt", "1", 0);
            // No look-ahead, so the encoder need not hold frames back before it gives out packets.
            av_dict_set(&options, "lag-in-frames", "0", 0);
            av_dict_set(&options, "crf", "40", 0);
            // With a bit rate of zero libvpx takes crf as a constant quality; any other value
            // would make it a ceiling on the rate.
            codec_->bit_rate = 0;
            // Tiles at least 256 pixels wide, one column for each thread.
            int columns = 0;
            // The option is the base-two logarithm of the number of columns. With 8 threads and a
            // width of 1920, columns goes to 1 (960 pixels each) and 2 (480), and stops there
            // because 1920 >> 3 is 240, below 256: four tile columns.
            while ((2 << columns) <= threads && (width_ >> (columns + 1)) >= 256)
                ++columns;
            av_dict_set_int(&options, "tile-columns", columns, 0);
            break;
        }
        case VideoCodec::H264:
            // x264's own choice: half as many frame threads again as there
            // are processors, which keeps them all busy.
            codec_->thread_count = 0;
            av_dict_set(&options, "preset", "veryfast", 0);
            av_dict_set(&options, "crf", "22", 0);
            break;
        case VideoCodec::Ffv1:
            // Version 3 of the format divides a frame into slices that are coded independently,
            // which is what lets several threads share one frame. Up to 4 threads get 4 slices,
            // more get 16.
            codec_->level = 3;
            codec_->slices = threads > 4 ? 16 : 4;
            break;
        case VideoCodec::WebP:
            av_dict_set(&options, "lossless", "1", 0);
            codec_->compression_level = 1;
            break;
        case VideoCodec::Gif:
            break;
        }
        const int opened = avcodec_open2(codec_, codec, &options);
        // FFmpeg leaves the options it did not use in the dictionary, so it is freed whether or
        // not the codec opened.
        av_dict_free(&options);
        if (opened < 0)
            return fail(std::string("the ") + encoding.encoder + " encoder refuses " + std::to_string(width_) + "x" +
                        std::to_string(height_) + " at " + std::to_string(rate) + " frames a second: " +
                        ffmpegError(opened));

        stream_ = avformat_new_stream(format_, nullptr);
        if (!stream_)
            return fail("out of memory");
        stream_->time_base = codec_->time_base;
        stream_->avg_frame_rate = codec_->framerate;
        stream_->r_frame_rate = codec_->framerate;
        // Copied only after avcodec_open2(), since the codec's headers that the muxer needs do not
        // exist before.
        if (int code = avcodec_parameters_from_context(stream_->codecpar, codec_); code < 0)
            return fail(ffmpegError(code));

        if (int code = avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE); code < 0)
            return fail(ffmpegError(code));
        AVDictionary *muxing = nullptr;
        // A web page's player starts an MP4 before it has all of it; an
        // animation plays over and over.
        if (format.codec == VideoCodec::H264 && std::strcmp(format.container, "mp4") == 0)
            av_dict_set(&muxing, "movflags", "+faststart", 0);
        if (format.codec == VideoCodec::WebP || format.codec == VideoCodec::Gif)
            av_dict_set(&muxing, "loop", "0", 0);
        const int header = avformat_write_header(format_, &muxing);
        av_dict_free(&muxing);
        if (header < 0)
            return fail(ffmpegError(header));
        // The header may have been accepted while the write beneath it failed, so the output's own
        // error is looked at too.
        if (!checkOutput())
            return false;

        // Only the frame shells are made here; convert() gives them their pixel buffers.
        for (std::size_t n = 0; n < kFramesInFlight; ++n) {
            AVFrame *frame = av_frame_alloc();
            if (!frame)
                return fail("out of memory");
            free_.push_back(frame);
        }
        thread_ = std::thread([this] { encodeFrames(); });
        return true;
    }

    // Replaces the palette for the frames converted from now on. Frames already queued keep their
    // colours, as each carries its own copy of the palette. Alpha is forced to opaque before
    // comparing, so 0x00FF0000 and 0xFFFF0000 become one entry; colours after the first 255
    // different ones are left out.
    void setColours(const std::vector<std::uint32_t> &colours) override
    {
        palette_.clear();
        for (const std::uint32_t colour : colours) {
            if (palette_.size() == kPaletteColours)
                break;
            if (std::find(palette_.begin(), palette_.end(), colour | kOpaque) == palette_.end())
                palette_.push_back(colour | kOpaque);
        }
    }

    // Blocks while both frames are in use, which holds the caller to the encoder's pace. The
    // pixels are read only during the call. False means that an error has been recorded, now or
    // earlier.
    bool addFrame(const std::uint32_t *pixels, std::ptrdiff_t stride) override
    {
        if (failed())
            return false;
        // With step_ 2 pictures 0, 2, 4 are encoded and 1, 3, 5 are dropped; a dropped one still
        // counts as success.
        if (frames_++ % step_ != 0)
            return true;
        auto start = std::chrono::steady_clock::now();
        AVFrame *frame = nullptr;
        {
            std::unique_lock lock(mutex_);
            // An error has to end the wait as well: after a failed encode the thread is gone and
            // would give no more frames back.
            changed_.wait(lock, [this] { return !free_.empty() || !error_.empty(); });
            if (!error_.empty())
                return false;
            frame = free_.back();
            free_.pop_back();
        }
        waitSeconds_ += secondsSince(start);
        start = std::chrono::steady_clock::now();
        // Done without the lock, since the frame is in neither queue and belongs to this thread
        // alone. The encoding thread can go on taking and returning frames meanwhile.
        const bool converted = convert(pixels, stride, *frame);
        convertSeconds_ += secondsSince(start);
        std::lock_guard lock(mutex_);
        if (!converted) {
            // Put back even after a failure, so that the destructor finds it in a queue and frees
            // it.
            free_.push_back(frame);
            return failLocked("out of memory");
        }
        // Counts encoded frames, not offered ones, so timestamps have no gaps. At 100 pictures a
        // second in a GIF, picture 4 gets timestamp 2 at rate 50, which is 0.04 seconds, the same
        // moment as 4/100.
        frame->pts = encodedFrames_++;
        ready_.push_back(frame);
        changed_.notify_all();
        return true;
    }

    // Ends the stream in a fixed order: the queued frames, the codec's held-back ones, the
    // trailer, the closing of the file. Once the thread is joined, the codec and the file are this
    // thread's to use.
    bool finish() override
    {
        stopThread();
        if (failed())
            return false;
        // The frames the codec holds back, then the file's end: its index
        // and its duration.
        if (!encode(nullptr))
            return false;
        if (int code = av_write_trailer(format_); code < 0)
            return fail(ffmpegError(code));
        if (!checkOutput())
            return false;
        // Closing writes out what is still buffered, so it can be the first call to meet a full
        // disk. It also sets pb to null, which keeps the destructor from closing the file again.
        if (int code = avio_closep(&format_->pb); code < 0)
            return fail(ffmpegError(code));
        return true;
    }

    const std::string &error() const override { return error_; }
    double convertSeconds() const override { return convertSeconds_; }
    double waitSeconds() const override { return waitSeconds_; }

private:
    static constexpr std::size_t kPaletteColours = 255; // and one for "unchanged"
    static constexpr std::uint32_t kOpaque = 0xFF000000u;

    bool fail(const std::string &text)
    {
        std::lock_guard lock(mutex_);
        return failLocked(text);
    }
    // Needs mutex_ held; fail() is the same for callers that do not hold it. Only the first error
    // is kept, as later ones tend to follow from it, and an empty text is replaced because an
    // empty error_ means that nothing has failed. The notification wakes an addFrame() waiting for
    // a free frame.
    bool failLocked(const std::string &text)
    {
        if (error_.empty())
            error_ = text.empty() ? "unknown error" : text;
        changed_.notify_all();
        return false;
    }
    bool failed()
    {
        std::lock_guard lock(mutex_);
        return !error_.empty();
    }

    // A write that failed on the way (a full disk) is noted by the output
    // rather than returned by the muxer.
    bool checkOutput()
    {
        if (format_->pb && format_->pb->error < 0)
            return fail(ffmpegError(format_->pb->error));
        return true;
    }

    bool convert(const std::uint32_t *pixels, std::ptrdiff_t stride, AVFrame &frame)
    {
        frame.format = pixelFormat_;
        frame.width = width_;
        frame.height = height_;
        // A frame comes back from the encoding thread without buffers, so new ones are made for it
        // here. Format and size must be set first, because the allocation is worked out from them.
        if (!frame.buf[0] && av_frame_get_buffer(&frame, 0) < 0)
            return false;
        if (pixelFormat_ == AV_PIX_FMT_YUV420P) {
            convertToYuv420(pixels, stride, width_, height_,
                            {frame.data[0], frame.linesize[0], frame.data[1], frame.linesize[1], frame.data[2],
                             frame.linesize[2]});
        } else if (pixelFormat_ == AV_PIX_FMT_PAL8) {
            toPalette(pixels, stride, frame);
        } else {
            // Row by row, because stride counts pixels while linesize counts bytes and may include
            // padding at the end of a row.
            for (int y = 0; y < height_; ++y)
                std::memcpy(frame.data[0] + std::ptrdiff_t(y) * frame.linesize[0], pixels + y * stride,
                            std::size_t(width_) * 4);
        }
        return true;
    }

    // Each pixel as its index in the palette; a colour the palette lacks is
    // entered while there is room, and then takes the nearest.
    void toPalette(const std::uint32_t *pixels, std::ptrdiff_t stride, AVFrame &frame)
    {
        std::uint32_t last = 0;
        std::uint8_t lastIndex = 0;
        bool known = false;
        for (int y = 0; y < height_; ++y) {
            const std::uint32_t *row = pixels + y * stride;
            std::uint8_t *out = frame.data[0] + std::ptrdiff_t(y) * frame.linesize[0];
            for (int x = 0; x < width_; ++x) {
                const std::uint32_t pixel = row[x] | kOpaque;
                // Neighbouring pixels are often equal, so the palette is searched only where the
                // colour changes along the scan.
                if (!known || pixel != last) {
                    last = pixel;
                    lastIndex = indexOf(pixel);
                    known = true;
                }
                out[x] = lastIndex;
            }
        }
        // Written after the pixels, since indexOf() may have added colours on the way. A PAL8
        // frame has 256 entries in its second plane; those past the palette stay zero, which is
        // fully transparent, and no pixel refers to them.
        auto *palette = reinterpret_cast<std::uint32_t *>(frame.data[1]);
        std::fill(palette, palette + 256, 0u);
        std::copy(palette_.begin(), palette_.end(), palette);
    }

    // Gives an exact match, else a new entry, else the nearest colour. Entries are only appended,
    // so an index handed out earlier in the same frame stays right. With at most 255 entries the
    // result fits a byte and index 255 is never used.
    std::uint8_t indexOf(std::uint32_t pixel)
    {
        const auto found = std::find(palette_.begin(), palette_.end(), pixel);
        if (found != palette_.end())
            return std::uint8_t(found - palette_.begin());
        if (palette_.size() < kPaletteColours) {
            palette_.push_back(pixel);
            return std::uint8_t(palette_.size() - 1);
        }
        // The sum of squared differences over red, green and blue; alpha is left out. Between
        // black and white, 0x808080 is 3 x 128 x 128 = 49152 from black and 3 x 127 x 127 = 48387
        // from white, so it turns white. On a tie the lower index wins.
        auto distance = [pixel](std::uint32_t colour) {
            int sum = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const int d = int((pixel >> shift) & 0xFF) - int((colour >> shift) & 0xFF);
                sum += d * d;
            }
            return sum;
        };
        std::size_t best = 0;
        for (std::size_t k = 1; k < palette_.size(); ++k)
            if (distance(palette_[k]) < distance(palette_[best]))
                best = k;
        return std::uint8_t(best);
    }

    // The encoding thread: frames in the order they came, until told to
    // stop and none are left.
    void encodeFrames()
    {
        for (;;) {
            AVFrame *frame = nullptr;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return !ready_.empty() || stopping_; });
                // Stopping alone does not end the loop while frames are queued, so finish() loses
                // none. Abandoning ends it at once and leaves the queue to the destructor.
                if (ready_.empty() || abandoned_)
                    return;
                frame = ready_.front();
                ready_.pop_front();
            }
            // Encoded without the lock, so that the caller can queue the next frame at the same
            // time.
            const bool encoded = encode(frame);
            // The codec keeps what it still needs of the frame's buffers.
            av_frame_unref(frame);
            std::lock_guard lock(mutex_);
            // Returned before the result is looked at, so that a failed frame is not lost to the
            // destructor. After a failure the thread ends, and encode() has already recorded why.
            free_.push_back(frame);
            changed_.notify_all();
            if (!encoded)
                return;
        }
    }

    // May be called more than once: finish() and then the destructor both do, and the second call
    // finds nothing to join. It must not be called with mutex_ held, as the thread needs the lock
    // to finish.
    void stopThread()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            changed_.notify_all();
        }
        if (thread_.joinable())
            thread_.join();
    }

    // Sends a frame (nothing: the end) and writes the packets that come.
    bool encode(const AVFrame *frame)
    {
        if (int code = avcodec_send_frame(codec_, frame); code < 0)
            return fail("cannot encode a frame: " + ffmpegError(code));
        for (;;) {
            const int code = avcodec_receive_packet(codec_, packet_);
            // EAGAIN means the codec wants another frame before it gives more, and EOF that the
            // flush is complete; both are the normal end. Taking every packet out each time leaves
            // the codec ready for the next frame sent.
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
                return true;
            if (code < 0)
                return fail("cannot encode a frame: " + ffmpegError(code));
            // One tick of the codec's time base is one frame. This has to come before the
            // rescaling, which converts the duration along with the timestamps.
            if (packet_->duration == 0)
                packet_->duration = 1;
            // The muxer may have chosen another time base for the stream when the header was
            // written, so the codec's ticks cannot go into the file as they are.
            av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            // Takes over the packet's data and leaves packet_ blank, so the same packet serves the
            // next round without being unreferenced.
            const int written = av_interleaved_write_frame(format_, packet_);
            if (written < 0)
                return fail(ffmpegError(written));
            if (!checkOutput())
                return false;
        }
    }

    AVFormatContext *format_ = nullptr;
    AVCodecContext *codec_ = nullptr;
    AVStream *stream_ = nullptr;
    AVPacket *packet_ = nullptr;
    AVPixelFormat pixelFormat_ = AV_PIX_FMT_NONE;
    int width_ = 0;
    int height_ = 0;
    // Every step_-th frame is kept.
    int step_ = 1;
    // Pictures offered to addFrame(), including those that step_ drops; encodedFrames_ counts only
    // those queued and supplies their timestamps.
    long long frames_ = 0;
    long long encodedFrames_ = 0;
    std::vector<std::uint32_t> palette_;
    double convertSeconds_ = 0;
    double waitSeconds_ = 0;

    std::thread thread_;
    std::mutex mutex_;
    // One condition for both directions: a frame became ready, a frame became free, an error came
    // or the thread is to stop. Waiters of different kinds share it, so each change notifies all.
    std::condition_variable changed_;
    std::vector<AVFrame *> free_;
    // Taken from the front and filled at the back, as the codec must get the frames in rising
    // timestamp order. The order in free_ does not matter.
    std::deque<AVFrame *> ready_;
    bool stopping_ = false;
    bool abandoned_ = false;
    std::string error_;
};

} // namespace

// The module's one entry, which video_module.cpp looks up by this name.
extern "C" [[gnu::visibility("default")]] VideoEncoder *dedurovazOpenVideoFile(const std::string &path,
                                                                               const VideoFormat &format,
                                                                               const VideoSettings &settings,
                                                                               std::string &error)
{
    // Every failure comes back as one line of the program's own.
    av_log_set_level(AV_LOG_QUIET);
    // On failure the text is copied out before the encoder is destroyed with whatever it had
    // opened. On success ownership passes to the caller as a plain pointer, which suits a function
    // looked up by name with C linkage.
    auto encoder = std::make_unique<FfmpegEncoder>();
    if (!encoder->open(path, format, settings)) {
        error = encoder->error();
        return nullptr;
    }
    return encoder.release();
}

} // namespace dedurovaz
