// The Debian package is the same bytes whoever builds it, wherever and
// whenever. Two copies of the source tree at different paths are each
// configured, built (the program alone) and packaged as the README says, a few
// seconds apart; the second copy and its build are made under umask 002, a
// Debian user's default, and in another time zone. The two .debs are
// byte-identical, and lintian finds no error or warning in the second. No
// compiler cache serves these builds: each compiles everything itself.
#include "BuildPaths.h"
#include "FileBytes.h"
#include "InstallChecks.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace InstallChecks;

// The source tree without what builds and runs leave in it: the build
// folders (build, build-sanitize, build-run…), CTest's Testing/ and git's own.
bool isLeftByBuilds(const fs::path& topLevelName) {
    const std::string name = topLevelName.string();
    return name.rfind("build", 0) == 0 || name == "Testing" || name == ".git";
}

void copySourceTree(const fs::path& to) {
    const fs::path from = BuildPaths::sourceDir();
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        if (!isLeftByBuilds(entry.path().filename())) {
            fs::copy(entry.path(), to / entry.path().filename(),
                     fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        }
    }
}

// What a checkout made under umask 002 looks like: group-writable.
void makeGroupWritable(const fs::path& tree) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree)) {
        if (!entry.is_symlink()) {
            fs::permissions(entry.path(), fs::perms::group_write, fs::perm_options::add);
        }
    }
}

// Restores the umask when it goes: the one set is the test's, for what it starts.
class Umask {
public:
    explicit Umask(mode_t mask) : mPrevious(::umask(mask)) {}
    ~Umask() { ::umask(mPrevious); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t mPrevious;
};

struct Packaging {
    fs::path package; // the .deb, or empty when a step failed
};

// Configures, builds and packages the copy at `source`; ADD_FAILUREs say which step failed.
Packaging packageCopy(const fs::path& source, const std::vector<std::string>& environment) {
    const fs::path build = source / "build";
    const fs::path packages = source / "packages";
    const fs::path logs = source;
    struct Step {
        std::vector<std::string> command;
        fs::path folder;
    };
    const std::vector<Step> steps = {
        {{BuildPaths::cmake(), "-S", source.string(), "-B", build.string(),
          "-DVIEWER_BUILD_TESTS=OFF", "-DVIEWER_BUILD_BENCHMARKS=OFF"},
         source},
        {{BuildPaths::cmake(), "--build", build.string(), "--parallel", "4"}, source},
        // As the README says: in the build folder.
        {{BuildPaths::cpack(), "-G", "DEB", "-B", packages.string()}, build},
    };
    for (const Step& step : steps) {
        const ToolRun run = runTool(step.command, step.folder, logs, environment);
        if (!succeeded(run)) {
            ADD_FAILURE() << succeeded(run).message();
            return {};
        }
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(packages)) {
        if (entry.path().extension() == ".deb") {
            return {entry.path()};
        }
    }
    ADD_FAILURE() << "cpack made no .deb in " << packages;
    return {};
}

TEST(ReproduciblePackage, TwoBuildsAtTwoPathsUnderAnotherUmaskAndTimeZoneAreTheSameBytes) {
    ScratchFolder scratch("viewer-reproducible");
    // The folders' names differ in length too, as two users' checkouts would.
    const fs::path first = scratch.path() / "first";
    const fs::path second = scratch.path() / "somewhere-else" / "second-copy";
    // No cache: each build compiles every unit itself.
    const std::vector<std::string> uncached = {"CCACHE_DISABLE=1"};

    fs::create_directories(first);
    copySourceTree(first);
    const Packaging one = packageCopy(first, uncached);
    ASSERT_FALSE(one.package.empty());

    Packaging two;
    {
        const Umask debianUserDefault(002);
        fs::create_directories(second);
        copySourceTree(second);
        makeGroupWritable(second);
        std::vector<std::string> elsewhere = uncached;
        elsewhere.emplace_back("TZ=Asia/Tokyo");
        two = packageCopy(second, elsewhere);
    }
    ASSERT_FALSE(two.package.empty());

    EXPECT_EQ(one.package.filename(), two.package.filename());
    const std::string bytesOne = readFileBytes(one.package);
    const std::string bytesTwo = readFileBytes(two.package);
    ASSERT_FALSE(bytesOne.empty());
    EXPECT_TRUE(bytesOne == bytesTwo)
        << one.package << " (" << bytesOne.size() << " bytes) and " << two.package << " ("
        << bytesTwo.size() << " bytes) differ; diffoscope names how";

    const ToolRun lintian =
        runTool({"lintian", "--pedantic", two.package.string()}, scratch.path(), scratch.path());
    std::istringstream tags(lintian.output);
    for (std::string tag; std::getline(tags, tag);) {
        EXPECT_FALSE(tag.rfind("E: ", 0) == 0 || tag.rfind("W: ", 0) == 0) << tag;
    }
    if (HasFailure()) {
        scratch.keep();
        std::cerr << "the two copies, their builds and packages are kept in " << scratch.path()
                  << "\n";
    }
}

} // namespace
