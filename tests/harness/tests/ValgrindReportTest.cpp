// Valgrind's XML report as the memcheck test reads it: its errors with their
// kinds, descriptions and stacks, the suppressions used and the last state;
// and whose fault an error is. An error is the program's when a frame of its
// own folders is in any of its stacks, a definite leak only by the stack that
// allocated it, and no other leak ever. The reports are small ones in
// valgrind's own format (protocol 4, as memcheck 3.19 writes it).

#include "ValgrindReport.h"
#include "BuildPaths.h"
#include "CaseTable.h"
#include "FileBytes.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using MemoryError = ValgrindReport::MemoryError;

// The program's own code, in this test: two folders of a tree at /src/viewer.
const ValgrindReport::OwnCode kOwnCode{{"app", "render"}, "/src/viewer"};

std::string frame(const std::string& function, const std::string& directory,
                  const std::string& file, const std::string& line) {
    return "<frame><ip>0x10917D</ip><obj>/src/viewer/build/viewer</obj><fn>" + function +
           "</fn><dir>" + directory + "</dir><file>" + file + "</file><line>" + line +
           "</line></frame>";
}

// A library's frame: no source folder, only the object it is in.
std::string libraryFrame(const std::string& function, const std::string& object) {
    return "<frame><ip>0x48417B4</ip><obj>" + object + "</obj><fn>" + function + "</fn></frame>";
}

const std::string kMalloc =
    libraryFrame("malloc", "/usr/libexec/valgrind/vgpreload_memcheck-amd64-linux.so");
const std::string kInMesa = libraryFrame("lp_rast_shade_tile", "/usr/lib/libgallium-24.so");
const std::string kOurDraw = frame("Drawables::draw()", "./render", "Drawables.cpp", "42");

std::string stack(const std::vector<std::string>& frames) {
    std::string xml = "<stack>";
    for (const std::string& each : frames) {
        xml += each;
    }
    return xml + "</stack>";
}

std::string error(const std::string& kind, const std::string& what,
                  const std::vector<std::string>& stacks) {
    std::string xml = "<error><unique>0x0</unique><tid>1</tid><kind>" + kind + "</kind>" + what;
    for (const std::string& each : stacks) {
        xml += each;
    }
    return xml + "</error>";
}

std::string invalidRead(const std::vector<std::string>& stacks) {
    return error("InvalidRead", "<what>Invalid read of size 4</what>", stacks);
}

std::string leak(const std::string& kind, const std::vector<std::string>& stacks) {
    return error(kind,
                 "<xwhat><text>8 bytes in 1 blocks are definitely lost in loss record 1 of "
                 "1</text><leakedbytes>8</leakedbytes><leakedblocks>1</leakedblocks></xwhat>",
                 stacks);
}

// A whole report as memcheck writes it: a status as it starts, the errors
// found while running, a status as it ends, the leaks, the counts.
std::string report(const std::string& errors, const std::string& leaks = "",
                   const std::string& suppressionCounts = "") {
    return "<?xml version=\"1.0\"?>\n<valgrindoutput>\n<protocolversion>4</protocolversion>"
           "<protocoltool>memcheck</protocoltool>"
           "<status><state>RUNNING</state><time>00:00:00:00.041 </time></status>" +
           errors + "<status><state>FINISHED</state><time>00:00:00:00.420 </time></status>" +
           leaks + "<errorcounts></errorcounts><suppcounts>" + suppressionCounts +
           "</suppcounts></valgrindoutput>\n";
}

// ---------------------------------------------------------------------------
// Reading.

TEST(ValgrindReport, WithoutErrorsHasFinishedAndHoldsNone) {
    const ValgrindReport read = ValgrindReport::parse(report(""), kOwnCode);
    ASSERT_TRUE(read.parsed()) << read.parseError();
    EXPECT_EQ(read.lastState(), "FINISHED");
    EXPECT_TRUE(read.errors().empty());
    EXPECT_TRUE(read.suppressionsUsed().empty());
}

TEST(ValgrindReport, HoldsEachErrorsKindDescriptionAndStacksInTheirOrder) {
    const ValgrindReport read =
        ValgrindReport::parse(report(invalidRead({stack({kInMesa, kOurDraw}), stack({kMalloc})}),
                                     leak("Leak_DefinitelyLost", {stack({kMalloc, kOurDraw})})),
                              kOwnCode);
    ASSERT_TRUE(read.parsed()) << read.parseError();
    ASSERT_EQ(read.errors().size(), 2u);

    const MemoryError& invalid = read.errors()[0];
    EXPECT_EQ(invalid.kind, "InvalidRead");
    EXPECT_EQ(invalid.what, "Invalid read of size 4");
    ASSERT_EQ(invalid.stacks.size(), 2u);
    ASSERT_EQ(invalid.stacks[0].size(), 2u);
    const ValgrindReport::Frame& ours = invalid.stacks[0][1];
    EXPECT_EQ(ours.function, "Drawables::draw()");
    EXPECT_EQ(ours.object, "/src/viewer/build/viewer");
    EXPECT_EQ(ours.directory, "./render");
    EXPECT_EQ(ours.file, "Drawables.cpp");
    EXPECT_EQ(ours.line, "42");
    const ValgrindReport::Frame& library = invalid.stacks[0][0];
    EXPECT_EQ(library.function, "lp_rast_shade_tile");
    EXPECT_EQ(library.object, "/usr/lib/libgallium-24.so");
    EXPECT_EQ(library.directory, "");
    EXPECT_EQ(library.file, "");
    ASSERT_EQ(invalid.stacks[1].size(), 1u);
    EXPECT_EQ(invalid.stacks[1][0].function, "malloc");

    // A leak describes itself in <xwhat>'s text.
    const MemoryError& leaked = read.errors()[1];
    EXPECT_EQ(leaked.kind, "Leak_DefinitelyLost");
    EXPECT_EQ(leaked.what, "8 bytes in 1 blocks are definitely lost in loss record 1 of 1");
    ASSERT_EQ(leaked.stacks.size(), 1u);
    EXPECT_EQ(leaked.stacks[0].size(), 2u);
}

// Suppressed errors are not reported at all, only counted by name.
TEST(ValgrindReport, ListsTheSuppressionsUsedWithTheirCounts) {
    const ValgrindReport read = ValgrindReport::parse(
        report("", "",
               "<pair><count>3</count><name>llvmpipe-thread-start</name></pair>"
               "<pair><count>1</count><name>fontconfig-cache</name></pair>"),
        kOwnCode);
    ASSERT_TRUE(read.parsed()) << read.parseError();
    EXPECT_TRUE(read.errors().empty());
    EXPECT_EQ(read.suppressionsUsed(),
              (std::vector<std::string>{"llvmpipe-thread-start: 3", "fontconfig-cache: 1"}));
}

// Valgrind killed before its end leaves only the status it started with.
TEST(ValgrindReport, CutShortHasOnlyItsStartingState) {
    const ValgrindReport read = ValgrindReport::parse(
        "<?xml version=\"1.0\"?>\n<valgrindoutput><status><state>RUNNING</state></status>"
        "</valgrindoutput>",
        kOwnCode);
    ASSERT_TRUE(read.parsed()) << read.parseError();
    EXPECT_EQ(read.lastState(), "RUNNING");
}

struct Unreadable : NamedCase {
    std::string xml;
};

const Unreadable kUnreadable[] = {
    {{"Empty"}, ""},
    {{"TextOutput"}, "==1234== Memcheck, a memory error detector\n"},
    {{"CutInsideAnElement"}, "<?xml version=\"1.0\"?>\n<valgrindoutput><status><sta"},
};

class NotAReport : public ::testing::TestWithParam<Unreadable> {};

TEST_P(NotAReport, DoesNotParseAndSaysWhy) {
    const ValgrindReport read = ValgrindReport::parse(GetParam().xml, kOwnCode);
    EXPECT_FALSE(read.parsed());
    EXPECT_NE(read.parseError(), "");
    EXPECT_EQ(read.lastState(), "");
}

INSTANTIATE_TEST_SUITE_P(Texts, NotAReport, ::testing::ValuesIn(kUnreadable), CaseName());

TEST(ValgrindReport, ReadFromAFileAsFromItsText) {
    const ScratchFolder folder("viewer-valgrind-report");
    const std::string path = folder.file("memcheck.xml");
    ASSERT_TRUE(writeFileBytes(path, report(invalidRead({stack({kOurDraw})}))));
    const ValgrindReport read = ValgrindReport::read(path, kOwnCode);
    ASSERT_TRUE(read.parsed()) << read.parseError();
    EXPECT_EQ(read.lastState(), "FINISHED");
    ASSERT_EQ(read.errors().size(), 1u);
    EXPECT_EQ(read.errors()[0].kind, "InvalidRead");

    const ValgrindReport missing = ValgrindReport::read(folder.file("none.xml"), kOwnCode);
    EXPECT_FALSE(missing.parsed());
    EXPECT_NE(missing.parseError(), "");
}

// ---------------------------------------------------------------------------
// Whose fault.

struct Fault : NamedCase {
    std::string error;
    bool ours;
};

const Fault kFaults[] = {
    {{"InvalidReadInOurCode"}, invalidRead({stack({kInMesa, kOurDraw})}), true},
    {{"InvalidReadInOurCodeNamedInFull"},
     invalidRead({stack({frame("main", "/src/viewer/app", "main.cpp", "7")})}),
     true},
    {{"InvalidReadOnlyInTheLibraries"}, invalidRead({stack({kInMesa, kMalloc})}), false},
    // Where it happened is a library's; where the block came from, ours.
    {{"InvalidReadOfABlockOurCodeAllocated"},
     invalidRead({stack({kInMesa}), stack({kMalloc, kOurDraw})}),
     true},
    {{"UninitialisedValueInOurCode"},
     error("UninitCondition",
           "<what>Conditional jump or move depends on uninitialised value(s)</what>",
           {stack({kOurDraw})}),
     true},
    {{"DefiniteLeakAllocatedByOurCode"},
     leak("Leak_DefinitelyLost", {stack({kMalloc, kOurDraw})}),
     true},
    {{"DefiniteLeakAllocatedByTheLibraries"},
     leak("Leak_DefinitelyLost", {stack({kMalloc, kInMesa})}),
     false},
    {{"DefiniteLeakWithoutAStack"}, leak("Leak_DefinitelyLost", {}), false},
    {{"PossibleLeakAllocatedByOurCode"},
     leak("Leak_PossiblyLost", {stack({kMalloc, kOurDraw})}),
     false},
    {{"IndirectLeakAllocatedByOurCode"},
     leak("Leak_IndirectlyLost", {stack({kMalloc, kOurDraw})}),
     false},
    // A folder is ours only as a whole: not one below, above or elsewhere.
    {{"FrameInAFolderBelowOneOfOurs"},
     invalidRead({stack({frame("f", "./render/generated", "f.cpp", "1")})}),
     false},
    {{"FrameInTheTestsFolderOfTheSameName"},
     invalidRead({stack({frame("f", "./tests/render", "f.cpp", "1")})}),
     false},
    {{"FrameInAnotherTreesFolderOfTheSameName"},
     invalidRead({stack({frame("f", "/elsewhere/render", "f.cpp", "1")})}),
     false},
};

class WhoseFault : public ::testing::TestWithParam<Fault> {};

TEST_P(WhoseFault, IsOursOnlyWithAFrameOfOursWhereItCounts) {
    const ValgrindReport read = ValgrindReport::parse(report(GetParam().error), kOwnCode);
    ASSERT_TRUE(read.parsed()) << read.parseError();
    ASSERT_EQ(read.errors().size(), 1u);
    EXPECT_EQ(read.isOurFault(read.errors()[0]), GetParam().ours)
        << read.describe(read.errors()[0], 10);
}

INSTANTIATE_TEST_SUITE_P(Errors, WhoseFault, ::testing::ValuesIn(kFaults), CaseName());

TEST(ValgrindReport, DescribesAnErrorWithOurFramesMarkedUpToTheFramesAsked) {
    const ValgrindReport read = ValgrindReport::parse(
        report(invalidRead({stack({kInMesa, kOurDraw, libraryFrame("", "/usr/lib/libSDL2.so")}),
                            stack({kMalloc, kOurDraw})})),
        kOwnCode);
    ASSERT_EQ(read.errors().size(), 1u);
    EXPECT_EQ(read.describe(read.errors()[0], 3),
              "InvalidRead: Invalid read of size 4\n"
              "      lp_rast_shade_tile in libgallium-24.so\n"
              "    > Drawables::draw() (Drawables.cpp:42)\n"
              "      ??? in libSDL2.so\n"
              "  and the block:\n"
              "      malloc in vgpreload_memcheck-amd64-linux.so\n"
              "    > Drawables::draw() (Drawables.cpp:42)\n");
    EXPECT_EQ(read.describe(read.errors()[0], 1),
              "InvalidRead: Invalid read of size 4\n"
              "      lp_rast_shade_tile in libgallium-24.so\n"
              "  and the block:\n"
              "      malloc in vgpreload_memcheck-amd64-linux.so\n");
}

// The memcheck test judges by the folders this build compiles the viewer
// from: each of them, and no folder of the tests' or tools'.
TEST(ValgrindReport, ThisBuildsOwnCodeIsTheFoldersOfTheViewersSources) {
    const ValgrindReport::OwnCode own = ValgrindReport::ofThisBuild();
    EXPECT_EQ(own.sourceDir, BuildPaths::sourceDir());
    std::vector<std::string> folders = own.folders;
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"app", "events", "lighting", "loading", "render",
                                                 "scene"}));
}

} // namespace
