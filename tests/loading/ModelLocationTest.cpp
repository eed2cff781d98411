// Where the viewer reads its model from, as seen from a working folder with
// or without the model. The installed copy beside the program is found by the
// installed viewer itself (tests/install, ProgramRunElsewhereFindsItsInstalledModel);
// this test program has none beside it.

#include "loading/ModelLocation.h"
#include "CaseTable.h"
#include "FileBytes.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

// The path the load reports name: relative, with its "./".
constexpr const char* kWorkingFolderModel = "./fichiers3DS/greek_sculpture.3ds";

struct WorkingFolder : NamedCase {
    void (*lay)(); // lays out the model's place in the working folder
};

// Whatever is at the path, even what cannot be loaded, is the working
// folder's model: the load then says what is wrong with it. With nothing
// there and no installed copy, the load is still tried there and reported.
const WorkingFolder kWorkingFolders[] = {
    {{"WithTheModel"},
     [] {
         if (!writeFileBytes("fichiers3DS/greek_sculpture.3ds", "model")) {
             throw std::runtime_error("cannot write the model");
         }
     }},
    {{"WithALinkToNothingAtThePath"},
     [] {
         fs::create_directory("fichiers3DS");
         fs::create_symlink("nowhere.3ds", "fichiers3DS/greek_sculpture.3ds");
     }},
    {{"WithoutTheModel"}, [] {}},
};

class ModelLocationFrom : public ::testing::TestWithParam<WorkingFolder> {
protected:
    void SetUp() override { fs::current_path(mScratch.path()); }
    void TearDown() override { fs::current_path(mStartFolder); }

private:
    const ScratchFolder mScratch{"viewer-location"};
    const fs::path mStartFolder = fs::current_path();
};

TEST_P(ModelLocationFrom, IsTheWorkingFoldersModelPath) {
    GetParam().lay();
    EXPECT_EQ(ModelLocation::path(), kWorkingFolderModel);
}

INSTANTIATE_TEST_SUITE_P(Folders, ModelLocationFrom, ::testing::ValuesIn(kWorkingFolders),
                         CaseName());

} // namespace
