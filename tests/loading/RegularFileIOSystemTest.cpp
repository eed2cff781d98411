// The loader's file access: what Assimp hears of each kind of path (whether it
// exists, whether a stream opens) and the reason kept for the report when it
// does not open. Each case lays its path out in a scratch working folder, and
// the failure names the path as it was asked for.

#include "loading/RegularFileIOSystem.h"
#include "CaseTable.h"
#include "FileBytes.h"
#include "ScratchFolder.h"

#include <assimp/IOStream.hpp>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string kModelBytes = "a few bytes that stand for a model\n";

struct PathCase : NamedCase {
    void (*lay)(const char* path); // makes what is at `path` in the working folder
    bool exists;                   // what Exists must answer
    bool opens;                    // whether Open must give a stream
    const char* failure;           // getFailure() after Open; empty when left to Assimp
};

void layRegularFile(const char* path) {
    if (!writeFileBytes(path, kModelBytes)) {
        throw std::runtime_error(std::string("cannot write ") + path);
    }
}

void layFifo(const char* path) {
    if (mkfifo(path, 0600) != 0) {
        throw std::runtime_error(std::string("mkfifo failed for ") + path);
    }
}

// A path that names nothing is Assimp's to report ("Unable to open file"), a
// link to nothing too; anything else that is there but no regular file is
// refused with its reason, without opening a FIFO or a device.
const PathCase kPathCases[] = {
    {{"RegularFile"}, layRegularFile, true, true, ""},
    {{"MissingPath"}, [](const char*) {}, false, false, ""},
    {{"DanglingLink"},
     [](const char* path) { fs::create_symlink("nowhere.3ds", path); },
     false,
     false,
     ""},
    {{"Fifo"}, layFifo, true, false, "Cannot open \"model.3ds\": not a regular file"},
    {{"Directory"},
     [](const char* path) { fs::create_directory(path); },
     true,
     false,
     "Cannot open \"model.3ds\": not a regular file"},
    {{"LinkToAnEndlessDevice"},
     [](const char* path) { fs::create_symlink("/dev/zero", path); },
     true,
     false,
     "Cannot open \"model.3ds\": not a regular file"},
    // Opening the terminal runs its driver's open, which fails with "No such
    // device or address" for a process without a controlling terminal (one
    // started from a menu, a service): the path is refused before that.
    {{"LinkToTheTerminal"},
     [](const char* path) { fs::create_symlink("/dev/tty", path); },
     true,
     false,
     "Cannot open \"model.3ds\": not a regular file"},
    {{"SymlinkLoop"},
     [](const char* path) { fs::create_symlink(path, path); },
     true,
     false,
     "Cannot open \"model.3ds\": Too many levels of symbolic links"},
};

// Runs each test in a scratch working folder of its own, as the viewer opens
// its model by a path relative to its working folder.
class RegularFileIOSystemTest : public ::testing::Test {
protected:
    void SetUp() override { fs::current_path(mScratch.path()); }
    void TearDown() override { fs::current_path(mStartFolder); }

    static constexpr const char* kPath = "model.3ds";
    RegularFileIOSystem mFiles;

private:
    const ScratchFolder mScratch{"viewer-files"};
    const fs::path mStartFolder = fs::current_path();
};

class RegularFileIOSystemPaths : public RegularFileIOSystemTest,
                                 public ::testing::WithParamInterface<PathCase> {
protected:
    void SetUp() override {
        RegularFileIOSystemTest::SetUp();
        GetParam().lay(kPath);
    }
};

TEST_P(RegularFileIOSystemPaths, ExistsAsAssimpMustHearIt) {
    EXPECT_EQ(mFiles.Exists(kPath), GetParam().exists);
}

TEST_P(RegularFileIOSystemPaths, OpensOnlyARegularFileAndKeepsTheReasonOtherwise) {
    const std::unique_ptr<Assimp::IOStream> stream(mFiles.Open(kPath, "rb"));
    EXPECT_EQ(stream != nullptr, GetParam().opens);
    EXPECT_EQ(mFiles.getFailure(), GetParam().failure);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RegularFileIOSystemPaths, ::testing::ValuesIn(kPathCases),
                         CaseName());

TEST_F(RegularFileIOSystemTest, StreamOfARegularFileReadsItsBytesAndKnowsItsSize) {
    layRegularFile(kPath);
    const std::unique_ptr<Assimp::IOStream> stream(mFiles.Open(kPath, "rb"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->FileSize(), kModelBytes.size());
    std::string read(kModelBytes.size(), '\0');
    EXPECT_EQ(stream->Read(read.data(), 1, read.size()), read.size());
    EXPECT_EQ(read, kModelBytes);
}

} // namespace
