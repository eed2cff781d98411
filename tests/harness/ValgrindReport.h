#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Valgrind memcheck's XML report (--xml=yes), read as far as the memory tests
// need: each error's kind, its one-line description and its stacks of
// frames, the suppressions that matched and whether valgrind finished; and
// whose fault each error is, the program's own code or only the libraries'.
class ValgrindReport {
public:
    struct Frame {
        std::string function, object, directory, file;
        std::string line;
    };
    using Stack = std::vector<Frame>;

    struct MemoryError {
        std::string kind; // "InvalidRead", "Leak_DefinitelyLost"...
        std::string what;
        std::vector<Stack>
            stacks; // where it happened first; then, if any, where the block came from
    };

    // Where the program's own code lies: folders relative to the source tree
    // (a frame in one of them, in a source file or a header beside it, is the
    // program's own), and the source tree's path, which a build that does not
    // map it to "." in the debug information (-ffile-prefix-map) names in
    // frames in full.
    struct OwnCode {
        std::vector<std::string> folders;
        std::string sourceDir;
    };
    // This build's: the folders of the viewer's source files as the build
    // lists them (BuildPaths::viewerSources(), written when the build is
    // configured). Throws std::runtime_error if the list names none.
    static OwnCode ofThisBuild();

    // The report in the file at `path`, or in `xml`; parsed() tells whether
    // it was one.
    static ValgrindReport read(const std::string& path, OwnCode ownCode);
    static ValgrindReport parse(const std::string& xml, OwnCode ownCode);

    bool parsed() const { return mParseError.empty(); }
    // Why it did not parse; empty if it did.
    const std::string& parseError() const { return mParseError; }
    // Valgrind writes a <status> as it starts ("RUNNING") and another as it
    // ends ("FINISHED"); this is the last one's state, empty if none.
    const std::string& lastState() const { return mLastState; }
    const std::vector<MemoryError>& errors() const { return mErrors; }
    // "name: count" for every suppression that matched.
    const std::vector<std::string>& suppressionsUsed() const { return mSuppressionsUsed; }

    bool isOurs(const Frame& frame) const;
    // A definite leak counts by its allocation stack (its only one); any
    // other error by every stack it has: where it happened and where the
    // block came from. Other leaks are never ours to fail on.
    bool isOurFault(const MemoryError& error) const;
    // The error's kind and description, then up to `frames` frames of each
    // stack, ours marked "> ".
    std::string describe(const MemoryError& error, std::size_t frames) const;

private:
    explicit ValgrindReport(OwnCode ownCode) : mOwnCode(std::move(ownCode)) {}
    std::string relativeToSources(std::string directory) const;

    OwnCode mOwnCode;
    std::string mParseError;
    std::string mLastState;
    std::vector<MemoryError> mErrors;
    std::vector<std::string> mSuppressionsUsed;
};
