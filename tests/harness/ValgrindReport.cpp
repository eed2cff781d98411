/*
 * Turns valgrind's XML into plain strings and vectors, then judges each error by the directories
 * its frames name. read() loads the file and passes its text to parse(), which fills the report
 * through the free helpers. isOurFault() and describe() work on those copies and both rest on
 * isOurs(), which looks a frame's directory up in the folders of OwnCode; ofThisBuild() makes that
 * OwnCode from the build's list of sources.
 */
#include "ValgrindReport.h"

#include "BuildPaths.h"
#include "FileBytes.h"

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

ValgrindReport::Stack stackOf(const pugi::xml_node& stack) {
    ValgrindReport::Stack frames;
    for (const pugi::xml_node& frame : stack.children("frame")) {
        // In the order of Frame's members. Where a frame lacks one of these elements,
        // child_value() gives an empty string, which describeFrame() tests for.
        frames.push_back({frame.child_value("fn"), frame.child_value("obj"),
                          frame.child_value("dir"), frame.child_value("file"),
                          frame.child_value("line")});
    }
    return frames;
}

std::vector<ValgrindReport::MemoryError> errorsIn(const pugi::xml_node& report) {
    std::vector<ValgrindReport::MemoryError> errors;
    for (const pugi::xml_node& error : report.children("error")) {
        ValgrindReport::MemoryError parsed;
        parsed.kind = error.child_value("kind");
        parsed.what = error.child_value("what");
        if (parsed.what.empty()) { // leaks describe themselves in <xwhat><text>
            parsed.what = error.child("xwhat").child_value("text");
        }
        // Document order is kept: isOurFault() takes the first stack as a leak's allocation, and
        // describe() introduces each later one as the block's.
        for (const pugi::xml_node& stack : error.children("stack")) {
            parsed.stacks.push_back(stackOf(stack));
        }
        errors.push_back(parsed);
    }
    return errors;
}

std::vector<std::string> suppressionsUsedIn(const pugi::xml_node& report) {
    std::vector<std::string> used;
    for (const pugi::xml_node& counts : report.children("suppcounts")) {
        for (const pugi::xml_node& pair : counts.children("pair")) {
            used.push_back(std::string(pair.child_value("name")) + ": " +
                           pair.child_value("count"));
        }
    }
    return used;
}

std::string lastStateIn(const pugi::xml_node& report) {
    std::string state;
    for (const pugi::xml_node& status : report.children("status")) {
        state = status.child_value("state");
    }
    return state;
}

// Searching backwards from position 0 can match only at the start, so this tests a prefix:
// Leak_PossiblyLost passes, InvalidRead does not.
bool isLeak(const ValgrindReport::MemoryError& error) {
    return error.kind.rfind("Leak_", 0) == 0;
}

std::string describeFrame(const ValgrindReport::Frame& frame) {
    std::string text = frame.function.empty() ? "???" : frame.function;
    if (!frame.file.empty()) {
        text += " (" + frame.file + ":" + frame.line + ")";
    } else if (!frame.object.empty()) {
        // Without a slash, npos + 1 wraps to 0 and the whole name stays; /usr/lib/libX11.so.6
        // becomes libX11.so.6.
        text += " in " + frame.object.substr(frame.object.find_last_of('/') + 1);
    }
    return text;
}

} // namespace

ValgrindReport::OwnCode ValgrindReport::ofThisBuild() {
    OwnCode own{{}, BuildPaths::sourceDir()};
    std::istringstream sources(readFileBytes(BuildPaths::viewerSources()));
    for (std::string source; std::getline(sources, source);) {
        const std::string folder = std::filesystem::path(source).parent_path().string();
        // An empty line would add an empty folder, which isOurs() would then find for every frame
        // that has no directory. A folder goes in once: src/a.cpp and src/b.cpp add a single src.
        if (!source.empty() &&
            std::find(own.folders.begin(), own.folders.end(), folder) == own.folders.end()) {
            own.folders.push_back(folder);
        }
    }
    // With no folders isOurs() would be false for every frame, and no error would count as the
    // program's.
    if (own.folders.empty()) {
        throw std::runtime_error(std::string("no source listed in ") + BuildPaths::viewerSources());
    }
    return own;
}

ValgrindReport ValgrindReport::read(const std::string& path, OwnCode ownCode) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ValgrindReport unread(std::move(ownCode));
        unread.mParseError = "cannot be opened";
        return unread;
    }
    std::ostringstream xml;
    xml << file.rdbuf();
    return parse(xml.str(), std::move(ownCode));
}

ValgrindReport ValgrindReport::parse(const std::string& xml, OwnCode ownCode) {
    ValgrindReport report(std::move(ownCode));
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(xml.data(), xml.size());
    // A failed parse returns with the reason alone: the lists stay empty even if errors stood
    // before the break, so an empty errors() means something only when parsed() is true.
    if (!result) {
        report.mParseError = result.description();
        return report;
    }
    const pugi::xml_node root = document.child("valgrindoutput");
    report.mLastState = lastStateIn(root);
    report.mErrors = errorsIn(root);
    report.mSuppressionsUsed = suppressionsUsedIn(root);
    return report;
}

// The build maps the source tree's path to "." in the debug information; a
// build without that mapping names it in full.
std::string ValgrindReport::relativeToSources(std::string directory) const {
    // The added slash keeps a sibling out: with /work/app as the source tree, /work/app/src
    // becomes src while /work/app2/src stays whole.
    const std::string root = mOwnCode.sourceDir + "/";
    if (directory.rfind(root, 0) == 0) {
        directory.erase(0, root.size());
    }
    while (directory.rfind("./", 0) == 0) {
        directory.erase(0, 2);
    }
    return directory;
}

bool ValgrindReport::isOurs(const Frame& frame) const {
    const std::vector<std::string>& folders = mOwnCode.folders;
    // The whole path must match, so a listed src does not cover src/gl.
    return std::find(folders.begin(), folders.end(), relativeToSources(frame.directory)) !=
           folders.end();
}

bool ValgrindReport::isOurFault(const MemoryError& error) const {
    const auto hasFrameOfOurs = [this](const Stack& stack) {
        return std::any_of(stack.begin(), stack.end(),
                           [this](const Frame& frame) { return isOurs(frame); });
    };
    if (isLeak(error)) {
        return error.kind == "Leak_DefinitelyLost" && !error.stacks.empty() &&
               hasFrameOfOurs(error.stacks.front());
    }
    return std::any_of(error.stacks.begin(), error.stacks.end(), hasFrameOfOurs);
}

std::string ValgrindReport::describe(const MemoryError& error, std::size_t frames) const {
    std::ostringstream text;
    text << error.kind << ": " << error.what << "\n";
    for (std::size_t s = 0; s < error.stacks.size(); ++s) {
        const Stack& stack = error.stacks[s];
        text << (s == 0 ? "" : "  and the block:\n");
        // The limit applies to each stack by itself: two stacks five deep with a limit of 2 give
        // six lines, counting the heading and the line between them.
        for (std::size_t f = 0; f < stack.size() && f < frames; ++f) {
            text << "    " << (isOurs(stack[f]) ? "> " : "  ") << describeFrame(stack[f]) << "\n";
        }
    }
    return text.str();
}
