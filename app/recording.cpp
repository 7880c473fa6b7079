/*
 * Renders a show without a window and writes it to a video file. recordShow checks the request,
 * makes a temporary file beside the target, opens the encoder on it and lets runShow drive a
 * RecordingHost, which composes each frame, hands it to the encoder and advances the FrameClock.
 * The show's steady time therefore follows the number of frames, not the time that drawing takes.
 * The file gets its real name only after the encoder has finished, and a failure before that
 * removes the temporary.
 */
#include "app/recording.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <QRegion>

#include "app/changed_region.h"
#include "engine/run.h"
#include "engine/run_host.h"
#include "platform/draw/band_workers.h"
#include "platform/draw/plane_canvas.h"
#include "platform/draw/surface_image.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/random_source.h"
#include "platform/runtime/termination_signals.h"
#include "platform/video/video_encoder.h"
#include "platform/video/video_format.h"

namespace dedurovaz {

// The timings below are logged at info level, under this threshold, so they appear only when
// logging rules enable the category.
Q_LOGGING_CATEGORY(recordingLog, "dedurovaz.recording", QtWarningMsg)

namespace {

// The name of the temporary file while there is one, for
// removeRecordingFromSignalHandler(); empty otherwise.
char temporaryName[PATH_MAX] = {};

// The file being written: a new file beside the one asked for, with a name
// of its own, removed when it goes out of scope unless it has taken the
// name asked for.
class TemporaryFile {
public:
    // A target of "out/a.mp4" gives "out/.a.mp4." and six characters chosen by mkostemp, which
    // writes them into name. Staying in the target's folder matters because rename cannot move a
    // file to another file system.
    explicit TemporaryFile(const std::string &target) : target_(target)
    {
        const std::size_t slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
        std::string name = folder + "." + base + ".XXXXXX";
        const int descriptor = mkostemp(name.data(), O_CLOEXEC);
        if (descriptor < 0) {
            error_ = errno;
            return;
        }
        // Made readable as any new file is, as the umask allows.
        const mode_t mask = umask(0);
        // The mask can be read only by setting it, so the old one is put back at once. With a mask
        // of 022 the file gets 0666 & ~022 = 0644 in place of mkostemp's 0600.
        umask(mask);
        fchmod(descriptor, 0666 & ~mask);
        close(descriptor);
        path_ = name;
        if (path_.size() < sizeof temporaryName)
            std::memcpy(temporaryName, path_.c_str(), path_.size() + 1);
    }
    // A copy would remove the file at the end of its own scope, while the first object still
    // needed it.
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;
    ~TemporaryFile() { remove(); }

    void remove()
    {
        temporaryName[0] = '\0';
        if (!path_.empty())
            unlink(path_.c_str());
        path_.clear();
    }

    // The errno of a file that could not be made, or 0.
    int error() const { return error_; }
    const std::string &path() const { return path_; }

    // Gives the file its name; the errno of a failure, or 0.
    int commit()
    {
        // An existing target is replaced in one step. On failure path_ stays set, so that the
        // destructor still removes the temporary; on success both records of the name are cleared,
        // which leaves remove() nothing to unlink.
        if (std::rename(path_.c_str(), target_.c_str()) != 0)
            return errno;
        temporaryName[0] = '\0';
        path_.clear();
        return 0;
    }

private:
    std::string target_;
    std::string path_;
    int error_ = 0;
};

// The folder a file is made in, for a message.
std::string folderOf(const std::string &file)
{
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/a.mp4" the part before the slash is empty, hence the separate case for the root.
    return slash == 0 ? "/" : file.substr(0, slash);
}

// The recording's steady time: a sixtieth of a second more for each frame,
// counted without rounding.
class FrameClock final : public SteadyClock {
public:
    // Computed from the count each time, so that truncation does not add up: 3 frames at 60 a
    // second give 50,000,000 ns, where three steps of 16,666,666 would give 49,999,998.
    SteadyTime now() override { return SteadyTime(frames_ * std::int64_t{1'000'000'000} / kRecordingFramesPerSecond); }
    void frameDone() { ++frames_; }

private:
    std::int64_t frames_ = 0;
};

// "1.2 MB", "340 kB", "812 bytes".
std::string sizeText(long long bytes)
{
    char text[32];
    if (bytes >= 1'000'000)
        std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    else if (bytes >= 1000)
        std::snprintf(text, sizeof text, "%.0f kB", double(bytes) / 1e3);
    else
        std::snprintf(text, sizeof text, "%lld bytes", bytes);
    return text;
}

// "0:07", "12:40", "1:02:03".
std::string durationText(double seconds)
{
    // 3723 seconds give 3723 / 3600 = 1, 3723 / 60 % 60 = 2 and 3723 % 60 = 3, so "1:02:03". A
    // negative time counts as 0.
    const long total = std::lround(std::max(0.0, seconds));
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

// The progress bar on a terminal: frames done of all, frames a second and
// the time left, repainted in place a few times a second. Writes nothing
// to anything but a terminal.
class ProgressBar {
public:
    ProgressBar(std::FILE *stream, long frames)
        : stream_(stream), shown_(isatty(fileno(stream)) == 1), frames_(frames)
    {
    }

    bool shown() const { return shown_; }
    double seconds() const { return std::chrono::duration<double>(Steady::now() - start_).count(); }

    void frameDone(long done)
    {
        if (!shown_)
            return;
        const Steady::time_point now = Steady::now();
        // The last frame is painted whatever the time, so that the bar ends full.
        if (done < frames_ && now < nextPaint_)
            return;
        nextPaint_ = now + std::chrono::milliseconds(100);
        const double elapsed = seconds();
        const double rate = elapsed > 0 ? done / elapsed : 0;
        constexpr int kWidth = 30;
        // Rounded down: 150 of 400 frames make 150 * 30 / 400 = 11.25, so 11 of the 30 places are
        // filled.
        const int filled = int(double(done) * kWidth / double(frames_));
        std::string bar(std::size_t(filled), '#');
        bar.append(std::size_t(kWidth - filled), '-');
        const std::string left = rate > 0 ? durationText(double(frames_ - done) / rate) : std::string("?");
        // The carriage return goes back to the start of the line, and the escape sequence at the
        // end erases what a longer text left there.
        std::fprintf(stream_, "\r[%s] %ld/%ld frames, %.0f fps, %s left\033[K", bar.c_str(), done, frames_, rate,
                     left.c_str());
        std::fflush(stream_);
        painted_ = true;
    }

    // Takes the bar off its line, so that the next line starts clean.
    void clear()
    {
        if (painted_)
            std::fputs("\r\033[K", stream_);
        painted_ = false;
    }

private:
    using Steady = std::chrono::steady_clock;
    std::FILE *stream_;
    bool shown_;
    long frames_;
    Steady::time_point start_ = Steady::now();
    Steady::time_point nextPaint_ = start_;
    bool painted_ = false;
};

// The host of a recorded show: every frame goes from the canvas into the
// encoder, only where it changed being composed again, and the frame clock
// moves on. The show ends on a signal or a failure of the encoder.
class RecordingHost final : public ShowHost {
public:
    RecordingHost(PlaneCanvas &canvas, VideoEncoder &encoder, FrameClock &clock, ProgressBar &progress)
        : canvas_(canvas), encoder_(encoder), clock_(clock), progress_(progress),
          frame_(std::size_t(canvas.deviceSize().width()) * std::size_t(canvas.deviceSize().height())),
          bounds_(QPoint(0, 0), canvas.deviceSize())
    {
    }

    void setStarted(const FigureSet &figures) override
    {
        // The set-up cleared the whole surface; the palette is the set's
        // background and its figures' colours.
        whole_ = true;
        std::vector<std::uint32_t> colours{pixelOf(canvas_.backColor())};
        // figcolor is read from index 1, and the second bound holds the index to kMaxFigures
        // whatever figs says.
        for (int i = 1; i <= figures.figs && i <= kMaxFigures; ++i)
            colours.push_back(pixelOf(figures.figcolor[i]));
        encoder_.setColours(colours);
    }

    void processEvents() override {}

    bool ended() const override { return failed_ || TerminationSignals::requested(); }

    void frameDone(const FigureSet &figures) override
    {
        // frame_ keeps its pixels from one frame to the next, so composing the changed region is
        // enough. The first frame after a start takes the whole surface, because the clearing
        // touched all of it.
        const QRegion region = whole_ ? QRegion(bounds_) : changedRegion(figures, bounds_);
        whole_ = false;
        canvas_.show(region, frame_.data(), bounds_.width());
        const auto drawn = std::chrono::steady_clock::now();
        // lastEnd_ is set after the encoder and the progress bar have had their turn, so this
        // interval covers the run's steps, the drawing and the composing, but not addFrame.
        drawingSeconds_ += std::chrono::duration<double>(drawn - lastEnd_).count();
        if (!encoder_.addFrame(frame_.data(), bounds_.width()))
            failed_ = true;
        clock_.frameDone();
        progress_.frameDone(++frames_);
        lastEnd_ = std::chrono::steady_clock::now();
    }

    bool failed() const { return failed_; }
    // Seconds of the recording's thread spent on the frames themselves:
    // their steps, their lines and their pictures.
    double drawingSeconds() const { return drawingSeconds_; }

private:
    PlaneCanvas &canvas_;
    VideoEncoder &encoder_;
    FrameClock &clock_;
    ProgressBar &progress_;
    std::vector<std::uint32_t> frame_;
    QRect bounds_;
    bool whole_ = true;
    bool failed_ = false;
    long frames_ = 0;
    double drawingSeconds_ = 0;
    std::chrono::steady_clock::time_point lastEnd_ = std::chrono::steady_clock::now();
};

void printLine(std::FILE *stream, const std::string &line)
{
    std::fprintf(stream, "dedurovaz: %s\n", line.c_str());
    std::fflush(stream);
}

} // namespace

// Reads a plain char array and calls unlink, which POSIX allows in a signal handler; allocating
// memory or using stdio here would not be allowed.
void removeRecordingFromSignalHandler()
{
    if (temporaryName[0] != '\0')
        unlink(temporaryName);
}

// Without a length of its own the recording lasts for the show's setSeconds, taken as at least 1.
// At 60 frames a second 2.5 seconds give 150 frames, and 0.004 seconds, which round to 0 frames,
// still give 1.
long recordingFrames(const ShowRequest &show, const RecordingRequest &recording)
{
    const double seconds = recording.seconds.value_or(double(std::max(1, show.setSeconds)));
    return std::max(1L, std::lround(std::min(seconds, double(kMaxRecordingSeconds)) * kRecordingFramesPerSecond));
}

// Returns 0 when the file is written, 2 when file name and codec give no format, and 1 for the
// other failures. The checks that need no file come first, so that a request refused by them
// leaves nothing on the disk.
int recordShow(const ShowRequest &show, const RecordingRequest &recording, Clock &clock, std::FILE *error)
{
    const std::optional<VideoFormat> format = videoFormatFor(recording.file, recording.codec);
    if (!format) {
        const std::string codecs = videoCodecsOf(recording.file);
        // Asking again without the codec tells a bad file name from a bad codec.
        if (!videoFormatFor(recording.file))
            printLine(error, "cannot record to '" + recording.file + "': a recording's name ends in one of " +
                                 videoExtensions());
        else if (codecs.empty())
            printLine(error, "--codec is not for '" + recording.file + "', whose format has one codec");
        else
            printLine(error, "--codec for '" + recording.file + "' is one of " + codecs + ", not '" +
                                 recording.codec + "'");
        return 2;
    }
    if (recording.width > kMaxDeviceSide || recording.height > kMaxDeviceSide) {
        printLine(error, "--size " + std::to_string(recording.width) + "x" + std::to_string(recording.height) +
                             " is past the largest surface, " + std::to_string(kMaxDeviceSide) + "x" +
                             std::to_string(kMaxDeviceSide));
        return 1;
    }

    // Declared before the encoder, so that an early return destroys the encoder first and removes
    // the file after it.
    TemporaryFile file(recording.file);
    if (file.error() != 0) {
        printLine(error, "cannot write '" + recording.file + "': cannot make a file in '" +
                             folderOf(recording.file) + "': " + std::strerror(file.error()));
        return 1;
    }
    PlaneCanvas canvas(QSize(recording.width, recording.height), kBackColor);
    // A canvas that did not get its memory is recognised by a size other than the one asked for.
    if (canvas.deviceSize() != QSize(recording.width, recording.height)) {
        printLine(error, "cannot record at " + std::to_string(recording.width) + "x" +
                             std::to_string(recording.height) + ": out of memory");
        return 1;
    }
    VideoSettings settings;
    settings.width = recording.width;
    settings.height = recording.height;
    settings.framesPerSecond = kRecordingFramesPerSecond;
    settings.threads = usableProcessors();
    std::string openError;
    const std::unique_ptr<VideoEncoder> encoder = openVideoFile(file.path(), *format, settings, openError);
    if (!encoder) {
        printLine(error, "cannot write '" + recording.file + "': " + openError);
        return 1;
    }

    ShowRequest request = show;
    if (!request.seed)
        request.seed = systemSeed();
    // A complete recording ends by reaching this limit, so any outcome but FrameLimit is treated
    // as a failure below.
    request.maxFrames = recordingFrames(show, recording);
    qCInfo(recordingLog, "recording %ld frames of %dx%d as %s in %s, the codec on %d threads", request.maxFrames,
           recording.width, recording.height, videoCodecName(format->codec), format->container, settings.threads);
    FrameClock frameClock;
    SeededRandom random;
    ProgressBar progress(error, request.maxFrames);
    RecordingHost host(canvas, *encoder, frameClock, progress);
    const ShowResult result = runShow(request, {clock, frameClock, random, canvas}, host);

    auto failure = [&](const std::string &line) {
        progress.clear();
        printLine(error, line);
        return 1;
    };
    // The temporary goes first, before the encoder's threads are ended.
    auto stopped = [&] {
        file.remove();
        return failure("stopped by a signal after " + std::to_string(result.frames) + " frames; '" +
                       recording.file + "' is not written");
    };
    // Tested before host.failed(), since a run cut short by a signal could otherwise be reported
    // as an encoder failure.
    if (TerminationSignals::requested())
        return stopped();
    if (host.failed() || result.outcome != ShowOutcome::FrameLimit)
        return failure("cannot write '" + recording.file + "': " + encoder->error());
    if (!encoder->finish())
        return failure("cannot write '" + recording.file + "': " + encoder->error());
    // A signal that arrived during finish() still stops the recording before the target is
    // touched.
    if (TerminationSignals::requested())
        return stopped();
    struct stat status {};
    // Read before commit(), which clears the path. If stat fails, only the reported size suffers
    // and becomes 0.
    const long long bytes = stat(file.path().c_str(), &status) == 0 ? status.st_size : 0;
    if (const int code = file.commit(); code != 0)
        return failure("cannot write '" + recording.file + "': " + std::strerror(code));

    // Counts from the making of the progress bar and includes finish(); the log and the closing
    // line share this one value.
    const double seconds = progress.seconds();
    qCInfo(recordingLog, "%ld frames of %dx%d in %.2f s: %.2f s drawing, %.2f s converting, %.2f s waiting for the "
                         "encoder, on %d processors",
           result.frames, recording.width, recording.height, seconds, host.drawingSeconds(),
           encoder->convertSeconds(), encoder->waitSeconds(), settings.threads);
    // Unless the stream is a terminal, a successful recording prints no closing line.
    if (progress.shown()) {
        progress.clear();
        printLine(error, "wrote '" + recording.file + "': " + sizeText(bytes) + ", " +
                             durationText(double(result.frames) / kRecordingFramesPerSecond) + " of video in " +
                             durationText(seconds));
    }
    return 0;
}

} // namespace dedurovaz
