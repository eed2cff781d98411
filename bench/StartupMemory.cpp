// Start-up, shutdown and resident memory of the viewer against the bare program.
//
//   startup_memory [--runs N] [--settle SECONDS] [--model FILE] [--json FILE]
//                  [--build DIR | --viewer PATH --bare PATH]
//
// bare_viewer does only the library work of the viewer (SDL video, the same
// window and GL context, glutInit, the model file read through Assimp before
// the window waits and again after it is closed). The two run one at a time,
// A B A B, --runs times each (default 20), each run on the end-to-end tests'
// harness: its own Xvfb and a scratch folder whose model file is --model
// (default: the committed one). For every run:
//
//   mapped    from just before the program is started until the MapNotify of
//             its window (no window manager runs, so the window is viewable
//             from then on);
//   loaded    from the same start until the first "Scene uploaded
//             successfully" line on standard output (both programs map their
//             window before they load);
//   shutdown  from just before the close request (WM_DELETE_WINDOW, as a user
//             closes it) until the program has exited, the second load of the
//             model included;
//   rss       VmRSS once the first load is over and the program has settled in
//             its event loop (--settle seconds later, default 0.5), the point
//             where both wait for the user;
//   peak      VmHWM, the largest resident size so far, the first load
//             included, in the same read of /proc/PID/status as rss.
//
// Both come from one read of the live process's status, counted alike, so the
// peak is never below the settled figure. wait4's ru_maxrss would reach the
// end of the run, but the kernel keeps it apart from VmRSS: with a small model
// it came out below the settled VmRSS of the same run. The second load, left
// out here, put ru_maxrss at most 0.9 MiB above this peak at every size of the
// scaling report: the importer frees the old scene before it reads the new.
//
// Every run must end with status 0. Prints the median and range of each figure
// and the ratio of the medians, viewer / bare, as the table of
// docs/PERFORMANCE.md; --json also writes every run's figures for the scaling
// report (bench/scaling_report.py). The target (ratio <= 1.05 for every figure)
// is reported, never enforced. Exits non-zero only when a run fails.

#include "BuildPaths.h"
#include "ScratchFolder.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

constexpr double kTarget = 1.05;
// A model of a million triangles takes a few seconds to read on a busy machine.
constexpr auto kLoadTimeout = std::chrono::seconds(60);
constexpr auto kExitTimeout = std::chrono::seconds(60);

struct Options {
    int runs = 20;
    double settleSeconds = 0.5;
    std::string model = ViewerSession::modelSource();
    std::string json;
    std::string viewer = BuildPaths::viewer();
    std::string bare = BuildPaths::bareViewer();
};

struct Run {
    double mappedMs, loadedMs, shutdownMs, residentMib, peakMib;
};

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--runs N] [--settle SECONDS] [--model FILE] [--json FILE]\n"
                 "          [--build DIR | --viewer PATH --bare PATH]\n"
                 "  --runs N          runs of each program (default 20)\n"
                 "  --settle SECONDS  from the first load to the RSS reading (default 0.5)\n"
                 "  --model FILE      the model file both programs load (default: the "
                 "committed one)\n"
                 "  --json FILE       also write every run's figures there\n"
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
        } else if (argument == "--model") {
            options.model = std::filesystem::absolute(value).string();
        } else if (argument == "--json") {
            options.json = value;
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

double mebibytes(long kibibytes) {
    return static_cast<double>(kibibytes) / 1024.0;
}

struct ResidentMemory {
    long nowKib = -1;  // VmRSS
    long peakKib = -1; // VmHWM
};

// "VmHWM:    84628 kB" and "VmRSS:    84628 kB", or nothing once the process
// has ended (a zombie's status has neither line).
std::optional<ResidentMemory> residentMemoryOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    ResidentMemory memory;
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, 6, "VmHWM:") == 0) {
            memory.peakKib = std::stol(line.substr(6));
        } else if (line.compare(0, 6, "VmRSS:") == 0) {
            memory.nowKib = std::stol(line.substr(6));
        }
    }
    if (memory.nowKib < 0 || memory.peakKib < 0) {
        return std::nullopt;
    }
    return memory;
}

// From the close request to the exit, which must be a normal one with status 0.
double timeShutdown(ViewerSession& session) {
    const ViewerSession::Clock::time_point requested = ViewerSession::Clock::now();
    session.requestClose();
    const std::optional<int> status = session.waitForExit(kExitTimeout);
    const ViewerSession::Clock::time_point exited = ViewerSession::Clock::now();
    if (!status.has_value()) {
        throw std::runtime_error("it did not end after the close request");
    }
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        throw std::runtime_error("it ended with " + ChildProcess::describe(*status));
    }
    return millisecondsBetween(requested, exited);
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
    const std::optional<ResidentMemory> memory = residentMemoryOf(session.pid());
    if (!memory.has_value()) {
        throw std::runtime_error("it ended before its resident memory was read");
    }
    const double shutdownMs = timeShutdown(session);
    return {millisecondsBetween(session.startedAt(), *mapped),
            millisecondsBetween(session.startedAt(), *loaded), shutdownMs,
            mebibytes(memory->nowKib), mebibytes(memory->peakKib)};
}

Run measure(const std::string& program, const Options& options) {
    ViewerSession::Options launch;
    launch.run.program = program;
    launch.run.withModel = false;
    // A link rather than a copy: a model of a million triangles is 16 MB.
    launch.run.prepareFolder = [&options](const ScratchFolder& folder) {
        const std::filesystem::path link = folder.file(ViewerFacts::kModelPath);
        std::filesystem::create_directories(link.parent_path());
        std::filesystem::create_symlink(options.model, link);
    };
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

// A member of Run, named: clang-format 14 and 19 agree on the pointer's
// spacing here alone.
using RunFigure = double Run::*;

struct Figure {
    const char* name;
    const char* key; // in the JSON output
    const char* unit;
    RunFigure value;
};

constexpr Figure kFigures[] = {
    {"exec → window mapped", "mapped_ms", "ms", &Run::mappedMs},
    {"exec → first model load reported", "loaded_ms", "ms", &Run::loadedMs},
    {"close request → exit, second load included", "shutdown_ms", "ms", &Run::shutdownMs},
    {"resident memory, settled in the event loop", "rss_mib", "MiB", &Run::residentMib},
    {"peak resident memory, first load included", "peak_mib", "MiB", &Run::peakMib},
};

std::vector<double> valuesOf(const std::vector<Run>& runs, const Figure& figure) {
    std::vector<double> values;
    values.reserve(runs.size());
    for (const Run& run : runs) {
        values.push_back(run.*figure.value);
    }
    return values;
}

struct LoadAverage {
    double values[3] = {0.0, 0.0, 0.0};
};

LoadAverage loadAverage() {
    LoadAverage load;
    getloadavg(load.values, 3);
    return load;
}

void printTable(const std::vector<Run>& viewer, const std::vector<Run>& bare, int runs,
                const LoadAverage& atStart) {
    const LoadAverage atEnd = loadAverage();
    std::printf("%d runs each, interleaved A B A B; median (min–max); load average %.2f %.2f "
                "%.2f at the start, %.2f %.2f %.2f at the end\n\n",
                runs, atStart.values[0], atStart.values[1], atStart.values[2], atEnd.values[0],
                atEnd.values[1], atEnd.values[2]);
    std::printf("| Figure | `viewer` | `bare_viewer` | Ratio (target ≤ %.2f) |\n", kTarget);
    std::printf("|---|---|---|---|\n");
    bool met = true;
    for (const Figure& figure : kFigures) {
        const std::vector<double> ofViewer = valuesOf(viewer, figure);
        const std::vector<double> ofBare = valuesOf(bare, figure);
        const double ratio = median(ofViewer) / median(ofBare);
        met = met && ratio <= kTarget;
        std::printf("| %s | %s | %s | %.3f |\n", figure.name,
                    describe(ofViewer, figure.unit).c_str(), describe(ofBare, figure.unit).c_str(),
                    ratio);
    }
    std::printf("\ntargets (every ratio ≤ %.2f): %s\n", kTarget, met ? "met" : "NOT met");
}

void writeRuns(std::ofstream& out, const char* program, const std::vector<Run>& runs) {
    out << "  \"" << program << "\": [\n";
    for (std::size_t r = 0; r < runs.size(); ++r) {
        out << "    {";
        for (const Figure& figure : kFigures) {
            out << (&figure == kFigures ? "" : ", ") << '"' << figure.key
                << "\": " << runs[r].*figure.value;
        }
        out << (r + 1 == runs.size() ? "}\n" : "},\n");
    }
    out << "  ]";
}

// Every run's figures, for a report that puts several models side by side.
bool writeJson(const std::string& path, const std::vector<Run>& viewer,
               const std::vector<Run>& bare, const LoadAverage& atStart) {
    std::ofstream out(path);
    out.precision(10);
    out << "{\n  \"load_average_at_start\": [" << atStart.values[0] << ", " << atStart.values[1]
        << ", " << atStart.values[2] << "],\n";
    writeRuns(out, "viewer", viewer);
    out << ",\n";
    writeRuns(out, "bare", bare);
    out << "\n}\n";
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        return usage(argv[0]);
    }
    if (!std::filesystem::is_regular_file(options.model)) {
        std::fprintf(stderr, "startup_memory: no model file at %s\n", options.model.c_str());
        return 1;
    }
    const LoadAverage atStart = loadAverage();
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
    printTable(viewer, bare, options.runs, atStart);
    if (!options.json.empty() && !writeJson(options.json, viewer, bare, atStart)) {
        std::fprintf(stderr, "startup_memory: cannot write %s\n", options.json.c_str());
        return 1;
    }
    return 0;
}
