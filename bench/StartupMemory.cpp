// Start-up time and resident memory of the viewer against the bare program.
//
//   startup_memory [--runs N] [--settle SECONDS] [--build DIR | --viewer PATH --bare PATH]
//
// bare_viewer does only the library work of the viewer (SDL video, the same
// window and GL context, glutInit, the model file read through Assimp before
// the window waits and again after it is closed). The two run one at a time,
// A B A B, --runs times each (default 20), each run on the end-to-end tests'
// harness: its own Xvfb and a scratch folder holding the model file. For
// every run, from just before the program is started:
//
//   mapped  until the MapNotify of its window (no window manager runs, so the
//           window is viewable from then on);
//   loaded  until the first "Scene uploaded successfully" line on standard
//           output (both programs map their window before they load);
//   rss     VmRSS once the first load is over and the program has settled in
//           its event loop (--settle seconds later, default 0.5), the point
//           where both wait for the user;
//   peak    the largest resident size over the whole run, second load
//           included (ru_maxrss of wait4).
//
// The window is then closed the way a user closes it (WM_DELETE_WINDOW), and
// the program must exit with status 0. Prints the median and range of each
// figure and the ratio of the medians, viewer / bare, as the table of
// docs/PERFORMANCE.md; the targets (ratio <= 1.10 for mapped and rss) are
// reported, never enforced. Exits non-zero only when a run fails.

#include "ViewerFacts.h"
#include "ViewerSession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kTarget = 1.10;
constexpr auto kLoadTimeout = std::chrono::seconds(30);

struct Options {
    int runs = 20;
    double settleSeconds = 0.5;
    std::string viewer = VIEWER_PATH;
    std::string bare = BARE_VIEWER_PATH;
};

struct Run {
    double mappedMs, loadedMs, residentMib, peakMib;
};

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--runs N] [--settle SECONDS] [--build DIR | --viewer PATH --bare "
                 "PATH]\n"
                 "  --runs N          runs of each program (default 20)\n"
                 "  --settle SECONDS  from the first load to the RSS reading (default 0.5)\n"
                 "  --build DIR       a build folder holding viewer and bare_viewer\n"
                 "  --viewer, --bare  the two programs (default: this build's)\n",
                 program);
    return 2;
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || i + 1 == argc) {
            return false;
        }
        const std::string value = argv[++i];
        char* end = nullptr;
        if (argument == "--runs") {
            options.runs = static_cast<int>(std::strtol(value.c_str(), &end, 10));
            if (*end != '\0' || options.runs < 1) {
                return false;
            }
        } else if (argument == "--settle") {
            options.settleSeconds = std::strtod(value.c_str(), &end);
            if (*end != '\0' || options.settleSeconds < 0.0) {
                return false;
            }
        } else if (argument == "--build") {
            options.viewer = value + "/viewer";
            options.bare = value + "/bare_viewer";
        } else if (argument == "--viewer") {
            options.viewer = value;
        } else if (argument == "--bare") {
            options.bare = value;
        } else {
            return false;
        }
    }
    return true;
}

double millisecondsBetween(ViewerSession::Clock::time_point from,
                           ViewerSession::Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

Run measureOnce(ViewerSession& session, const Options& options) {
    const std::optional<ViewerSession::Clock::time_point> mapped = session.waitUntilMapped();
    if (!mapped.has_value()) {
        throw std::runtime_error("its window was not mapped");
    }
    const std::optional<ViewerSession::Clock::time_point> loaded =
        session.waitForOutputLine(ViewerFacts::kLoaded, kLoadTimeout);
    if (!loaded.has_value()) {
        throw std::runtime_error("it reported no load of the model");
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(options.settleSeconds));
    const std::optional<long> resident = session.residentKib();
    if (!resident.has_value()) {
        throw std::runtime_error("it ended before its resident memory was read");
    }
    const ::testing::AssertionResult closed = session.closesWithStatusZero();
    if (!closed) {
        throw std::runtime_error(closed.message());
    }
    const std::optional<long> peak = session.peakResidentKib();
    if (!peak.has_value()) {
        throw std::runtime_error("its peak resident memory could not be read");
    }
    return {millisecondsBetween(session.startedAt(), *mapped),
            millisecondsBetween(session.startedAt(), *loaded),
            static_cast<double>(*resident) / 1024.0, static_cast<double>(*peak) / 1024.0};
}

Run measure(const std::string& program, const Options& options) {
    ViewerSession::Options launch;
    launch.program = program;
    ViewerSession session(launch);
    try {
        return measureOnce(session, options);
    } catch (const std::runtime_error& error) {
        session.keepFiles();
        throw std::runtime_error(program + ": " + error.what());
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// "86.9 ms (77.0–101.6)": the median and the range.
std::string describe(const std::vector<double>& values, const char* unit) {
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    char text[96];
    std::snprintf(text, sizeof text, "%.1f %s (%.1f–%.1f)", median(values), unit, *lowest,
                  *highest);
    return text;
}

struct Figure {
    const char* name;
    const char* unit;
    double Run::*value;
    bool targeted;
};

constexpr Figure kFigures[] = {
    {"exec → window mapped", "ms", &Run::mappedMs, true},
    {"exec → first model load reported", "ms", &Run::loadedMs, false},
    {"resident memory, settled in the event loop", "MiB", &Run::residentMib, true},
    {"peak resident memory over the whole run", "MiB", &Run::peakMib, false},
};

void printTable(const std::vector<Run>& viewer, const std::vector<Run>& bare, int runs) {
    double load[3] = {0.0, 0.0, 0.0};
    getloadavg(load, 3);
    std::printf("%d runs each, interleaved A B A B; median (min–max); load average %.2f %.2f "
                "%.2f\n\n",
                runs, load[0], load[1], load[2]);
    std::printf("| Figure | `viewer` | `bare_viewer` | Ratio (target ≤ %.2f) |\n", kTarget);
    std::printf("|---|---|---|---|\n");
    bool met = true;
    for (const Figure& figure : kFigures) {
        std::vector<double> ofViewer;
        std::vector<double> ofBare;
        ofViewer.reserve(viewer.size());
        ofBare.reserve(bare.size());
        for (const Run& run : viewer) {
            ofViewer.push_back(run.*figure.value);
        }
        for (const Run& run : bare) {
            ofBare.push_back(run.*figure.value);
        }
        const double ratio = median(ofViewer) / median(ofBare);
        met = met && (!figure.targeted || ratio <= kTarget);
        std::printf("| %s | %s | %s | %.3f%s |\n", figure.name,
                    describe(ofViewer, figure.unit).c_str(), describe(ofBare, figure.unit).c_str(),
                    ratio, figure.targeted ? "" : " (no target)");
    }
    std::printf("\ntargets (ratio ≤ %.2f for mapped and resident memory): %s\n", kTarget,
                met ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        return usage(argv[0]);
    }
    std::vector<Run> viewer;
    std::vector<Run> bare;
    try {
        for (int run = 0; run < options.runs; ++run) {
            viewer.push_back(measure(options.viewer, options));
            bare.push_back(measure(options.bare, options));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup_memory: %s\n", error.what());
        return 1;
    }
    printTable(viewer, bare, options.runs);
    return 0;
}
