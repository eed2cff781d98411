// The committed icons (packaging/icons) are what tools/make_icons makes now
// from the committed teapot frame (docs/teapot.png), byte for byte: a new
// picture or a changed maker needs the icons made again.
#include "BuildPaths.h"
#include "FileBytes.h"
#include "InstallChecks.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace InstallChecks;

const fs::path kCommittedIcons = fs::path(BuildPaths::sourceDir()) / "packaging/icons";

TEST(Icons, AreWhatMakeIconsMakesFromTheTeapotFrameNow) {
    ScratchFolder scratch("viewer-icons");
    const fs::path made = scratch.path() / "icons";
    const ToolRun run =
        runTool({BuildPaths::makeIcons(),
                 (fs::path(BuildPaths::sourceDir()) / "docs/teapot.png").string(), made.string()},
                scratch.path(), scratch.path());
    ASSERT_TRUE(succeeded(run));

    const std::vector<std::string> committed = regularFilesUnder(kCommittedIcons);
    ASSERT_EQ(regularFilesUnder(made), committed);
    for (const std::string& icon : committed) {
        EXPECT_TRUE(readFileBytes(made / icon) == readFileBytes(kCommittedIcons / icon))
            << icon << " differs from what make_icons makes now; run it again: "
            << "cmake --build build --target make_icons && build/tools/make_icons";
    }
    if (HasFailure()) {
        scratch.keep();
        std::cerr << "the icons make_icons made are kept in " << made.string() << "\n";
    }
}

} // namespace
