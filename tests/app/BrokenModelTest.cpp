// Whatever sits at the viewer's model path - nothing, a folder, a cut or
// corrupted file, another format under the .3ds name, a very large model - the
// program loads it or reports one error line per load, keeps its window and its
// keys, and ends normally.
//
// VIEWER_MODEL_MUTANTS=N runs N randomly corrupted copies of the sculpture
// through the program instead of the default handful (a longer fuzz run).
#include "BuildPaths.h"
#include "CaseTable.h"
#include "ChildProcess.h"
#include "FileBytes.h"
#include "LargeModel.h"
#include "ModelWriter.h"
#include "ScratchFolder.h"
#include "SessionChecks.h"
#include "ViewerFacts.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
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

// ---------------------------------------------------------------------------
// 3DS files are trees of chunks: a 16-bit id and a 32-bit length that counts
// the 6-byte header, little-endian. Only container chunks hold chunks; an
// object chunk starts with its name.

constexpr std::uint16_t kMainChunk = 0x4D4D;
constexpr std::uint16_t kEditorChunk = 0x3D3D;
constexpr std::uint16_t kObjectChunk = 0x4000;
constexpr std::uint16_t kTriangleMeshChunk = 0x4100;
constexpr std::uint16_t kVertexListChunk = 0x4110;
constexpr std::uint16_t kFaceListChunk = 0x4120;
constexpr std::size_t kChunkHeader = 6;

struct Chunk {
    std::size_t offset;
    std::uint16_t id;
    std::uint32_t length;
};

std::uint32_t readLittle(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

void writeLittle(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

bool isContainer(std::uint16_t id) {
    return id == kMainChunk || id == kEditorChunk || id == kObjectChunk || id == kTriangleMeshChunk;
}

void collectChunks(const std::string& bytes, std::size_t from, std::size_t end,
                   std::vector<Chunk>& chunks) {
    while (from + kChunkHeader <= end) {
        const Chunk chunk{from, static_cast<std::uint16_t>(readLittle(bytes, from, 2)),
                          readLittle(bytes, from + 2, 4)};
        if (chunk.length < kChunkHeader || from + chunk.length > end) {
            return;
        }
        chunks.push_back(chunk);
        std::size_t body = from + kChunkHeader;
        if (chunk.id == kObjectChunk) {
            body = bytes.find('\0', body) + 1;
        }
        if (isContainer(chunk.id)) {
            collectChunks(bytes, body, from + chunk.length, chunks);
        }
        from += chunk.length;
    }
}

std::vector<Chunk> chunksOf(const std::string& bytes) {
    std::vector<Chunk> chunks;
    collectChunks(bytes, 0, bytes.size(), chunks);
    return chunks;
}

// Applies `change` to every chunk with that id; the file must have one.
std::string withEveryChunk(std::string bytes, std::uint16_t id,
                           const std::function<void(std::string&, const Chunk&)>& change) {
    int changed = 0;
    for (const Chunk& chunk : chunksOf(bytes)) {
        if (chunk.id == id) {
            change(bytes, chunk);
            ++changed;
        }
    }
    if (changed == 0) {
        ADD_FAILURE() << "no chunk 0x" << std::hex << id << " in the model";
    }
    return bytes;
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

// The whole sculpture with a count or an index of every mesh made impossible.
std::string withVertexCount(std::uint32_t count) {
    return withEveryChunk(modelBytes(), kVertexListChunk, [count](std::string& b, const Chunk& c) {
        writeLittle(b, c.offset + kChunkHeader, count, 2);
    });
}

std::string withFirstFaceIndex(std::uint32_t index) {
    return withEveryChunk(modelBytes(), kFaceListChunk, [index](std::string& b, const Chunk& c) {
        writeLittle(b, c.offset + kChunkHeader + 2, index, 2);
    });
}

std::string withMainChunkLength(std::uint32_t length) {
    std::string bytes = modelBytes();
    writeLittle(bytes, 2, length, 4);
    return bytes;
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
    {{"FolderWithoutTheFile"},
     [](const fs::path& modelPath) { fs::create_directories(modelPath.parent_path()); },
     Loads::kFailed},
    {{"EmptyFile"}, bytesOf([] { return std::string(); }), Loads::kFailed},
    {{"DirectoryAtThePath"},
     [](const fs::path& modelPath) { fs::create_directories(modelPath); },
     Loads::kFailed},
    {{"CutInTheHeader"}, bytesOf([] { return modelBytes().substr(0, 4); }), Loads::kFailed},
    {{"CutToHalf"}, bytesOf([] { return cutTo(0.5); }), Loads::kFailed},
    {{"LastByteMissing"},
     bytesOf([] { return modelBytes().substr(0, modelBytes().size() - 1); }),
     Loads::kFailed},
    {{"GarbageBytes"},
     bytesOf([] { return seededGarbage(std::size_t{64} * 1024); }),
     Loads::kFailed},
    // Opening a FIFO blocks until a writer comes, and a device may never end:
    // the loader must refuse both rather than hang before the window is usable.
    {{"FifoAtThePath"},
     [](const fs::path& modelPath) {
         fs::create_directories(modelPath.parent_path());
         ASSERT_EQ(mkfifo(modelPath.c_str(), 0600), 0) << "mkfifo failed";
     },
     Loads::kFailed},
    {{"LinkToAnEndlessDevice"},
     [](const fs::path& modelPath) {
         fs::create_directories(modelPath.parent_path());
         fs::create_symlink("/dev/zero", modelPath);
     },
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
    options.withModel = false;
    options.prepareFolder = [&lay](const ScratchFolder& folder) {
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
// A model that is fine but cannot be opened or read: the report names the
// system's reason and the path, not a fault of the file, and the viewer works
// on.

// The viewer reads the model through this path, from its working folder.
const std::string kModelAsRead = std::string("./") + ViewerFacts::kModelPath;

struct UnreadableModel : NamedCase {
    // What the viewer runs under, and what it must report at each load.
    std::vector<std::string> launcher;
    std::string firstReport;
    std::string secondReport;
    bool asNobody; // run by user nobody, on a model of mode 000
    bool traced;   // under strace's ptrace
};

const UnreadableModel kUnreadableModels[] = {
    // The disk fails the first read of the model, as strace makes it; the
    // second load reads it again, and it is fine.
    {{"InputOutputErrorOnFirstRead"},
     {"strace", "-f", "-qq", "-o", "/dev/null", "-P", ViewerFacts::kModelPath, "-e",
      "inject=read:error=EIO:when=1", "--"},
     "erreur : Cannot read \"" + kModelAsRead + "\": Input/output error",
     ViewerFacts::kLoaded,
     false,
     true},
    // Root may read a file of mode 000: the viewer runs as nobody.
    {{"PermissionDenied"},
     {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"},
     "erreur : Cannot open \"" + kModelAsRead + "\": Permission denied",
     "erreur : Cannot open \"" + kModelAsRead + "\": Permission denied",
     true,
     false},
};

class UnreadableModels : public ::testing::TestWithParam<UnreadableModel> {};

TEST_P(UnreadableModels, ReportTheSystemsReasonAndLeaveTheViewerWorking) {
    const UnreadableModel& model = GetParam();
    if (model.asNobody && geteuid() != 0) {
        GTEST_SKIP() << "only root can run the viewer as user nobody";
    }
    ViewerSession::Options options;
    options.launcher = model.launcher;
    if (model.traced && VIEWER_SANITIZED) {
        // LeakSanitizer cannot run in a traced process; AddressSanitizer's
        // other checks still do.
        const char* asan = std::getenv("ASAN_OPTIONS");
        options.environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                                      ":detect_leaks=0");
    }
    if (model.asNobody) {
        options.prepareFolder = [](const ScratchFolder& folder) {
            // Nobody may enter the folders, but not read the model.
            const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;
            const fs::path model = folder.file(ViewerFacts::kModelPath);
            fs::permissions(folder.path(), open);
            fs::permissions(model.parent_path(), open);
            fs::permissions(model, fs::perms::none);
        };
    }
    ViewerSession session(options);
    ASSERT_TRUE(session.waitUntilInteractive()) << "the window did not come up";

    EXPECT_TRUE(drawsBothScenesOnKeys(session));

    session.requestClose();
    ASSERT_TRUE(session.endedWithStatusZero()) << session.standardError();
    EXPECT_TRUE(noSanitizerReport(session.standardError()));
    EXPECT_EQ(session.standardOutput(),
              model.firstReport + "\n" + keyEcho("P") + keyEcho("T") + model.secondReport + "\n");
}

INSTANTIATE_TEST_SUITE_P(AtTheModelPath, UnreadableModels, ::testing::ValuesIn(kUnreadableModels),
                         CaseName());

// ---------------------------------------------------------------------------
// Random corruption: bytes anywhere, and the ids, lengths and counts that the
// importer trusts. Which way each load must go is what a reference import of
// the same bytes says.

std::string mutant(unsigned int seed) {
    std::mt19937 random(seed);
    std::string bytes = modelBytes();
    const std::vector<Chunk> chunks = chunksOf(bytes);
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
        const Chunk& chunk = chunks[pick(chunks.size())];
        const std::size_t field = chunk.offset + kChunkHeader;
        switch (pick(4)) {
        case 0:
            writeLittle(bytes, chunk.offset + 2, near(chunk.length), 4);
            break;
        case 1:
            writeLittle(bytes, chunk.offset, chunks[pick(chunks.size())].id, 2);
            break;
        case 2: // the count or field right after the header
            if (field + 2 <= bytes.size()) {
                writeLittle(bytes, field, near(readLittle(bytes, field, 2)), 2);
            }
            break;
        default:
            bytes[chunk.offset + pick(chunk.length)] = static_cast<char>(random() & 0xff);
            break;
        }
    }
    return bytes;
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
