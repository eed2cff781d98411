// The documents a reader is sent to, README.md, docs/*.md and fuzz/README.md,
// against the repository: every relative link names a file of it (and an
// anchor, a heading of that file), every repository path written in backticks
// exists, every line the program can print is in the README's table of what
// it prints, READING.md names every class and lists exactly the functions the
// program never calls, fuzz/README.md names every unit the fuzz build
// rebuilds, the fuzz run's bounds are the ones fuzz/run.sh and the test
// script use, and TESTING.md names every CTest label of this build.
#include "BuildPaths.h"
#include "FileBytes.h"
#include "ScratchFolder.h"
#include "ToolRun.h"
#include "ViewerFacts.h"

#include <gtest/gtest.h>

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = BuildPaths::sourceDir();

// What builds and runs leave in the tree, which no document describes.
bool isLeftByBuilds(const std::string& name) {
    return name.rfind("build", 0) == 0 || name == "Testing" || name == ".git";
}

// The program's own folders.
const std::vector<fs::path> kProgramFolders = {kSource / "app",      kSource / "events",
                                               kSource / "scene",    kSource / "render",
                                               kSource / "lighting", kSource / "loading"};

std::vector<fs::path> documents() {
    std::vector<fs::path> pages = {kSource / "README.md", kSource / "fuzz/README.md"};
    for (const fs::directory_entry& entry : fs::directory_iterator(kSource / "docs")) {
        if (entry.path().extension() == ".md") {
            pages.push_back(entry.path());
        }
    }
    std::sort(pages.begin(), pages.end());
    return pages;
}

// The text outside fenced code blocks, where links and paths are prose's.
std::string prose(const std::string& markdown) {
    std::istringstream lines(markdown);
    std::string kept;
    bool fenced = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("```", 0) == 0) {
            fenced = !fenced;
        } else if (!fenced) {
            kept += line + "\n";
        }
    }
    return kept;
}

// A heading's anchor as GitHub makes it: lower case, spaces to hyphens, and
// every other character but letters, digits, hyphens and underscores dropped.
std::string anchorOf(const std::string& heading) {
    std::string anchor;
    for (const char c : heading) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '-' || c == '_') {
            anchor += static_cast<char>(std::tolower(byte));
        } else if (c == ' ') {
            anchor += '-';
        } else if (byte >= 0x80) {
            anchor += c; // letters beyond ASCII are kept as they are
        }
    }
    return anchor;
}

std::set<std::string> anchorsIn(const fs::path& page) {
    std::set<std::string> anchors;
    std::istringstream lines(readFileBytes(page));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t text = line.find_first_not_of('#');
        if (text > 0 && text != std::string::npos && line[text] == ' ') {
            anchors.insert(anchorOf(line.substr(text + 1)));
        }
    }
    return anchors;
}

TEST(Documents, EveryRelativeLinkNamesAFileAndAHeadingOfTheRepository) {
    const std::regex link(R"(\]\(([^)\s]+)\))");
    for (const fs::path& page : documents()) {
        const std::string text = prose(readFileBytes(page));
        for (std::sregex_iterator found(text.begin(), text.end(), link), end; found != end;
             ++found) {
            const std::string target = (*found)[1];
            if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) {
                continue;
            }
            const std::size_t hash = target.find('#');
            const std::string file = target.substr(0, hash);
            const fs::path resolved = file.empty() ? page : page.parent_path() / file;
            EXPECT_TRUE(fs::exists(resolved))
                << page.filename() << " links " << target << ": no " << resolved;
            if (hash != std::string::npos && fs::exists(resolved)) {
                const std::string anchor = target.substr(hash + 1);
                EXPECT_EQ(anchorsIn(resolved).count(anchor), 1u)
                    << page.filename() << " links " << target << ": no heading #" << anchor;
            }
        }
    }
}

// A path of the repository: it starts with one of the tree's own top-level
// names, a folder followed by a slash or a file alone.
bool namesRepositoryPath(const std::string& word, const std::set<std::string>& topLevel) {
    const std::size_t slash = word.find('/');
    if (slash == std::string::npos) {
        return topLevel.count(word) == 1 && !fs::is_directory(kSource / word);
    }
    return topLevel.count(word.substr(0, slash)) == 1 &&
           fs::is_directory(kSource / word.substr(0, slash));
}

// A path, or a pattern of paths (`docs/*.dot`), that the tree holds.
bool existsInTree(const std::string& path) {
    if (path.find('*') == std::string::npos) {
        return fs::exists(kSource / path);
    }
    const fs::path pattern = kSource / path;
    if (!fs::is_directory(pattern.parent_path())) {
        return false;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(pattern.parent_path())) {
        if (fnmatch(pattern.string().c_str(), entry.path().string().c_str(), 0) == 0) {
            return true;
        }
    }
    return false;
}

TEST(Documents, EveryRepositoryPathInBackticksExists) {
    std::set<std::string> topLevel;
    for (const fs::directory_entry& entry : fs::directory_iterator(kSource)) {
        const std::string name = entry.path().filename().string();
        if (!isLeftByBuilds(name)) {
            topLevel.insert(name);
        }
    }
    const std::regex code(R"(`([^`\s]+)`)");
    int checked = 0;
    for (const fs::path& page : documents()) {
        const std::string text = prose(readFileBytes(page));
        for (std::sregex_iterator found(text.begin(), text.end(), code), end; found != end;
             ++found) {
            std::string word = (*found)[1];
            while (!word.empty() && (word.back() == ',' || word.back() == ':')) {
                word.pop_back();
            }
            if (word.find("…") != std::string::npos || !namesRepositoryPath(word, topLevel)) {
                continue;
            }
            ++checked;
            EXPECT_TRUE(existsInTree(word))
                << page.filename() << " names `" << word << "`, which the repository does not hold";
        }
    }
    EXPECT_GT(checked, 20) << "too few paths found: the check itself is broken";
}

TEST(Documents, TheReadmesTableShowsEveryLineTheProgramPrints) {
    const std::string readme = readFileBytes(kSource / "README.md");
    const std::size_t start = readme.find("### What it prints");
    ASSERT_NE(start, std::string::npos) << "no \"What it prints\" in the README";
    const std::size_t end = readme.find("\n#", start + 1);
    const std::string table = readme.substr(start, end - start);
    for (const std::string line : ViewerFacts::kConsoleTexts) {
        EXPECT_NE(table.find(line), std::string::npos)
            << "the README's table does not show \"" << line << "\"";
    }
}

// The text of a page from the line `heading` to the next heading of its level
// or a higher one (as many # or fewer).
std::string section(const std::string& page, const std::string& heading) {
    const std::size_t start = page.find("\n" + heading + "\n");
    if (start == std::string::npos) {
        return "";
    }
    const std::size_t level = heading.find(' ');
    for (std::size_t at = page.find("\n#", start + 1); at != std::string::npos;
         at = page.find("\n#", at + 1)) {
        if (page.find_first_not_of('#', at + 1) - (at + 1) <= level) {
            return page.substr(start, at - start);
        }
    }
    return page.substr(start);
}

// Every `Class::member` written in backticks in `text`.
std::set<std::string> qualifiedNamesIn(const std::string& text) {
    const std::regex name(R"(`([A-Za-z_]\w*(?:::[A-Za-z_]\w*)+)`)");
    std::set<std::string> names;
    for (std::sregex_iterator found(text.begin(), text.end(), name), end; found != end; ++found) {
        names.insert((*found)[1]);
    }
    return names;
}

std::string joined(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text.empty() ? "none" : text;
}

// The program's member functions and who calls them, as tests/docs/never_called.py
// reads them with libclang from this build's compile commands.
struct ProgramCalls {
    std::set<std::string> declared;
    std::set<std::string> neverCalled;
    std::map<std::string, std::set<std::string>> callers;
};

ProgramCalls programCalls() {
    std::vector<std::string> command = {(kSource / "tests/docs/never_called.py").string(),
                                        BuildPaths::buildDir()};
    for (const fs::path& folder : kProgramFolders) {
        command.push_back(folder.string());
    }
    const ScratchFolder logs("never-called");
    const ToolRun run = runTool(command, logs.path(), logs.path());
    EXPECT_TRUE(succeeded(run));
    ProgramCalls calls;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string verdict;
        std::string name;
        words >> verdict >> name;
        calls.declared.insert(name);
        if (verdict == "never") {
            calls.neverCalled.insert(name);
        }
        calls.callers[name];
        words >> verdict; // "from"
        for (std::string caller; words >> caller;) {
            calls.callers[name].insert(caller);
        }
    }
    return calls;
}

TEST(Documents, ReadingListsExactlyTheFunctionsTheProgramNeverCalls) {
    const std::string list = section(readFileBytes(kSource / "docs/READING.md"),
                                     "## Code the program itself never calls");
    ASSERT_FALSE(list.empty()) << "no \"Code the program itself never calls\" in READING.md";
    // Its sub-sections name what is called to no effect, or is no function.
    const std::set<std::string> listed = qualifiedNamesIn(list.substr(0, list.find("\n### ")));
    const ProgramCalls calls = programCalls();
    const std::set<std::string>& neverCalled = calls.neverCalled;

    std::set<std::string> unlisted;
    std::set_difference(neverCalled.begin(), neverCalled.end(), listed.begin(), listed.end(),
                        std::inserter(unlisted, unlisted.end()));
    EXPECT_TRUE(unlisted.empty()) << "never called, and not listed: " << joined(unlisted);
    for (const std::string& name : listed) {
        if (calls.declared.count(name) == 0) {
            ADD_FAILURE() << name << " is listed as never called, but the program declares no "
                          << "such member function";
        } else if (neverCalled.count(name) == 0) {
            ADD_FAILURE() << name << " is listed as never called, but is called from "
                          << joined(calls.callers.at(name));
        }
    }
    EXPECT_GE(listed.size(), 5u) << "too few functions listed: the check itself is broken";
}

TEST(Documents, ReadingNamesEveryClassOfTheProgram) {
    const std::string reading = readFileBytes(kSource / "docs/READING.md");
    for (const fs::path& folder : kProgramFolders) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() != ".h") {
                continue;
            }
            // As `Name`, or qualified as `Outer::Name`.
            const std::string name = entry.path().stem().string();
            const bool named = reading.find("`" + name + "`") != std::string::npos ||
                               reading.find("::" + name + "`") != std::string::npos;
            EXPECT_TRUE(named) << "READING.md does not name `" << name << "` ("
                               << entry.path().lexically_relative(kSource).string() << ")";
        }
    }
}

TEST(Documents, FuzzReadmeNamesEveryUnitTheFuzzBuildRebuilds) {
    const std::string build = readFileBytes(kSource / "fuzz/CMakeLists.txt");
    const std::size_t start = build.find("add_library(fuzz_viewer_units");
    ASSERT_NE(start, std::string::npos) << "no fuzz_viewer_units in fuzz/CMakeLists.txt";
    const std::string units = build.substr(start, build.find(')', start) - start);
    const std::string readme = readFileBytes(kSource / "fuzz/README.md");
    const std::regex unit(R"(\$\{PROJECT_SOURCE_DIR\}/(\S+\.cpp))");
    int named = 0;
    for (std::sregex_iterator found(units.begin(), units.end(), unit), end; found != end;
         ++found, ++named) {
        const std::string path = (*found)[1];
        EXPECT_NE(readme.find("`" + path + "`"), std::string::npos)
            << "fuzz/README.md does not name `" << path << "`, which the fuzz build rebuilds";
    }
    EXPECT_GE(named, 3) << "too few units found: the check itself is broken";
}

// A whole number as the documents write it in prose: 2,000.
std::string withThousands(const std::string& digits) {
    std::string text = digits;
    for (auto at = static_cast<std::ptrdiff_t>(text.size()) - 3; at > 0; at -= 3) {
        text.insert(static_cast<std::size_t>(at), ",");
    }
    return text;
}

// The first capture of `pattern` in `file` of the tree, or "" without a match.
std::string firstCapture(const std::string& file, const std::string& pattern) {
    const std::string text = readFileBytes(kSource / file);
    std::smatch found;
    return std::regex_search(text, found, std::regex(pattern)) ? found[1].str() : "";
}

// A phrase a page must hold, written with the fuzz run's bounds as placeholders:
// {test} the test script's seconds, {seconds} and {runs} fuzz/run.sh's defaults,
// {runs,} the latter with a thousands separator.
struct FuzzBoundPhrase {
    const char* name;
    const char* page;
    const char* phrase;
};

void PrintTo(const FuzzBoundPhrase& bound, std::ostream* out) {
    *out << bound.page << ": " << bound.phrase;
}

class FuzzBounds : public ::testing::TestWithParam<FuzzBoundPhrase> {};

TEST_P(FuzzBounds, ArePrintedAsTheScriptsSetThem) {
    // fuzz "${1:-60}" "${2:-2000}", the last line of fuzz/run.sh.
    const std::string seconds = firstCapture("fuzz/run.sh", R"(\nfuzz "\$\{1:-(\d+)\}")");
    const std::string runs =
        firstCapture("fuzz/run.sh", R"(\nfuzz "\$\{1:-\d+\}" "\$\{2:-(\d+)\}")");
    const std::string test = firstCapture("scripts/test.sh", R"(\nfuzz/run\.sh (\d+)\n)");
    ASSERT_FALSE(seconds.empty() || runs.empty() || test.empty())
        << "the bounds are no longer where this test reads them in fuzz/run.sh and "
        << "scripts/test.sh";
    std::string phrase = GetParam().phrase;
    const std::pair<std::string, std::string> values[] = {{"{test}", test},
                                                          {"{seconds}", seconds},
                                                          {"{runs,}", withThousands(runs)},
                                                          {"{runs}", runs}};
    for (const auto& [placeholder, value] : values) {
        for (std::size_t at = phrase.find(placeholder); at != std::string::npos;
             at = phrase.find(placeholder)) {
            phrase.replace(at, placeholder.size(), value);
        }
    }
    // A phrase may run over a line break: the page's lines are joined by spaces.
    std::string page = readFileBytes(kSource / GetParam().page);
    std::replace(page.begin(), page.end(), '\n', ' ');
    page = std::regex_replace(page, std::regex(" {2,}"), " ");
    EXPECT_NE(page.find(phrase), std::string::npos)
        << GetParam().page << " does not say \"" << phrase << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Documents, FuzzBounds,
    ::testing::Values(FuzzBoundPhrase{"TestingBounds", "docs/TESTING.md",
                                      "for at most {test} s or {runs,} inputs"},
                      FuzzBoundPhrase{"TestingCommand", "docs/TESTING.md", "(`fuzz/run.sh {test}`"},
                      FuzzBoundPhrase{"ReadmeDefaults", "fuzz/README.md",
                                      "fuzz/run.sh # {seconds} s at most, {runs} inputs at most"},
                      FuzzBoundPhrase{"ReadmeTestCommand", "fuzz/README.md",
                                      "fuzz/run.sh {test} # what the test script runs"},
                      FuzzBoundPhrase{"ReadmeTestBounds", "fuzz/README.md",
                                      "at {test} s or at {runs,} inputs"}),
    [](const ::testing::TestParamInfo<FuzzBoundPhrase>& info) { return info.param.name; });

// The labels `ctest --print-labels` lists for this build.
std::set<std::string> labelsOfThisBuild() {
    const ScratchFolder logs("labels");
    const ToolRun run =
        runTool({BuildPaths::ctest(), "--test-dir", BuildPaths::buildDir(), "--print-labels"},
                logs.path(), logs.path());
    EXPECT_TRUE(succeeded(run));
    std::set<std::string> labels;
    const std::string heading = "All Labels:";
    const std::size_t list = run.output.find(heading);
    if (list == std::string::npos) {
        return labels;
    }
    std::istringstream words(run.output.substr(list + heading.size()));
    for (std::string label; words >> label;) {
        labels.insert(label);
    }
    return labels;
}

// Only the labels of the test programs built so far: a GoogleTest program's
// cases, and their labels, are known to CTest once it is built. So the check
// goes one way, from this build's labels to the page.
TEST(Documents, TestingNamesEveryLabelOfThisBuild) {
    const std::string labelsSection =
        section(readFileBytes(kSource / "docs/TESTING.md"), "## One build, one label, one test");
    ASSERT_FALSE(labelsSection.empty()) << "no \"One build, one label, one test\" in TESTING.md";
    const std::set<std::string> labels = labelsOfThisBuild();
    for (const std::string& label : labels) {
        EXPECT_NE(labelsSection.find("`" + label + "`"), std::string::npos)
            << "TESTING.md does not name the label `" << label << "`";
    }
    // This test's own, unit and docs, at least.
    EXPECT_GE(labels.size(), 2u) << "too few labels found: the check itself is broken";
}

} // namespace
