// The Debian package is the same bytes whoever builds it, wherever and
// whenever, and it is dated by the last commit. Two clones of the repository
// at different paths, each with its history and with the work tree's files as
// they are now, are each configured, built (the program alone) and packaged
// as the README says, a few seconds apart. The second clone and its build are
// made under umask 002, a Debian user's default, and in another time zone;
// when the test runs as root, that clone also belongs to user nobody, as a
// checkout that another account built does, and git refuses to read such a
// repository unless told it is safe. The two .debs are byte-identical, each
// is dated by the last commit, and lintian finds no error or warning in the
// second. A commit made after a build folder was configured dates the next
// package made there. No compiler cache serves these builds: each compiles
// everything itself. Outside a git checkout the copies have no history, and
// the cases about the date are skipped.
#include "BuildPaths.h"
#include "FileBytes.h"
#include "InstallChecks.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace InstallChecks;

const fs::path kSource = BuildPaths::sourceDir();

bool sourceHasHistory() {
    return fs::exists(kSource / ".git");
}

// git on the repository at `checkout`, told that it is safe whoever owns it.
ToolRun git(const fs::path& checkout, const std::vector<std::string>& arguments,
            const fs::path& logs, const std::vector<std::string>& environment = {}) {
    std::vector<std::string> command = {
        "git", "-c", "safe.directory=" + fs::canonical(checkout).string(), "-C", checkout.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runTool(command, logs, logs, environment);
}

// The committer time of the last commit at `checkout`; nothing when git cannot tell.
std::optional<long long> lastCommitTime(const fs::path& checkout, const fs::path& logs) {
    const ToolRun run = git(checkout, {"log", "-1", "--format=%ct"}, logs);
    if (!succeeded(run)) {
        return std::nullopt;
    }
    return std::stoll(run.output);
}

// What builds and runs leave in the source tree: the build folders (build,
// build-sanitize, build-run…), CTest's Testing/, and git's own, which the
// clone has already.
bool isLeftByBuilds(const fs::path& topLevelName) {
    const std::string name = topLevelName.string();
    return name.rfind("build", 0) == 0 || name == "Testing" || name == ".git";
}

// A clone of the repository at `to`, its work tree's files those of the
// source tree now, committed or not; outside a git checkout, a copy of them.
// The clone's objects are files of its own (--no-hardlinks): they may be
// given to another user. Its index is its last commit's, as a checkout's.
void cloneSourceTree(const fs::path& to, const fs::path& logs) {
    fs::create_directories(to.parent_path());
    if (sourceHasHistory()) {
        ASSERT_TRUE(succeeded(git(
            kSource,
            {"clone", "--quiet", "--no-checkout", "--no-hardlinks", kSource.string(), to.string()},
            logs)));
        ASSERT_TRUE(succeeded(git(to, {"reset", "--quiet"}, logs)));
    } else {
        fs::create_directory(to);
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(kSource)) {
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

// The .deb in `folder`; empty, with a failure, when there is none.
fs::path debIn(const fs::path& folder) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".deb") {
            return entry.path();
        }
    }
    ADD_FAILURE() << "cpack made no .deb in " << folder;
    return {};
}

// Every packaging here is dated by the sources alone, whatever the test's
// environment says (dpkg-buildpackage, for one, sets SOURCE_DATE_EPOCH).
const std::vector<std::string> kUndated = {"SOURCE_DATE_EPOCH="};

// `cpack -G DEB` in the build folder of the clone at `source`, as the README
// says, into `packages`; the .deb, or empty with a failure.
fs::path packageBuilt(const fs::path& source, const fs::path& packages,
                      std::vector<std::string> environment) {
    environment.insert(environment.end(), kUndated.begin(), kUndated.end());
    const ToolRun run = runTool({BuildPaths::cpack(), "-G", "DEB", "-B", packages.string()},
                                source / "build", source, environment);
    if (!succeeded(run)) {
        ADD_FAILURE() << succeeded(run).message();
        return {};
    }
    return debIn(packages);
}

// Configures, builds and packages the clone at `source`; the .deb, or empty
// with a failure naming the step that failed.
fs::path packageClone(const fs::path& source, std::vector<std::string> environment) {
    environment.insert(environment.end(), kUndated.begin(), kUndated.end());
    const fs::path build = source / "build";
    const std::vector<std::vector<std::string>> steps = {
        {BuildPaths::cmake(), "-S", source.string(), "-B", build.string(),
         "-DVIEWER_BUILD_TESTS=OFF", "-DVIEWER_BUILD_BENCHMARKS=OFF"},
        {BuildPaths::cmake(), "--build", build.string(), "--parallel", "4"},
    };
    for (const std::vector<std::string>& step : steps) {
        const ToolRun run = runTool(step, source, source, environment);
        if (!succeeded(run)) {
            ADD_FAILURE() << succeeded(run).message();
            return {};
        }
    }
    return packageBuilt(source, source / "packages", environment);
}

// The time the package records for its program (the tar entry's), in seconds
// since 1970, read from its files unpacked into `unpacked`; nothing when it
// cannot be read.
std::optional<long long> packageDate(const fs::path& deb, const fs::path& unpacked) {
    const fs::path logs = unpacked.parent_path();
    if (!succeeded(runTool({"dpkg-deb", "-x", deb.string(), unpacked.string()}, logs, logs))) {
        return std::nullopt;
    }
    struct stat program = {};
    if (::stat((unpacked / "usr/bin/viewer").c_str(), &program) != 0) {
        return std::nullopt;
    }
    return static_cast<long long>(program.st_mtime);
}

// The two clones, built and packaged once for every case, in a scratch
// folder kept when a case fails.
class ReproduciblePackage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sScratch = std::make_unique<ScratchFolder>("viewer-reproducible");
        const fs::path logs = sScratch->path();
        if (sourceHasHistory()) {
            sCommitTime = lastCommitTime(kSource, logs);
        }
        // No cache: each build compiles every unit itself.
        const std::vector<std::string> uncached = {"CCACHE_DISABLE=1"};

        cloneSourceTree(first(), logs);
        sFirst = packageClone(first(), uncached);

        const Umask debianUserDefault(002);
        cloneSourceTree(second(), logs);
        makeGroupWritable(second());
        if (::geteuid() == 0) {
            ASSERT_TRUE(
                succeeded(runTool({"chown", "-R", "65534:65534", second().string()}, logs, logs)));
        }
        std::vector<std::string> elsewhere = uncached;
        elsewhere.emplace_back("TZ=Asia/Tokyo");
        sSecond = packageClone(second(), elsewhere);
    }
    static void TearDownTestSuite() { sScratch.reset(); }
    void SetUp() override {
        ASSERT_FALSE(sFirst.empty());
        ASSERT_FALSE(sSecond.empty());
    }
    void TearDown() override {
        if (HasFailure()) {
            sScratch->keep();
            std::cerr << "the two clones, their builds and packages are kept in "
                      << sScratch->path() << "\n";
        }
    }

    // The folders' names differ in length too, as two users' checkouts would.
    static fs::path first() { return sScratch->path() / "first"; }
    static fs::path second() { return sScratch->path() / "somewhere-else" / "second-copy"; }

    static std::unique_ptr<ScratchFolder> sScratch;
    static std::optional<long long> sCommitTime;
    static fs::path sFirst;
    static fs::path sSecond;
};

std::unique_ptr<ScratchFolder> ReproduciblePackage::sScratch;
std::optional<long long> ReproduciblePackage::sCommitTime;
fs::path ReproduciblePackage::sFirst;
fs::path ReproduciblePackage::sSecond;

TEST_F(ReproduciblePackage, TwoClonesAtTwoPathsUnderAnotherUmaskTimeZoneAndOwnerAreTheSameBytes) {
    EXPECT_EQ(sFirst.filename(), sSecond.filename());
    const std::string bytesOne = readFileBytes(sFirst);
    const std::string bytesTwo = readFileBytes(sSecond);
    ASSERT_FALSE(bytesOne.empty());
    EXPECT_TRUE(bytesOne == bytesTwo)
        << sFirst << " (" << bytesOne.size() << " bytes) and " << sSecond << " (" << bytesTwo.size()
        << " bytes) differ; diffoscope names how";
}

TEST_F(ReproduciblePackage, EachIsDatedByTheLastCommit) {
    if (!sourceHasHistory()) {
        GTEST_SKIP() << kSource << " is no git checkout: no commit dates the package";
    }
    ASSERT_TRUE(sCommitTime.has_value()) << "git could not read " << kSource;
    EXPECT_EQ(packageDate(sFirst, sScratch->path() / "first-unpacked"), sCommitTime) << sFirst;
    EXPECT_EQ(packageDate(sSecond, sScratch->path() / "second-unpacked"), sCommitTime) << sSecond;
}

TEST_F(ReproduciblePackage, LintianFindsNoErrorOrWarning) {
    // lintian leaves a file in its temporary folder at every run.
    const ToolRun lintian = runTool({"lintian", "--pedantic", sSecond.string()}, sScratch->path(),
                                    sScratch->path(), {"TMPDIR=" + sScratch->path().string()});
    std::istringstream tags(lintian.output);
    for (std::string tag; std::getline(tags, tag);) {
        EXPECT_FALSE(tag.rfind("E: ", 0) == 0 || tag.rfind("W: ", 0) == 0) << tag;
    }
}

// The date is read when the package is made: a build folder configured
// before the commit makes a package dated by it.
TEST_F(ReproduciblePackage, ACommitAfterConfiguringDatesTheNextPackage) {
    if (!sourceHasHistory()) {
        GTEST_SKIP() << kSource << " is no git checkout: no commit dates the package";
    }
    ASSERT_TRUE(sCommitTime.has_value()) << "git could not read " << kSource;
    const long long later = *sCommitTime + 86400;
    const std::string date = "@" + std::to_string(later) + " +0000";
    ASSERT_TRUE(succeeded(git(first(),
                              {"-c", "user.name=A tester", "-c", "user.email=tester@example.org",
                               "commit", "--quiet", "--allow-empty", "-m", "A day later"},
                              sScratch->path(),
                              {"GIT_AUTHOR_DATE=" + date, "GIT_COMMITTER_DATE=" + date})));
    const fs::path deb = packageBuilt(first(), first() / "packages-after-commit", {});
    ASSERT_FALSE(deb.empty());
    EXPECT_EQ(packageDate(deb, sScratch->path() / "after-commit-unpacked"), later);
}

} // namespace
