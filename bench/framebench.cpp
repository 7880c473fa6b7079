// framebench: the headless frame runner. It makes a figure set as a run of
// the program would, at random or from a figure file, and runs the real
// frame loop on the real in-memory canvas without a window, as fast as it
// goes or (--paced) 60 frames a second, then prints how many frames per
// second that gave and the processor time they took. With --trace it
// prints the figure set after set-up and after every frame, so the engine
// can be compared frame by frame with another implementation.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <time.h>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QImage>
#include <QSize>
#include <QString>

#include "engine/figure_set.h"
#include "engine/entry_rules.h"
#include "engine/frame_loop.h"
#include "engine/run.h"
#include "files/figure_file.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/numeric.h"
#include "platform/runtime/random_source.h"
#include "platform/draw/plain_canvas.h"
#include "platform/draw/plane_canvas.h"

namespace dedurovaz {
namespace {

constexpr int kExitUsage = 2;

// The limits in this text are typed out, while the parser checks against constants such as
// kMaxDeviceSide and kMaxFigures, so a change to one of those has to be repeated here.
constexpr const char *kUsage = R"(Usage: framebench [options]

Runs the figure engine on an in-memory surface as fast as it goes and prints
the frames per second at the end, as "frames=N seconds=S fps=F", and then
the processor time of the process for each frame, on standard error, as
"cpu_per_frame_us=U".

Options (a value may follow as the next argument or after "="):
  --size WxH          surface size in pixels, 1..8192 each (default 1920x1080)
  --seed N            seed of the random source, 0..2^64-1
                      (default: the seconds since midnight)
  --figures N         number of figures, 1..30 (default 30; with --manual
                      the number of records in the file, at most 30)
  --rotate yes|no     figures turn (default yes)
  --move yes|no       figures move and bounce (default yes)
  --dilate yes|no     figures pulse (default yes)
  --frames N          stop after N frames, N >= 1
  --seconds S         run time in seconds, 1..999, as the program's run time:
                      the run ends at the first reading after S seconds.
                      Without --frames and --seconds the run time is 5.
                      With both, whichever limit comes first ends the run.
  --manual FILE       take the figures from a figure file (records of four
                      integers: points, X, Y, radius) as a Manual run takes
                      them from the table after a load: the whole records
                      before a fault, three characters of each value (1000
                      gives 100), then corrected as the table check does:
                      points below 3 become 3, an X or Y off the surface
                      100, a negative radius 50; more than 30 points are
                      capped to 30
  --trace             print the figure set: after set-up one "setup" line
                      per figure with every field, then after every frame
                      one "frame=F figure=I" line per figure with cx cy rad
                      raddir movedir ang, as key=value pairs; the summary
                      then goes to standard error
  --png FILE          save the last frame as a PNG image
  --workers N         draw each frame in bands by N threads, 1..16 (default:
                      as many as the program would for the frame's pixel
                      writes); the summary is followed by "workers=N" on
                      standard error, the number that drew the last frame
  --plain             draw on the plain canvas, one pixel at a time and each
                      tested against the surface: what the benchmarks
                      compare the canvas with
  --paced             draw a frame every sixtieth of a second, sleeping
                      between them, as the program's frames come on a
                      60 Hz screen: the processor time a frame then takes
                      includes what the sleep costs it
  --help              show this text

Exit status: 0 after a run, 2 for a bad option or a figure file without a
whole record, 1 when the PNG cannot be written or the run fails.
)";

// An empty optional means that the option was not given, which run() tells apart from a given
// value: figures then becomes 30 or the file's record count, and seconds takes the default run
// time only if frames is empty too.
struct Options {
    int width = 1920;
    int height = 1080;
    std::optional<std::uint64_t> seed;
    std::optional<int> figures;
    bool rotate = true;
    bool move = true;
    bool dilate = true;
    std::optional<long long> frames;
    std::optional<int> seconds;
    std::optional<std::string> manual;
    bool trace = false;
    std::optional<std::string> png;
    std::optional<int> workers;
    bool plain = false;
    bool paced = false;
};

// A bad command line: the message for standard error.
struct UsageError {
    std::string message;
};

// Accepts the text only if from_chars consumes all of it and the value lies in low..high, both
// included. "12x" fails because the end pointer stops at the x, "+5" because from_chars takes no
// plus sign, and a number too large for Integer comes back as an error code instead of wrapping
// round.
template <typename Integer>
Integer parseInteger(std::string_view option, std::string_view text, Integer low, Integer high)
{
    Integer value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        throw UsageError{std::string(option) + " wants a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not \"" + std::string(text) + "\""};
    return value;
}

bool parseYesNo(std::string_view option, std::string_view text)
{
    if (text == "yes")
        return true;
    if (text == "no")
        return false;
    throw UsageError{std::string(option) + " wants yes or no, not \"" + std::string(text) + "\""};
}

void parseSize(std::string_view text, Options &options)
{
    // Splits at the first x, so "640x480x2" leaves "480x2" as the height, which parseInteger
    // refuses. A missing side, as in "x480", is refused there as an empty text.
    const auto x = text.find('x');
    if (x == std::string_view::npos)
        throw UsageError{"--size wants WxH, for example 1920x1080, not \"" + std::string(text) + "\""};
    options.width = parseInteger<int>("--size width", text.substr(0, x), 1, kMaxDeviceSide);
    options.height = parseInteger<int>("--size height", text.substr(x + 1), 1, kMaxDeviceSide);
}

// The options that take a value, and those that take none.
constexpr std::string_view kValueOptions[] = {"size",   "seed",    "figures", "rotate", "move",   "dilate",
                                              "frames", "seconds", "manual",  "png",    "workers"};
constexpr std::string_view kFlags[] = {"help", "trace", "plain", "paced"};

bool takesValue(std::string_view name)
{
    return std::find(std::begin(kValueOptions), std::end(kValueOptions), name) != std::end(kValueOptions);
}

bool isFlag(std::string_view name)
{
    return std::find(std::begin(kFlags), std::end(kFlags), name) != std::end(kFlags);
}

// The first argument, before any --help, that names no option, as the
// message shows it: a long option without what follows its "=", anything
// else whole. Only "--name" options are ours, and "-h"; the parser would
// also take single-dash words as letters and "--" as the end of the options.
std::optional<std::string> firstUnknown(const QStringList &arguments)
{
    for (qsizetype n = 1; n < arguments.size(); ++n) {
        const std::string argument = arguments[n].toLatin1().toStdString();
        if (argument == "-h")
            return std::nullopt;
        if (!argument.starts_with("--") || argument.size() == 2)
            return argument;
        const std::string name = argument.substr(2, argument.find('=') - 2);
        if (name == "help")
            return std::nullopt;
        if (takesValue(name) && argument.find('=') == std::string::npos)
            ++n;
        else if (!takesValue(name) && !isFlag(name))
            return "--" + name;
    }
    return std::nullopt;
}

// Returns nothing when --help was asked for. Faults are reported as they
// come along the command line: the first option that names nothing, then
// one that lacks its value or has one it does not take, then the first
// value out of its range.
std::optional<Options> parseOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption(QCommandLineOption(QStringList{"h", "help"}));
    for (std::string_view name : kValueOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name.data(), qsizetype(name.size())), {}, "value"));
    for (std::string_view name : std::span(kFlags).subspan(1))
        parser.addOption(QCommandLineOption(QString::fromLatin1(name.data(), qsizetype(name.size()))));
    const bool parsed = parser.parse(arguments);
    if (const std::optional<std::string> unknown = firstUnknown(arguments))
        throw UsageError{"unknown option \"" + *unknown + "\" (see --help)"};
    if (!parsed) {
        // The parser names the argument in quotes: "Missing value after
        // '--size'." or "Unexpected value after '--trace'."
        const QString error = parser.errorText();
        const qsizetype open = error.indexOf('\'');
        const qsizetype close = error.lastIndexOf('\'');
        const std::string argument = error.mid(open + 1, close - open - 1).toLatin1().toStdString();
        // A lone --help asks for the text, whatever else is wrong.
        if (parser.isSet("help") && argument != "--help")
            return std::nullopt;
        throw UsageError{argument + (error.startsWith("Missing") ? " wants a value" : " takes no value")};
    }

    Options options;
    // Each option in the order given, a later one over an earlier one.
    std::map<QString, qsizetype> seen;
    for (const QString &found : parser.optionNames()) {
        const std::string name = found.toLatin1().toStdString();
        if (name == "h" || name == "help")
            return std::nullopt;
        if (!takesValue(name)) {
            options.trace |= name == "trace";
            options.plain |= name == "plain";
            options.paced |= name == "paced";
            continue;
        }
        const std::string text = parser.values(found).at(seen[found]++).toLatin1().toStdString();
        const std::string argument = "--" + name;
        if (name == "size") {
            parseSize(text, options);
        } else if (name == "seed") {
            options.seed = parseInteger<std::uint64_t>(argument, text, 0, UINT64_MAX);
        } else if (name == "figures") {
            options.figures = parseInteger<int>(argument, text, kMinFigures, kMaxFigures);
        } else if (name == "rotate") {
            options.rotate = parseYesNo(argument, text);
        } else if (name == "move") {
            options.move = parseYesNo(argument, text);
        } else if (name == "dilate") {
            options.dilate = parseYesNo(argument, text);
        } else if (name == "frames") {
            options.frames = parseInteger<long long>(argument, text, 1, 1'000'000'000'000LL);
        } else if (name == "seconds") {
            options.seconds = parseInteger<int>(argument, text, kMinRunTime, kMaxRunTime);
        } else if (name == "manual") {
            options.manual = text;
            if (text.empty())
                throw UsageError{"--manual wants a file name"};
        } else if (name == "png") {
            options.png = text;
            if (text.empty())
                throw UsageError{"--png wants a file name"};
        } else if (name == "workers") {
            options.workers = parseInteger<int>(argument, text, 1, PlaneCanvas::kMaxWorkers);
        }
    }
    return options;
}

// What the frame runner says of a correction of the table check.
const char *correctionNote(const Correction &correction)
{
    // Kinds that end in the same replacement value share a text. The last ones have no wording
    // here and break out to the general text below. They are listed in place of a default label,
    // so that a compiler which warns of unhandled enumerators can point out a kind added later.
    switch (correction.kind) {
    case CorrectionKind::TooFewPoints:
        return "points below 3, set to 3";
    case CorrectionKind::TooManyPoints:
        return "more than 30 points, capped to 30";
    case CorrectionKind::XNotDigits:
    case CorrectionKind::XOffSurface:
        return "X off the surface, set to 100";
    case CorrectionKind::YNotDigits:
    case CorrectionKind::YOffSurface:
        return "Y off the surface, set to 100";
    case CorrectionKind::RadiusNotDigits:
        return "negative radius, set to 50";
    case CorrectionKind::FiguresNotPositive:
    case CorrectionKind::TooManyFigures:
    case CorrectionKind::TimeNotPositive:
        break;
    }
    return "corrected";
}

// The figure file's records as a Manual run takes them: loaded into the
// table as a load does (the whole records before a fault, each value as the
// box keeps it), then corrected by the table check.
std::vector<FigureNumbers> manualRows(const Options &options, const Canvas &surface, int &figs)
{
    // A fault in the file does not end the run by itself: it is reported, and the records read
    // before it are used.
    const LoadResult loaded = readFigureFile(*options.manual, kMaxFigures);
    if (loaded.outcome != LoadOutcome::Complete)
        std::fprintf(stderr, "framebench: \"%s\": %s (error %d); using the %zu whole records before it\n",
                     options.manual->c_str(), loadMessage(loaded.outcome).c_str(), static_cast<int>(loaded.error),
                     loaded.records.size());
    // Tested after the report above, so a file without a whole record gets both the reason and the
    // usage error.
    if (loaded.records.empty())
        throw UsageError{"figure file \"" + *options.manual + "\" holds no whole record"};
    const int available = static_cast<int>(loaded.records.size());
    // Replaces the caller's default count. With 12 records in the file, no --figures gives 12,
    // --figures 5 takes the first five, and --figures 13 throws.
    figs = options.figures.value_or(available);
    if (figs > available)
        throw UsageError{"--figures " + std::to_string(figs) + " asks for more figures than the " +
                         std::to_string(available) + " records of \"" + *options.manual + "\""};

    // The table check works on texts, so each number is cut as the box would cut it before it is
    // judged: 1000 is checked as 100, not as 1000.
    std::vector<FigureTexts> rows;
    for (int r = 0; r < figs; ++r)
        rows.push_back(loaded.records[static_cast<std::size_t>(r)].map(
            [](std::int16_t value) { return keptByBox(integerToText(value)); }));
    // The check has to run before manualFigures, which turns the corrected texts into numbers.
    // correction.row counts from 0, the message from 1.
    for (const Correction &correction : checkManualRows(rows, surface))
        std::fprintf(stderr, "framebench: record %d: %s\n", correction.row + 1, correctionNote(correction));
    return manualFigures(rows);
}

// Collects trace text and writes it out in large pieces.
class TraceOut {
public:
    // Writes what is still buffered, so the trace gathered so far also comes out when an exception
    // unwinds run().
    ~TraceOut() { flush(); }

    // Needed for overload resolution: an int converts equally well to long long and to float, so
    // without this overload such a call would be ambiguous. Shorter integers promote to int and
    // come here too.
    void field(const char *key, int value) { field(key, static_cast<long long>(value)); }

    void field(const char *key, long long value)
    {
        text_ += key;
        text_ += '=';
        text_ += std::to_string(value);
    }

    void field(const char *key, float value)
    {
        // The shortest text that reads back as the same float.
        char digits[32];
        // The shortest form of a float takes far fewer than 32 characters, so the error code needs
        // no test. to_chars writes no terminating null, hence the append up to result.ptr.
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        text_ += key;
        text_ += '=';
        text_.append(digits, result.ptr);
    }

    void put(char c) { text_ += c; }
    void put(const char *s) { text_ += s; }

    void endLine()
    {
        text_ += '\n';
        // The limit is 65,536 characters, as the shift binds tighter than the comparison. It is
        // tested only at the end of a line, so the pieces written here consist of whole lines.
        if (text_.size() > 1 << 16)
            flush();
    }

    void flush()
    {
        std::fwrite(text_.data(), 1, text_.size(), stdout);
        text_.clear();
    }

private:
    std::string text_;
};

// The fields have a fixed order and the figures ascend, so two traces can be compared line by
// line. Figure tables are indexed from 1 up to and including figs.
void traceSetup(const FigureSet &f, TraceOut &out)
{
    for (int i = 1; i <= f.figs; ++i) {
        out.put("setup ");
        out.field("figure", i), out.put(' ');
        out.field("npts", f.npts[i]), out.put(' ');
        out.field("cx", f.cx[i]), out.put(' ');
        out.field("cy", f.cy[i]), out.put(' ');
        out.field("rad", f.rad[i]), out.put(' ');
        out.field("minrad", f.minrad[i]), out.put(' ');
        out.field("maxrad", f.maxrad[i]), out.put(' ');
        out.field("raddir", f.raddir[i]), out.put(' ');
        out.field("movedir", f.movedir[i]), out.put(' ');
        out.field("figcolor", f.figcolor[i]), out.put(' ');
        out.field("angstep", f.angstep[i]), out.put(' ');
        out.field("rotstep", f.rotstep[i]), out.put(' ');
        out.field("ang", f.ang[i]);
        out.endLine();
    }
}

// The processor time of the whole process so far.
std::chrono::nanoseconds processTime()
{
    timespec now{};
    // This clock adds up the time of all threads, so with several workers it can advance faster
    // than the wall clock.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The frame runner's host: no events, no stop button; each frame is drawn
// whole (shown nowhere), paced when asked to, and the figure set traced
// when asked to.
class HeadlessHost final : public RunHost {
public:
    HeadlessHost(TraceOut *trace, PlaneCanvas *canvas, bool paced) : trace_(trace), canvas_(canvas), paced_(paced)
    {
    }

    void setUpDone(const FigureSet &f) override
    {
        if (trace_)
            traceSetup(f, *trace_);
        // The clocks are read after the set-up lines have been traced, which keeps the cost of
        // that text out of the results.
        framesStart_ = std::chrono::steady_clock::now();
        framesProcessTime_ = processTime();
    }

    // When the frames began, and the processor time by then: the set-up is
    // not timed.
    std::chrono::steady_clock::time_point framesStart() const { return framesStart_; }
    std::chrono::nanoseconds framesProcessTime() const { return framesProcessTime_; }
    void processEvents() override {}
    // With no button to press, the limits in the request are left to end the run.
    bool stopRequested() const override { return false; }
    void clearStopRequest() override {}
    void showStopButton() override {}

    void frameDone(const FigureSet &f) override
    {
        ++frame_;
        // No window asks for a repaint here, so the host itself has the canvas draw the frame's
        // lines. This precedes the sleep, so a paced frame is drawn within its own slot.
        if (canvas_)
            canvas_->drawLines();
        // The deadline is counted from the start of the frames, not from the last wake-up, so late
        // wake-ups do not add up. If the deadline has passed, sleep_until returns at once and the
        // run catches up. As frame_ is already raised, the first frame ends one slot after the
        // start.
        if (paced_)
            std::this_thread::sleep_until(framesStart_ + frame_ * kFrameSlot);
        // The lines below are built inside the timed span, so the results of a traced run include
        // the cost of tracing.
        if (!trace_)
            return;
        TraceOut &out = *trace_;
        for (int i = 1; i <= f.figs; ++i) {
            out.field("frame", frame_), out.put(' ');
            out.field("figure", i), out.put(' ');
            out.field("cx", f.cx[i]), out.put(' ');
            out.field("cy", f.cy[i]), out.put(' ');
            out.field("rad", f.rad[i]), out.put(' ');
            out.field("raddir", f.raddir[i]), out.put(' ');
            out.field("movedir", f.movedir[i]), out.put(' ');
            out.field("ang", f.ang[i]);
            out.endLine();
        }
    }

private:
    // The integer division drops the fraction and gives 16,666,666 ns, so 60 slots fall 40 ns
    // short of a second.
    static constexpr std::chrono::nanoseconds kFrameSlot{1'000'000'000 / 60};

    TraceOut *trace_;
    PlaneCanvas *canvas_;
    bool paced_;
    // These two are set by setUpDone and mean nothing before it, so run() reads them only after
    // the frames.
    std::chrono::steady_clock::time_point framesStart_;
    std::chrono::nanoseconds framesProcessTime_{};
    long long frame_ = 0;
};

int run(const Options &options)
{
    const QSize size(options.width, options.height);
    std::optional<PlaneCanvas> fast;
    std::optional<PlainCanvas> plain;
    if (options.plain) {
        plain.emplace(size, kBackColor);
    } else {
        fast.emplace(size, kBackColor);
        fast->setWorkers(options.workers.value_or(0));
    }
    Canvas &canvas = fast ? static_cast<Canvas &>(*fast) : *plain;
    RunRequest request;
    request.settings.rotationStep = options.rotate ? kRotationStep : std::int16_t{0};
    request.settings.movement = options.move;
    request.settings.dilate = options.dilate;
    request.seed = options.seed;
    request.maxFrames = options.frames.value_or(0);

    int figs = options.figures.value_or(kMaxFigures);
    if (options.manual) {
        request.settings.manual = true;
        request.rows = manualRows(options, canvas, figs);
    }
    request.settings.figs = static_cast<std::int16_t>(figs);

    std::optional<TraceOut> trace;
    if (options.trace)
        trace.emplace();
    HeadlessHost host(trace ? &*trace : nullptr, fast ? &*fast : nullptr, options.paced);
    SystemClock clock;
    SystemSteadyClock steadyClock;
    SeededRandom random;
    const RunServices services{clock, steadyClock, random, canvas};
    long frames = 0;
    if (options.frames && !options.seconds) {
        // A frame count alone: the frames are drawn one after the other
        // with no run time and no stop button, as a screensaver draws them.
        const auto figures = std::make_unique<FigureSet>();
        setUp(*figures, request, services, host);
        for (; frames < *options.frames; ++frames) {
            drawFrame(*figures, request.settings, canvas);
            host.frameDone(*figures);
        }
    } else {
        request.runTime = options.seconds ? static_cast<std::int16_t>(*options.seconds) : kDefaultRunTime;
        frames = animate(request, services, host).frames;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - host.framesStart()).count();
    const double processSeconds = std::chrono::duration<double>(processTime() - host.framesProcessTime()).count();
    if (trace)
        trace->flush();
    std::fflush(stdout);

    std::FILE *summary = options.trace ? stderr : stdout;
    std::fprintf(summary, "frames=%ld seconds=%.3f fps=%.1f\n", frames, seconds,
                 seconds > 0 ? frames / seconds : 0.0);

    std::fprintf(stderr, "cpu_per_frame_us=%.1f\n", frames > 0 ? processSeconds * 1e6 / frames : 0.0);
    if (fast)
        std::fprintf(stderr, "workers=%d\n", fast->workers());
    const QImage &picture = fast ? fast->image() : plain->image();
    if (options.png && !picture.save(QString::fromStdString(*options.png), "PNG")) {
        std::fprintf(stderr, "framebench: cannot write \"%s\"\n", options.png->c_str());
        return 1;
    }
    return 0;
}

} // namespace
} // namespace dedurovaz

int main(int argc, char **argv)
{
    using namespace dedurovaz;
    try {
        // Through the parser as Latin-1, one character a byte, so that any
        // bytes (a file name's that are not UTF-8 too) come back as given.
        QStringList arguments;
        for (int n = 0; n < argc; ++n)
            arguments.append(QString::fromLatin1(argv[n]));
        const std::optional<Options> options = parseOptions(arguments);
        if (!options) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        return run(*options);
    } catch (const UsageError &error) {
        std::fprintf(stderr, "framebench: %s\n", error.message.c_str());
        return kExitUsage;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "framebench: %s\n", error.what());
        return 1;
    }
}
