// Whatever sits at the viewer's model path - nothing, a folder, a FIFO, a
// device, a symlink loop, a file it may not read, a cut or corrupted file,
// another format under the .3ds name, a very large model, a FIFO with a
// writer waiting on it, even a FIFO swapped in while the viewer opens the
// file - the program loads it or reports one error line per load, keeps its
// window and its keys, and ends normally.
//
// VIEWER_MODEL_MUTANTS=N runs N randomly corrupted copies of the sculpture
// through the program instead of the default handful (a longer fuzz run).
#include "BuildPaths.h"
#include "CaseTable.h"
#include "ChildProcess.h"
#include "ChunkEditor.h"
#include "FileBytes.h"
#include "LargeModel.h"
#include "ModelWriter.h"
#include "Polling.h"
#include "ScratchFolder.h"
#include "SelfContainedViewer.h"
#include "SessionChecks.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

// The steps the viewer's loader asks for, so that a reference import judges a
// file as the viewer must.
constexpr unsigned int kLoaderSteps =
    aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_FindDegenerates;
constexpr int kDefaultMutants = 3;

std::string modelBytes() {
    return readFileBytes(ViewerSession::modelSource());
}

// The whole sculpture with the 16-bit field `fromBody` bytes into every chunk `id`
// set to `value`; the sculpture must have such a chunk.
std::string withFieldOfEvery(std::uint16_t id, std::size_t fromBody, std::uint32_t value) {
    ChunkEditor model(modelBytes());
    if (model.setFieldOfEvery(id, fromBody, value, 2) == 0) {
        ADD_FAILURE() << "no chunk 0x" << std::hex << id << " in the model";
    }
    return model.bytes();
}

// ---------------------------------------------------------------------------
// What each case lays at the model path, given the scratch folder.

using Layout = std::function<void(const fs::path& modelPath)>;

// A small pyramid: enough for every format to have something to write.
std::vector<ModelWriter::Mesh> pyramid() {
    return {{"pyramid",
             {{-10.0f, 0.0f, -10.0f},
              {10.0f, 0.0f, -10.0f},
              {10.0f, 0.0f, 10.0f},
              {-10.0f, 0.0f, 10.0f},
              {0.0f, 15.0f, 0.0f}},
             {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}, {0, 2, 1}, {0, 3, 2}}}};
}

Layout writtenAs(const std::string& formatId) {
    return [formatId](const fs::path& modelPath) {
        fs::create_directories(modelPath.parent_path());
        std::string error;
        ASSERT_TRUE(ModelWriter::write(pyramid(), modelPath.string(), formatId, &error)) << error;
    };
}

Layout bytesOf(const std::function<std::string()>& make) {
    return [make](const fs::path& modelPath) { ASSERT_TRUE(writeFileBytes(modelPath, make())); };
}

std::string seededGarbage(std::size_t size) {
    // A constant seed: the same bytes on every run.
    std::mt19937 random(19937u); // NOLINT(cert-msc32-c,cert-msc51-cpp)
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random() & 0xff);
    }
    return bytes;
}

std::string cutTo(double fraction) {
    const std::string whole = modelBytes();
    return whole.substr(0, static_cast<std::size_t>(fraction * static_cast<double>(whole.size())));
}

// The whole sculpture with a count or an index of every mesh made impossible:
// a vertex list starts with its count, a face list with its count and then
// the first face's first index.
std::string withVertexCount(std::uint32_t count) {
    return withFieldOfEvery(ChunkEditor::kVertexListChunk, 0, count);
}

std::string withFirstFaceIndex(std::uint32_t index) {
    return withFieldOfEvery(ChunkEditor::kFaceListChunk, 2, index);
}

std::string withMainChunkLength(std::uint32_t length) {
    ChunkEditor model(modelBytes());
    model.setLength(model.chunks().front(), length);
    return model.bytes();
}

// The README's picture, made from the viewer's own window.
std::string pictureOfTheTeapot() {
    std::string png = readFileBytes(fs::path(BuildPaths::sourceDir()) / "docs" / "teapot.png");
    EXPECT_EQ(png.compare(0, 4, "\x89PNG"), 0) << "docs/teapot.png is not a PNG";
    return png;
}

struct BrokenModel : NamedCase {
    Layout lay;
    Loads expected;
};

const BrokenModel kBrokenModels[] = {
    {{"EmptyFile"}, bytesOf([] { return std::string(); }), Loads::kFailed},
    {{"CutInTheHeader"}, bytesOf([] { return modelBytes().substr(0, 4); }), Loads::kFailed},
    {{"CutToHalf"}, bytesOf([] { return cutTo(0.5); }), Loads::kFailed},
    {{"LastByteMissing"},
     bytesOf([] { return modelBytes().substr(0, modelBytes().size() - 1); }),
     Loads::kFailed},
    {{"GarbageBytes"},
     bytesOf([] { return seededGarbage(std::size_t{64} * 1024); }),
     Loads::kFailed},
    {{"MainChunkLongerThanTheFile"},
     bytesOf([] { return withMainChunkLength(0xFFFFFFFFu); }),
     Loads::kFailed},
    {{"VertexCountsBeyondTheirChunks"},
     bytesOf([] { return withVertexCount(0xFFFFu); }),
     Loads::kFailed},
    {{"FacesWithoutVertices"}, bytesOf([] { return withVertexCount(0); }), Loads::kFailed},
    // The importer clamps an index past the vertices, with a warning.
    {{"FaceIndicesOutOfRange"},
     bytesOf([] { return withFirstFaceIndex(0xFFF0u); }),
     Loads::kSucceeded},
    {{"ObjRenamed"}, writtenAs("obj"), Loads::kFailed},
    {{"AsciiPlyRenamed"}, writtenAs("ply"), Loads::kFailed},
    {{"BinaryStlRenamed"}, writtenAs("stlb"), Loads::kFailed},
    {{"PngRenamed"}, bytesOf(pictureOfTheTeapot), Loads::kFailed},
    {{"LargeModel300kFaces"}, writeLargeSculpture, Loads::kSucceeded},
};

// ---------------------------------------------------------------------------
// One run of the program over a laid-out folder, judged as a user would.

using ViewerFacts::keyEcho;

// A sanitized viewer may be told to report on standard error rather than in files.
AssertionResult noSanitizerReport(const std::string& standardError) {
    for (const char* marker :
         {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
        if (standardError.find(marker) != std::string::npos) {
            return AssertionFailure() << "sanitizer report on standard error:\n" << standardError;
        }
    }
    return AssertionSuccess();
}

void runViewerOver(const Layout& lay, Loads expected) {
    ViewerSession::Options options;
    options.run.withModel = false;
    options.run.prepareFolder = [&lay](const ScratchFolder& folder) {
        lay(folder.file(ViewerFacts::kModelPath));
    };
    ViewerSession session(options);
    ASSERT_TRUE(session.waitUntilInteractive()) << "the window did not come up";

    EXPECT_TRUE(drawsBothScenesOnKeys(session));

    session.requestClose();
    ASSERT_TRUE(session.endedWithStatusZero());
    EXPECT_TRUE(noSanitizerReport(session.standardError()));
    // Between the two reports, the echoes of the two keys, byte for byte.
    EXPECT_TRUE(reportsBothLoadsAround(session, expected, keyEcho("P") + keyEcho("T")));
    const std::vector<std::string> lines = session.outputLines();
    std::cout << "the viewer reported: " << (lines.empty() ? "" : lines.front()) << "\n";
}

class BrokenModels : public ::testing::TestWithParam<BrokenModel> {};

TEST_P(BrokenModels, LoadOrReportOneErrorPerLoadAndLeaveTheViewerWorking) {
    runViewerOver(GetParam().lay, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(AtTheModelPath, BrokenModels, ::testing::ValuesIn(kBrokenModels),
                         CaseName());

// ---------------------------------------------------------------------------
// A path the viewer cannot load from, whatever a model there would hold:
// nothing there, something that is no regular file, or a model that is fine
// but cannot be opened or read. Each load reports it in one exact line,
// Assimp's own for a path that names nothing, else the system's reason and the
// path rather than a fault of the file; and the viewer works on.

// The viewer reads the model through this path, from its working folder.
const std::string kModelAsRead = std::string("./") + ViewerFacts::kModelPath;
const std::string kNothingThere = "erreur : Unable to open file \"" + kModelAsRead + "\".";

std::string cannotOpen(const std::string& reason) {
    return "erreur : Cannot open \"" + kModelAsRead + "\": " + reason;
}

// The viewer under strace, its system calls on the model path changed as
// `injection` says.
std::vector<std::string> underStrace(const std::string& injection) {
    return {"strace", "-f", "-qq", "-o", "/dev/null", "-P", kModelAsRead, "-e", injection, "--"};
}

// LeakSanitizer cannot run in a traced process; AddressSanitizer's other
// checks still do.
void withoutLeakChecksIfSanitized(ViewerSession::Options& options) {
    if (VIEWER_SANITIZED) {
        const char* asan = std::getenv("ASAN_OPTIONS");
        options.run.environment.push_back(std::string("ASAN_OPTIONS=") +
                                          (asan != nullptr ? asan : "") + ":detect_leaks=0");
    }
}

// Lays `make` out in the model's folder.
Layout inTheModelFolder(const std::function<void(const fs::path& modelPath)>& make) {
    return [make](const fs::path& modelPath) {
        fs::create_directories(modelPath.parent_path());
        make(modelPath);
    };
}

const Layout theSculpture = bytesOf(modelBytes);

// The sculpture, with these permissions on it and on its folder; the folder's
// last, as they may close it to its owner.
Layout theSculptureWith(fs::perms folder, fs::perms model) {
    return [folder, model](const fs::path& modelPath) {
        theSculpture(modelPath);
        fs::permissions(modelPath, model);
        fs::permissions(modelPath.parent_path(), folder);
    };
}

constexpr fs::perms kOpenToAll = fs::perms::owner_all | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec;

struct RefusedModel : NamedCase {
    Layout lay;
    // What the viewer runs under, and what it must report at each load.
    std::vector<std::string> launcher;
    std::string firstReport;
    std::string secondReport;
    // Run without root's right to search and read anything: as nobody when
    // the test runs as root, from a copy of its own in the working folder.
    bool unprivileged;
    bool traced; // under strace's ptrace
};

const RefusedModel kRefusedModels[] = {
    {{"NothingAtThePath"},
     inTheModelFolder([](const fs::path&) {}),
     {},
     kNothingThere,
     kNothingThere,
     false,
     false},
    {{"LinkToNothing"},
     inTheModelFolder([](const fs::path& model) { fs::create_symlink("nowhere.3ds", model); }),
     {},
     kNothingThere,
     kNothingThere,
     false,
     false},
    // Opening a FIFO blocks until a writer comes, and a device may never end:
    // the loader must refuse both rather than hang before the window is usable.
    {{"FifoAtThePath"},
     inTheModelFolder(
         [](const fs::path& model) { ASSERT_EQ(mkfifo(model.c_str(), 0600), 0) << "mkfifo"; }),
     {},
     cannotOpen(ViewerFacts::kNotRegularFile),
     cannotOpen(ViewerFacts::kNotRegularFile),
     false,
     false},
    {{"DirectoryAtThePath"},
     [](const fs::path& model) { fs::create_directories(model); },
     {},
     cannotOpen(ViewerFacts::kNotRegularFile),
     cannotOpen(ViewerFacts::kNotRegularFile),
     false,
     false},
    {{"LinkToAnEndlessDevice"},
     inTheModelFolder([](const fs::path& model) { fs::create_symlink("/dev/zero", model); }),
     {},
     cannotOpen(ViewerFacts::kNotRegularFile),
     cannotOpen(ViewerFacts::kNotRegularFile),
     false,
     false},
    {{"SymlinkLoop"},
     inTheModelFolder([](const fs::path& model) { fs::create_symlink(model.filename(), model); }),
     {},
     cannotOpen("Too many levels of symbolic links"),
     cannotOpen("Too many levels of symbolic links"),
     false,
     false},
    // A folder without search permission for its owner, and a file of mode
    // 000, refuse every user but root, their owner too.
    {{"FolderNobodyMaySearch"},
     theSculptureWith(fs::perms::owner_read | fs::perms::owner_write, kOpenToAll),
     {},
     cannotOpen("Permission denied"),
     cannotOpen("Permission denied"),
     true,
     false},
    {{"PermissionDenied"},
     theSculptureWith(kOpenToAll, fs::perms::none),
     {},
     cannotOpen("Permission denied"),
     cannotOpen("Permission denied"),
     true,
     false},
    // The disk fails the first read of the model, as strace makes it; the
    // second load reads it again, and it is fine.
    {{"InputOutputErrorOnFirstRead"},
     theSculpture,
     underStrace("inject=read:error=EIO:when=1"),
     "erreur : Cannot read \"" + kModelAsRead + "\": Input/output error",
     ViewerFacts::kLoaded,
     false,
     true},
};

// Root may search any folder and read any file: there the viewer runs as
// nobody. Anyone else runs it as themselves.
//
// The file with the display's cookie (XAUTHORITY) is for the test's user
// alone: nobody gets a copy of its own, in the working folder and named from
// there, as its program is.
constexpr const char* kAsNobody = R"(
    if [ -n "$XAUTHORITY" ]; then
        install -o 65534 -g 65534 -m 0400 "$XAUTHORITY" nobody.xauthority || exit
        export XAUTHORITY=./nobody.xauthority
    fi
    exec setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@")";

std::vector<std::string> unprivilegedLauncher() {
    if (geteuid() != 0) {
        return {};
    }
    return {"sh", "-c", kAsNobody, "sh"};
}

ViewerSession::Options optionsFor(const RefusedModel& model, const SelfContainedViewer& copy) {
    ViewerSession::Options options;
    options.run.withModel = false;
    options.run.launcher = model.launcher;
    if (model.traced) {
        withoutLeakChecksIfSanitized(options);
    }
    if (model.unprivileged) {
        options.run.launcher = unprivilegedLauncher();
        options.run.program = SelfContainedViewer::kProgram;
        options.run.environment = copy.environment();
    }
    options.run.prepareFolder = [&model, &copy](const ScratchFolder& folder) {
        model.lay(folder.file(ViewerFacts::kModelPath));
        if (model.unprivileged) {
            copy.copyInto(folder.path());
            fs::permissions(folder.path(), kOpenToAll);
        }
    };
    return options;
}

// Gives the model's folder back to its owner, whatever the case made of it,
// before the session removes its working folder: a test not run by root could
// not empty a folder it may not search.
class ModelFolderGivenBack {
public:
    explicit ModelFolderGivenBack(const ViewerSession& session)
        : mFolder(fs::path(session.file(ViewerFacts::kModelPath)).parent_path()) {}
    ~ModelFolderGivenBack() {
        std::error_code ignored; // no such folder: nothing to give back
        fs::permissions(mFolder, fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    ModelFolderGivenBack(const ModelFolderGivenBack&) = delete;
    ModelFolderGivenBack& operator=(const ModelFolderGivenBack&) = delete;

private:
    fs::path mFolder;
};

class RefusedModels : public ::testing::TestWithParam<RefusedModel> {};

TEST_P(RefusedModels, ReportTheirExactLineAtBothLoadsAndLeaveTheViewerWorking) {
    const RefusedModel& model = GetParam();
    const SelfContainedViewer copy;
    ViewerSession session(optionsFor(model, copy));
    const ModelFolderGivenBack givenBack(session);
    ASSERT_TRUE(session.waitUntilInteractive()) << "the window did not come up";

    EXPECT_TRUE(drawsBothScenesOnKeys(session));

    session.requestClose();
    // The copy's reports are read before its status is judged: a sanitizer's
    // exit status (86) would end the test first and leave them unseen.
    const AssertionResult ended = session.endedWithStatusZero();
    EXPECT_TRUE(copy.leftNoReports(session.file("")));
    ASSERT_TRUE(ended) << session.standardError();
    EXPECT_TRUE(noSanitizerReport(session.standardError()));
    EXPECT_EQ(session.standardOutput(),
              model.firstReport + "\n" + keyEcho("P") + keyEcho("T") + model.secondReport + "\n");
}

INSTANTIATE_TEST_SUITE_P(AtTheModelPath, RefusedModels, ::testing::ValuesIn(kRefusedModels),
                         CaseName());

// ---------------------------------------------------------------------------
// The model swapped for a FIFO while the viewer opens it. Had the viewer
// looked at the path and then opened it, it would open the FIFO and wait for
// a writer for ever, before its window is usable; what it opens must be what
// it checks. strace holds the viewer at the entry of its first open of the
// model, and the test swaps the file meanwhile.

// How long strace holds that open: the test has to see the viewer stopped
// there and make the swap within it, and checks afterwards that it did. Not
// scaled with the deadlines: a slower build slows the viewer, not the test's
// look at it, and the hold is time every run waits.
constexpr auto kOpenHeldFor = std::chrono::milliseconds(2000);
constexpr const char* kSwappedIn = "fichiers3DS/swapped-in.fifo";

// The tracer's child, if it has one now.
std::optional<pid_t> tracedChild(pid_t tracer) {
    const std::string task = "/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer);
    std::ifstream children(task + "/children");
    pid_t child = 0;
    if (children >> child) {
        return child;
    }
    return std::nullopt;
}

std::string fileText(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Where a thread stands: the system call it is in (number, arguments, stack
// and instruction pointers) and how often it has given up the processor. The
// same twice, the thread has not run in between.
struct ThreadStop {
    std::string syscall;
    std::string voluntarySwitches;
    bool operator==(const ThreadStop& other) const {
        return syscall == other.syscall && voluntarySwitches == other.voluntarySwitches;
    }
};

std::ostream& operator<<(std::ostream& out, const ThreadStop& stop) {
    return out << "syscall " << stop.syscall << "voluntary switches " << stop.voluntarySwitches;
}

ThreadStop stopOf(pid_t thread) {
    const std::string task = "/proc/" + std::to_string(thread) + "/task/" + std::to_string(thread);
    // The system call first: its read waits for the thread to be off the
    // processor, and only then is the count of switches settled.
    const std::string syscall = fileText(task + "/syscall");
    const std::string status = fileText(task + "/status");
    const std::string field = "voluntary_ctxt_switches:";
    const std::size_t at = status.find(field);
    const std::string switches =
        at == std::string::npos ? "" : status.substr(at, status.find('\n', at) - at);
    return {syscall, switches};
}

// The string at `address` in the process, up to `size` bytes.
std::string stringAt(pid_t process, unsigned long long address, std::size_t size) {
    std::ifstream memory("/proc/" + std::to_string(process) + "/mem", std::ios::binary);
    memory.seekg(static_cast<std::streamoff>(address));
    std::string bytes(size, '\0');
    memory.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(memory.gcount()));
    return bytes.substr(0, bytes.find('\0'));
}

// Whether the thread is in an openat of the model's path.
bool isOpeningTheModel(pid_t thread, const ThreadStop& stop) {
    std::istringstream fields(stop.syscall);
    long number = -1;
    unsigned long long directory = 0;
    unsigned long long path = 0;
    fields >> number >> std::hex >> directory >> path;
    return fields && number == SYS_openat &&
           stringAt(thread, path, kModelAsRead.size() + 1) == kModelAsRead;
}

struct HeldOpen {
    pid_t viewer;
    ThreadStop stop;
};

// Waits until strace holds the viewer's main thread, where the loader runs,
// at the entry of an openat of the model, and it is seen there twice alike:
// stopped, not passing through. strace's first children are its own probes of
// the kernel: the viewer is the child that opens the model.
std::optional<HeldOpen> waitForTheHeldOpen(ViewerSession& session) {
    HeldOpen held{0, {}};
    const bool seen = waitUntil(
        [&] {
            held.viewer = tracedChild(session.pid()).value_or(0);
            if (held.viewer == 0) {
                return false;
            }
            held.stop = stopOf(held.viewer);
            return isOpeningTheModel(held.viewer, held.stop) && stopOf(held.viewer) == held.stop;
        },
        ViewerSession::kStartTimeout, std::chrono::milliseconds(1));
    return seen ? std::optional<HeldOpen>(held) : std::nullopt;
}

// Kills the traced viewer if its tracer still runs when the test ends:
// killed, the tracer would let go of a viewer that hangs in its open.
class TraceeKiller {
public:
    TraceeKiller(ViewerSession& session, pid_t tracee) : mSession(session), mTracee(tracee) {}
    ~TraceeKiller() {
        if (mSession.isRunning()) {
            ::kill(mTracee, SIGKILL);
        }
    }
    TraceeKiller(const TraceeKiller&) = delete;
    TraceeKiller& operator=(const TraceeKiller&) = delete;

private:
    ViewerSession& mSession;
    pid_t mTracee;
};

TEST(ModelSwappedWhileOpened, ForAFifoIsRefusedAtBothLoadsAndTheViewerWorksOn) {
    const std::chrono::microseconds delay = kOpenHeldFor;
    ViewerSession::Options options;
    options.run.launcher =
        underStrace("inject=openat:delay_enter=" + std::to_string(delay.count()) + ":when=1");
    withoutLeakChecksIfSanitized(options);
    options.run.prepareFolder = [](const ScratchFolder& folder) {
        ASSERT_EQ(mkfifo(folder.file(kSwappedIn).c_str(), 0600), 0) << "mkfifo";
    };
    ViewerSession session(options);
    const std::optional<HeldOpen> held = waitForTheHeldOpen(session);
    ASSERT_TRUE(held.has_value()) << "the viewer was never seen opening its model";
    const TraceeKiller killer(session, held->viewer);
    ASSERT_EQ(std::rename(session.file(kSwappedIn).c_str(),
                          session.file(ViewerFacts::kModelPath).c_str()),
              0);
    // Not run since: the open is still to come, on the FIFO.
    ASSERT_EQ(stopOf(held->viewer), held->stop)
        << "the viewer's open of the model went on before the swap was made";

    ASSERT_TRUE(session.waitUntilInteractive()) << "the window did not come up";
    EXPECT_TRUE(drawsBothScenesOnKeys(session));
    session.requestClose();
    ASSERT_TRUE(session.endedWithStatusZero()) << session.standardError();
    EXPECT_TRUE(noSanitizerReport(session.standardError()));
    const std::string refused = cannotOpen(ViewerFacts::kNotRegularFile);
    EXPECT_EQ(session.standardOutput(),
              refused + "\n" + keyEcho("P") + keyEcho("T") + refused + "\n");
}

// ---------------------------------------------------------------------------
// A FIFO at the model path with a writer already waiting in its open, as a
// program that hands a model through a named pipe would be. The viewer must
// refuse the FIFO without touching it: an open, even one that does not block,
// would let the writer's open return, and its write then meet a pipe whose
// reader has gone. Only a look at the path (stat) leaves it waiting.

// A shell whose redirection waits in the FIFO's open; the moment that open
// returned it would write and end. It opens the model by the path the viewer
// reads it by, from the same working folder.
std::unique_ptr<ChildProcess> startWaitingWriter(const ScratchFolder& folder) {
    ChildProcess::Launch launch;
    launch.program = "sh";
    launch.arguments = {"sh", "-c", "echo 'a model' >\"$0\"", kModelAsRead};
    launch.environment = ChildProcess::currentEnvironment();
    launch.workingDirectory = folder.path().string();
    return std::make_unique<ChildProcess>(launch);
}

// Whether the writer waits in its open of the model: seen there twice alike.
bool waitsInItsOpen(pid_t writer) {
    const ThreadStop stop = stopOf(writer);
    return isOpeningTheModel(writer, stop) && stopOf(writer) == stop;
}

TEST(FifoWithAWaitingWriter, IsRefusedAtBothLoadsAndTheWriterStaysWaiting) {
    std::unique_ptr<ChildProcess> writer;
    ViewerSession::Options options;
    options.run.withModel = false;
    options.run.prepareFolder = [&writer](const ScratchFolder& folder) {
        const fs::path model = folder.file(ViewerFacts::kModelPath);
        fs::create_directories(model.parent_path());
        ASSERT_EQ(mkfifo(model.c_str(), 0600), 0) << "mkfifo";
        writer = startWaitingWriter(folder);
        // Waiting before the viewer starts, so that any open of the viewer's
        // would meet it.
        ASSERT_TRUE(waitUntil([&writer] { return waitsInItsOpen(writer->pid()); },
                              ViewerSession::kStartTimeout))
            << "the writer was never seen waiting in its open of the FIFO";
    };
    ViewerSession session(options);
    ASSERT_NE(writer, nullptr);
    ASSERT_TRUE(session.waitUntilInteractive()) << "the window did not come up";
    EXPECT_TRUE(drawsBothScenesOnKeys(session));
    session.requestClose();
    ASSERT_TRUE(session.endedWithStatusZero()) << session.standardError();

    EXPECT_FALSE(writer->hasExited()) << "the viewer's look at the FIFO let its writer go";
    EXPECT_TRUE(waitsInItsOpen(writer->pid()));
    const std::string refused = cannotOpen(ViewerFacts::kNotRegularFile);
    EXPECT_EQ(session.standardOutput(),
              refused + "\n" + keyEcho("P") + keyEcho("T") + refused + "\n");
}

// ---------------------------------------------------------------------------
// Random corruption: bytes anywhere, and the ids, lengths and counts that the
// importer trusts. Which way each load must go is what a reference import of
// the same bytes says.

std::string mutant(unsigned int seed) {
    std::mt19937 random(seed);
    ChunkEditor model(modelBytes());
    const std::vector<ChunkEditor::Chunk> chunks = model.chunks();
    const auto pick = [&random](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    // Off by a little, or anything at all: both find different faults.
    const auto near = [&](std::uint32_t value) {
        return pick(2) == 0 ? value + static_cast<std::uint32_t>(pick(129)) - 64U
                            : static_cast<std::uint32_t>(random());
    };
    const int changes = 1 + static_cast<int>(pick(4));
    for (int i = 0; i < changes; ++i) {
        const ChunkEditor::Chunk& chunk = chunks[pick(chunks.size())];
        const std::size_t field = chunk.offset + ChunkEditor::kHeaderSize;
        switch (pick(4)) {
        case 0:
            model.setLength(chunk, near(chunk.length));
            break;
        case 1:
            model.setId(chunk, chunks[pick(chunks.size())].id);
            break;
        case 2: // the count or field right after the header
            if (field + 2 <= model.bytes().size()) {
                model.setField(field, near(model.field(field, 2)), 2);
            }
            break;
        default: { // the value drawn before the place: each seed keeps its mutant
            const std::uint32_t byte = random() & 0xffU;
            model.setField(chunk.offset + pick(chunk.length), byte, 1);
            break;
        }
        }
    }
    return model.bytes();
}

Loads referenceOutcome(const fs::path& path) {
    Assimp::Importer reference;
    return reference.ReadFile(path.string(), kLoaderSteps) != nullptr ? Loads::kSucceeded
                                                                      : Loads::kFailed;
}

int mutantCount() {
    const char* wanted = std::getenv("VIEWER_MODEL_MUTANTS");
    if (wanted == nullptr) {
        return kDefaultMutants;
    }
    // Anything but a whole positive count that fits an int leaves the default.
    char* end = nullptr;
    errno = 0;
    const long count = std::strtol(wanted, &end, 10);
    if (end == wanted || *end != '\0' || errno == ERANGE || count <= 0 ||
        count > std::numeric_limits<int>::max()) {
        return kDefaultMutants;
    }
    return static_cast<int>(count);
}

TEST(MutatedModels, LoadOrFailAsTheImporterSaysAndLeaveTheViewerWorking) {
    const int count = mutantCount();
    int loaded = 0;
    for (int seed = 1; seed <= count; ++seed) {
        SCOPED_TRACE("mutant seed " + std::to_string(seed));
        ScratchFolder reference;
        const fs::path file = reference.file("mutant.3ds");
        const std::string bytes = mutant(static_cast<unsigned int>(seed));
        ASSERT_TRUE(writeFileBytes(file, bytes));
        const Loads expected = referenceOutcome(file);
        loaded += expected == Loads::kSucceeded ? 1 : 0;
        runViewerOver(
            [&bytes](const fs::path& modelPath) { ASSERT_TRUE(writeFileBytes(modelPath, bytes)); },
            expected);
        if (HasFatalFailure()) {
            return;
        }
    }
    std::cout << count << " mutants run, " << loaded << " of them loadable\n";
}

} // namespace
