// One start of the viewer or of f3d, as a user sees it: the time from just
// before the program is started until its first full frame is on screen, and
// the most resident memory it held up to then.
//
//   first_frame --program viewer|f3d --model FILE [--home DIR] [--viewer PATH]
//               [--f3d PATH] [--interval-us N] [--save-frame FILE.ppm]
//
// The run has an Xvfb of its own (-displayfd, no window manager) and a scratch
// folder, both gone afterwards whatever happens, whose fichiers3DS/ links to
// --model. Both programs get HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME inside
// --home (default: an empty folder in the scratch one), so that no
// configuration of the user's is read and Mesa keeps its shader cache there,
// and GALLIUM_DRIVER=llvmpipe.
//
//   viewer  runs in the scratch folder, which it loads its model from. It draws
//           nothing until a bound key comes: once its window is mapped it is
//           given the focus, and as soon as its "Scene uploaded successfully"
//           line shows on its standard output (a pipe, read as it comes) `x`
//           is tapped through XTest. Its frame is the scene it starts with,
//           the solar system, black lines on white, drawn once its model is
//           loaded.
//   f3d     `f3d --dry-run --resolution 700,700 MODEL` (--dry-run: it reads no
//           configuration file). It paints at 300 x 300 first, then at the
//           asked size: only a 700 x 700 frame counts. Its frame is the
//           model on its default background, grey (51, 51, 51).
//
// The frame is seen by reading the window's pixels back (GetImage) every
// --interval-us (default 1000) microseconds. A poll reads only six strips of a
// pixel, the four edges and the middle row and column, and asks for them all
// at once over an XCB connection of our own: one round trip of a few
// kilobytes, about 0.2 ms here, where Xlib's one round trip per strip took 0.7
// to 1 ms and a whole 700 x 700 picture is 2 MB (0.6 ms through XCB, 20 ms
// through XClient::capture; ImageMagick's `import` or `xwd` take tens of
// milliseconds and a process a picture). Polling must stay cheap: on two CPUs
// the measured program shares them with it and with Xvfb.
//
// A frame that fills the window shows its background all along the edges,
// which the black or garbage of a window not drawn yet, a frame drawn into an
// old-size back buffer, or f3d's 300 x 300 frame do not. When the edges are
// all background, and the strips differ from any picture turned down already,
// the whole window is read to confirm: at least half of it background, and at
// least kMinimumDrawn pixels of something drawn (a background alone is no
// frame). The frame's time is when the poll that saw it got its answer: late
// by one poll at most, which the output gives (seen_within_ms).
//
// The memory is VmHWM of /proc/PID/status, read as soon as the frame is
// confirmed, for both programs: the most each held up to its first frame, its
// model loaded, and not what its shutdown does (the viewer reads its model a
// second time then).
// Then the window is closed as a user closes it (WM_DELETE_WINDOW), and the
// program must end with status 0.
//
// Prints one line of JSON: program, mapped_ms (exec to the window's map),
// loaded_ms (the viewer only: exec to its load line), frame_ms, seen_within_ms
// (from the poll before), peak_mib, polls and whole_reads. Exits 1 if the run
// fails, 2 on a wrong command line. bench/peer_report.py runs it, the two
// programs in turn, and makes the tables.

#include "BuildPaths.h"
#include "ChildProcess.h"
#include "Image.h"
#include "ScratchFolder.h"
#include "ViewerFacts.h"
#include "XAuthority.h"
#include "XClient.h"
#include "XvfbServer.h"

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Window = XClient::Window;

constexpr int kWidth = ViewerFacts::kWindowWidth;
constexpr int kHeight = ViewerFacts::kWindowHeight;
// Generous: either program reads a model of a million triangles in seconds,
// longer on a busy machine or on two CPUs.
constexpr auto kMapTimeout = std::chrono::seconds(60);
constexpr auto kLoadTimeout = std::chrono::seconds(120);
constexpr auto kFrameTimeout = std::chrono::seconds(120);
constexpr auto kExitTimeout = std::chrono::seconds(60);
// Fewer drawn pixels than this is not a scene yet.
constexpr long kMinimumDrawn = 200;
constexpr double kMinimumBackground = 0.5;

constexpr Rgb kViewerBackground = {255, 255, 255};
constexpr Rgb kF3dBackground = {51, 51, 51}; // its default --bg-color 0.2,0.2,0.2

enum class Program : std::uint8_t { kViewer, kF3d };

struct Options {
    Program program = Program::kViewer;
    std::string model;
    std::string home;
    std::string viewer = BuildPaths::viewer();
    std::string f3d = "f3d";
    std::chrono::microseconds interval{1000};
    std::string saveFrame;
};

struct Result {
    double mappedMs = 0.0;
    std::optional<double> loadedMs;
    double frameMs = 0.0;
    double seenWithinMs = 0.0;
    double peakMib = 0.0;
    long polls = 0;
    long wholeReads = 0;
};

// Set by SIGINT, SIGTERM and SIGHUP: the run stops at its next wait and
// cleans up (the program, Xvfb and the scratch folder) on its way out.
volatile std::sig_atomic_t gInterrupted = 0;

void noteInterruption(int) {
    gInterrupted = 1;
}

// With SA_RESTART: Xlib takes a read cut short by a signal for a lost
// connection and ends the process. The waits in poll() return at once anyway.
void stopOnSignals() {
    struct sigaction action = {};
    action.sa_handler = noteInterruption;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signalNumber, &action, nullptr);
    }
}

void checkNotInterrupted() {
    if (gInterrupted != 0) {
        throw std::runtime_error("interrupted");
    }
}

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s --program viewer|f3d --model FILE [--home DIR] [--viewer PATH]\n"
                 "          [--f3d PATH] [--interval-us N] [--save-frame FILE.ppm]\n"
                 "  --home DIR         HOME of the program (default: a fresh empty folder)\n"
                 "  --viewer, --f3d    the programs (default: this build's viewer, f3d in PATH)\n"
                 "  --interval-us N    between two polls of the window (default 1000)\n"
                 "  --save-frame FILE  write the first full frame there (PPM)\n",
                 program);
    return 2;
}

bool parseProgram(const std::string& value, Options& options) {
    if (value == "viewer") {
        options.program = Program::kViewer;
    } else if (value == "f3d") {
        options.program = Program::kF3d;
    } else {
        return false;
    }
    return true;
}

bool parseInterval(const std::string& value, Options& options) {
    char* end = nullptr;
    const long microseconds = std::strtol(value.c_str(), &end, 10);
    options.interval = std::chrono::microseconds(microseconds);
    return *end == '\0' && microseconds > 0;
}

bool parse(int argc, char** argv, Options& options) {
    bool programGiven = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string argument = argv[i];
        const std::string value = argv[i + 1];
        if (argument == "--program") {
            if (!parseProgram(value, options)) {
                return false;
            }
            programGiven = true;
        } else if (argument == "--model") {
            options.model = std::filesystem::absolute(value).string();
        } else if (argument == "--home") {
            options.home = std::filesystem::absolute(value).string();
        } else if (argument == "--viewer") {
            options.viewer = value;
        } else if (argument == "--f3d") {
            options.f3d = value;
        } else if (argument == "--interval-us") {
            if (!parseInterval(value, options)) {
                return false;
            }
        } else if (argument == "--save-frame") {
            options.saveFrame = value;
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && programGiven && !options.model.empty();
}

const char* nameOf(Program program) {
    return program == Program::kViewer ? "viewer" : "f3d";
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Where a channel sits in a pixel value, as a visual's mask says.
struct ChannelLayout {
    unsigned int shift = 0;
    std::uint32_t maximum = 1;

    explicit ChannelLayout(std::uint32_t mask) {
        while (mask != 0 && (mask & 1U) == 0) {
            mask >>= 1;
            ++shift;
        }
        maximum = mask == 0 ? 1 : mask;
    }
    std::uint8_t of(std::uint32_t pixel) const {
        return static_cast<std::uint8_t>(((pixel >> shift) & maximum) * 255U / maximum);
    }
};

// A rectangle of the window, in its own coordinates.
struct Area {
    int x, y, width, height;
};

// Reads areas of a window over an XCB connection of our own: every request
// of a poll goes out at once and the answers come back together.
class WindowPixels {
public:
    // What one reading saw: the window's size, and each area's pixels, rows top first.
    struct Reading {
        XClient::Size size;
        std::vector<std::vector<Rgb>> areas;
    };

    // With the display's cookie, which its server asks of every client.
    explicit WindowPixels(const XDisplayAccess& display) : mConnection(connectWithCookie(display)) {
        if (xcb_connection_has_error(mConnection) != 0) {
            xcb_disconnect(mConnection);
            throw std::runtime_error("cannot open X display " + display.name);
        }
    }
    ~WindowPixels() { xcb_disconnect(mConnection); }
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;

    static xcb_connection_t* connectWithCookie(const XDisplayAccess& display) {
        std::string protocol = XAuthority::kProtocol;
        std::string cookie = XAuthority::readCookie(display.authority);
        xcb_auth_info_t authority{static_cast<int>(protocol.size()), protocol.data(),
                                  static_cast<int>(cookie.size()), cookie.data()};
        return xcb_connect_to_display_with_auth_info(display.name.c_str(), &authority, nullptr);
    }

    // Nothing when X refused an area: the window is smaller than it, or went away.
    std::optional<Reading> read(Window window, const std::vector<Area>& areas) {
        const auto drawable = static_cast<xcb_drawable_t>(window);
        const xcb_get_geometry_cookie_t geometry = xcb_get_geometry(mConnection, drawable);
        std::vector<xcb_get_image_cookie_t> images;
        images.reserve(areas.size());
        for (const Area& area : areas) {
            images.push_back(xcb_get_image(
                mConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<std::int16_t>(area.x),
                static_cast<std::int16_t>(area.y), static_cast<std::uint16_t>(area.width),
                static_cast<std::uint16_t>(area.height), ~0U));
        }
        std::optional<Reading> reading = Reading{};
        xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(mConnection, geometry, nullptr);
        if (size == nullptr) {
            reading.reset();
        } else {
            reading->size = {size->width, size->height};
            std::free(size);
        }
        // Every reply is collected, so that none is left for the next reading.
        for (std::size_t i = 0; i < areas.size(); ++i) {
            std::optional<std::vector<Rgb>> pixels = collect(images[i], areas[i]);
            if (!pixels.has_value()) {
                reading.reset();
            } else if (reading.has_value()) {
                reading->areas.push_back(std::move(*pixels));
            }
        }
        return reading;
    }

private:
    std::optional<std::vector<Rgb>> collect(xcb_get_image_cookie_t cookie, const Area& area) {
        xcb_generic_error_t* error = nullptr;
        xcb_get_image_reply_t* reply = xcb_get_image_reply(mConnection, cookie, &error);
        std::free(error);
        if (reply == nullptr) {
            return std::nullopt;
        }
        std::optional<std::vector<Rgb>> pixels = decode(*reply, area);
        std::free(reply);
        return pixels;
    }

    // Xvfb's 24-bit screens keep a pixel in 32 bits, a row in whole pixels.
    std::optional<std::vector<Rgb>> decode(xcb_get_image_reply_t& reply, const Area& area) {
        const std::size_t count = static_cast<std::size_t>(area.width) * area.height;
        const PixelLayout* layout = layoutOf(reply.visual);
        if (layout == nullptr ||
            static_cast<std::size_t>(xcb_get_image_data_length(&reply)) != 4 * count) {
            return std::nullopt;
        }
        const std::uint8_t* bytes = xcb_get_image_data(&reply);
        std::vector<Rgb> pixels;
        pixels.reserve(count);
        for (std::size_t i = 0; i < count; ++i, bytes += 4) {
            pixels.push_back(layout->rgb(bytes));
        }
        return pixels;
    }

    // How a visual's pixels are laid out, found once: a window keeps its visual.
    struct PixelLayout {
        xcb_visualid_t visual;
        ChannelLayout red, green, blue;
        bool mostSignificantFirst;

        Rgb rgb(const std::uint8_t* bytes) const {
            const std::uint32_t pixel =
                mostSignificantFirst
                    ? (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                          (std::uint32_t{bytes[2]} << 8) | bytes[3]
                    : (std::uint32_t{bytes[3]} << 24) | (std::uint32_t{bytes[2]} << 16) |
                          (std::uint32_t{bytes[1]} << 8) | bytes[0];
            return {red.of(pixel), green.of(pixel), blue.of(pixel)};
        }
    };

    const PixelLayout* layoutOf(xcb_visualid_t id) {
        if (!mLayout.has_value() || mLayout->visual != id) {
            const xcb_visualtype_t* visual = visualOf(id);
            if (visual == nullptr) {
                return nullptr;
            }
            mLayout = PixelLayout{
                id, ChannelLayout(visual->red_mask), ChannelLayout(visual->green_mask),
                ChannelLayout(visual->blue_mask),
                xcb_get_setup(mConnection)->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST};
        }
        return &*mLayout;
    }

    const xcb_visualtype_t* visualOf(xcb_visualid_t id) const {
        for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(mConnection));
             screen.rem != 0; xcb_screen_next(&screen)) {
            for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen.data);
                 depth.rem != 0; xcb_depth_next(&depth)) {
                for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data);
                     visual.rem != 0; xcb_visualtype_next(&visual)) {
                    if (visual.data->visual_id == id) {
                        return visual.data;
                    }
                }
            }
        }
        return nullptr;
    }

    xcb_connection_t* mConnection;
    std::optional<PixelLayout> mLayout;
};

// What a poll reads: the four edges, then the middle row and column.
const std::vector<Area> kStrips = {
    {0, 0, kWidth, 1},           {0, kHeight - 1, kWidth, 1}, {0, 0, 1, kHeight},
    {kWidth - 1, 0, 1, kHeight}, {0, kHeight / 2, kWidth, 1}, {kWidth / 2, 0, 1, kHeight},
};
constexpr std::size_t kEdgeStrips = 4;

bool edgesAre(const WindowPixels::Reading& strips, Rgb background) {
    for (std::size_t i = 0; i < kEdgeStrips; ++i) {
        for (const Rgb& pixel : strips.areas[i]) {
            if (!isNear(pixel, background)) {
                return false;
            }
        }
    }
    return true;
}

// Enough of the window is background and enough of it is drawn.
bool isWholeFrame(const Image& picture, Rgb background) {
    const long total = static_cast<long>(kWidth) * kHeight;
    const long drawn = picture.countOther(background);
    return drawn >= kMinimumDrawn &&
           static_cast<double>(total - drawn) >= kMinimumBackground * static_cast<double>(total);
}

struct FrameSeen {
    Clock::time_point at;
    Clock::time_point previousPoll;
    Image picture;
};

// Polls the window until it shows a whole frame on `background`.
class FrameWatch {
public:
    FrameWatch(WindowPixels& pixels, Window window, Rgb background)
        : mPixels(pixels), mWindow(window), mBackground(background) {}

    std::optional<FrameSeen> wait(ChildProcess& program, std::chrono::microseconds interval) {
        const Clock::time_point deadline = Clock::now() + kFrameTimeout;
        Clock::time_point previousPoll = Clock::now();
        while (Clock::now() < deadline && !program.hasExited()) {
            checkNotInterrupted();
            ++mPolls;
            if (std::optional<FrameSeen> seen = poll()) {
                seen->previousPoll = previousPoll;
                return seen;
            }
            previousPoll = Clock::now();
            std::this_thread::sleep_for(interval);
        }
        return std::nullopt;
    }
    long polls() const { return mPolls; }
    long wholeReads() const { return mWholeReads; }

private:
    std::optional<FrameSeen> poll() {
        const std::optional<WindowPixels::Reading> strips = mPixels.read(mWindow, kStrips);
        const Clock::time_point at = Clock::now();
        if (!strips.has_value() || strips->size.width != kWidth || strips->size.height != kHeight ||
            !edgesAre(*strips, mBackground) || strips->areas == mTurnedDown) {
            return std::nullopt;
        }
        ++mWholeReads;
        std::optional<WindowPixels::Reading> whole =
            mPixels.read(mWindow, {{0, 0, kWidth, kHeight}});
        if (!whole.has_value()) {
            return std::nullopt;
        }
        Image picture(kWidth, kHeight, std::move(whole->areas.front()));
        if (!isWholeFrame(picture, mBackground)) {
            mTurnedDown = strips->areas;
            return std::nullopt;
        }
        return FrameSeen{at, at, std::move(picture)};
    }

    WindowPixels& mPixels;
    Window mWindow;
    Rgb mBackground;
    // The strips of the latest whole read that was not yet a frame, so that
    // the same picture is not read whole again; none (empty) at first, which
    // no reading equals, since it always holds every strip.
    std::vector<std::vector<Rgb>> mTurnedDown;
    long mPolls = 0;
    long mWholeReads = 0;
};

// A key tap on a thread of its own, so that the polls start with the press
// rather than after the key has been held and released.
class BackgroundTap {
public:
    BackgroundTap(XClient& x, XClient::KeySym key) : mThread([&x, key] { x.tapKey(key); }) {}
    ~BackgroundTap() { mThread.join(); }
    BackgroundTap(const BackgroundTap&) = delete;
    BackgroundTap& operator=(const BackgroundTap&) = delete;

private:
    std::thread mThread;
};

// The first top-level window mapped on the run's server: the program's, the
// only client there besides us.
std::optional<XClient::MappedWindow> waitForWindow(XClient& x, ChildProcess& program) {
    const Clock::time_point deadline = Clock::now() + kMapTimeout;
    while (Clock::now() < deadline && !program.hasExited()) {
        checkNotInterrupted();
        if (std::optional<XClient::MappedWindow> mapped =
                x.nextMappedWindow(std::chrono::milliseconds(1))) {
            return mapped;
        }
    }
    return std::nullopt;
}

// The moment the viewer's load line came, read from its standard output as it comes.
std::optional<Clock::time_point> waitForLoadLine(ChildProcess& program) {
    const Clock::time_point deadline = Clock::now() + kLoadTimeout;
    while (Clock::now() < deadline) {
        checkNotInterrupted();
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const std::optional<std::string> line = program.readOutputLine(left);
        if (line.has_value() && line->rfind(ViewerFacts::kLoaded, 0) == 0) {
            return Clock::now();
        }
        if (!line.has_value() && gInterrupted == 0) {
            return std::nullopt; // it ended, or the time is up
        }
    }
    return std::nullopt;
}

std::optional<long> highWaterMarkKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, 6, "VmHWM:") == 0) {
            return std::stol(line.substr(6)); // "VmHWM:    84628 kB"
        }
    }
    return std::nullopt;
}

std::string endOfFile(const std::string& path) {
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr std::size_t kShown = 2000;
    return text.size() > kShown ? text.substr(text.size() - kShown) : text;
}

// The scratch folder with its link to the model, and the program's home.
class RunFolder {
public:
    explicit RunFolder(const Options& options) {
        const std::filesystem::path link = mScratch.file(ViewerFacts::kModelPath);
        std::filesystem::create_directories(link.parent_path());
        std::filesystem::create_symlink(options.model, link);
        mHome = options.home.empty() ? mScratch.file("home") : options.home;
        std::filesystem::create_directories(mHome);
    }
    std::string file(const std::string& relative) const { return mScratch.file(relative); }
    std::string path() const { return mScratch.path().string(); }
    const std::string& home() const { return mHome; }

private:
    ScratchFolder mScratch{"first-frame"};
    std::string mHome;
};

ChildProcess::Launch launchFor(const Options& options, const RunFolder& folder,
                               const XDisplayAccess& display) {
    ChildProcess::Launch launch;
    if (options.program == Program::kViewer) {
        launch.arguments = {options.viewer};
        launch.stdoutToPipe = true;
    } else {
        launch.arguments = {options.f3d, "--dry-run", "--resolution",
                            std::to_string(kWidth) + "," + std::to_string(kHeight),
                            folder.file(ViewerFacts::kModelPath)};
        launch.stdoutPath = folder.file("stdout.txt");
    }
    launch.program = launch.arguments.front();
    std::vector<std::string> entries = display.environment();
    entries.insert(entries.end(),
                   {"HOME=" + folder.home(), "XDG_CONFIG_HOME=" + folder.home() + "/.config",
                    "XDG_CACHE_HOME=" + folder.home() + "/.cache", "GALLIUM_DRIVER=llvmpipe"});
    launch.environment = ChildProcess::without(
        ChildProcess::environmentFor(entries),
        {"SDL_VIDEODRIVER", "LIBGL_ALWAYS_SOFTWARE", "MESA_SHADER_CACHE_DIR"});
    launch.workingDirectory = folder.path();
    launch.stderrPath = folder.file("stderr.txt");
    return launch;
}

void closeLikeAUser(XClient& x, Window window, ChildProcess& program) {
    x.sendDeleteWindow(window);
    const std::optional<int> status = program.waitForExit(kExitTimeout);
    if (!status.has_value()) {
        throw std::runtime_error("it did not end after its window was closed");
    }
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        throw std::runtime_error("it ended with " + ChildProcess::describe(*status));
    }
}

// Gives the viewer the focus and waits for its load; the moment of the load line.
double awaitViewerLoad(XClient& x, Window window, ChildProcess& program,
                       Clock::time_point started) {
    x.focus(window);
    const std::optional<Clock::time_point> loaded = waitForLoadLine(program);
    if (!loaded.has_value()) {
        throw std::runtime_error("it reported no load of the model");
    }
    return millisecondsBetween(started, *loaded);
}

std::optional<FrameSeen> watchForFrame(const Options& options, XClient& x, WindowPixels& pixels,
                                       Window window, ChildProcess& program, Result& result) {
    const bool viewer = options.program == Program::kViewer;
    FrameWatch watch(pixels, window, viewer ? kViewerBackground : kF3dBackground);
    std::optional<BackgroundTap> tap;
    if (viewer) {
        tap.emplace(x, XK_x);
    }
    std::optional<FrameSeen> frame = watch.wait(program, options.interval);
    result.polls = watch.polls();
    result.wholeReads = watch.wholeReads();
    return frame;
}

Result measureRun(const Options& options, XClient& x, WindowPixels& pixels, ChildProcess& program,
                  Clock::time_point started) {
    const std::optional<XClient::MappedWindow> mapped = waitForWindow(x, program);
    if (!mapped.has_value()) {
        throw std::runtime_error("no window of it was mapped");
    }
    Result result;
    result.mappedMs = millisecondsBetween(started, mapped->at);
    if (options.program == Program::kViewer) {
        result.loadedMs = awaitViewerLoad(x, mapped->window, program, started);
    }
    const std::optional<FrameSeen> frame =
        watchForFrame(options, x, pixels, mapped->window, program, result);
    const std::optional<long> peak = highWaterMarkKib(program.pid());
    if (!frame.has_value() || !peak.has_value()) {
        throw std::runtime_error("no full frame of it came on screen");
    }
    result.frameMs = millisecondsBetween(started, frame->at);
    result.seenWithinMs = millisecondsBetween(frame->previousPoll, frame->at);
    result.peakMib = static_cast<double>(*peak) / 1024.0;
    if (!options.saveFrame.empty() && !frame->picture.savePpm(options.saveFrame)) {
        throw std::runtime_error("cannot write " + options.saveFrame);
    }
    closeLikeAUser(x, mapped->window, program);
    return result;
}

Result measure(const Options& options, const RunFolder& folder) {
    const XvfbServer server(folder.file("xvfb.log"), folder.file("xvfb.xauthority"));
    XClient x(server.display());
    WindowPixels pixels(server.display());
    x.watchMappedWindows(); // before the program can map its window
    const Clock::time_point started = Clock::now();
    ChildProcess program(launchFor(options, folder, server.display()));
    try {
        return measureRun(options, x, pixels, program, started);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string(error.what()) + "; the end of its standard error:\n" +
                                 endOfFile(folder.file("stderr.txt")));
    }
}

void printJson(const Options& options, const Result& result) {
    std::printf("{\"program\": \"%s\", \"mapped_ms\": %.3f, ", nameOf(options.program),
                result.mappedMs);
    if (result.loadedMs.has_value()) {
        std::printf("\"loaded_ms\": %.3f, ", *result.loadedMs);
    }
    std::printf("\"frame_ms\": %.3f, \"seen_within_ms\": %.3f, \"peak_mib\": %.3f, "
                "\"polls\": %ld, \"whole_reads\": %ld}\n",
                result.frameMs, result.seenWithinMs, result.peakMib, result.polls,
                result.wholeReads);
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        return usage(argv[0]);
    }
    if (!std::filesystem::is_regular_file(options.model)) {
        std::fprintf(stderr, "first_frame: no model file at %s\n", options.model.c_str());
        return 1;
    }
    stopOnSignals();
    try {
        // Static, so that the folder also goes when Xlib ends the process
        // with exit() on losing its server (a Ctrl-C reaches Xvfb too).
        static const RunFolder folder(options);
        printJson(options, measure(options, folder));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "first_frame: %s: %s\n", nameOf(options.program), error.what());
        return 1;
    }
    return 0;
}
