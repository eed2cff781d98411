// The loader's file stream: a read the system fails hands its error number to
// whoever opened the stream, a read that only runs short does not, and the
// stream owns its file. A FILE opened on a folder is a cheap failing read:
// Linux opens a folder for reading, and every read of it fails with EISDIR.

#include "loading/RegularFileStream.h"
#include "CaseTable.h"
#include "FileBytes.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::string kShortFile = "twelve bytes";

struct ReadCase : NamedCase {
    const char* file;              // in the scratch folder: "." is the folder itself
    std::size_t returned;          // what a read of kAsked bytes must return
    std::vector<int> errorsHanded; // what the sink must get, in order
};

constexpr std::size_t kAsked = 64;

const ReadCase kReadCases[] = {
    {{"FailingRead"}, ".", 0, {EISDIR}},
    // Short, as the importer's own checks expect of a cut file: no error.
    {{"ShortRead"}, "short.3ds", kShortFile.size(), {}},
};

class RegularFileStreamReads : public ::testing::TestWithParam<ReadCase> {
protected:
    std::FILE* openInScratch(const char* name) const {
        if (!writeFileBytes(mScratch.file("short.3ds"), kShortFile)) {
            throw std::runtime_error("cannot write the short file");
        }
        std::FILE* file = std::fopen(mScratch.file(name).c_str(), "rb");
        if (file == nullptr) {
            throw std::runtime_error(std::string("cannot open ") + name);
        }
        return file;
    }

private:
    const ScratchFolder mScratch{"viewer-stream"};
};

TEST_P(RegularFileStreamReads, HandTheSinkOnlyTheSystemsErrors) {
    std::vector<int> handed;
    RegularFileStream stream(openInScratch(GetParam().file),
                             [&handed](int error) { handed.push_back(error); });
    std::vector<char> buffer(kAsked);
    EXPECT_EQ(stream.Read(buffer.data(), 1, kAsked), GetParam().returned);
    EXPECT_EQ(handed, GetParam().errorsHanded);
}

INSTANTIATE_TEST_SUITE_P(Files, RegularFileStreamReads, ::testing::ValuesIn(kReadCases),
                         CaseName());

// Each load opens the model anew: a stream that left its descriptor open
// would leak one per load.
TEST(RegularFileStream, ClosesItsFileWhenItGoes) {
    const ScratchFolder scratch{"viewer-stream"};
    std::FILE* file = std::fopen(scratch.path().c_str(), "rb");
    ASSERT_NE(file, nullptr);
    const int descriptor = fileno(file);
    {
        const RegularFileStream stream(file, [](int) {});
    }
    errno = 0;
    EXPECT_EQ(fcntl(descriptor, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

} // namespace
