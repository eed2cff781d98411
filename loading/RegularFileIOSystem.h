#pragma once

#include <assimp/IOSystem.hpp>

#include <string>

// Assimp's standard file access, restricted to regular files, that keeps the
// system's reason when a file cannot be opened or read.
//
// Opening a FIFO blocks until something writes to it, and a device may never
// end, so the loader would hang at start-up on such a path. Nor may the path
// be opened to be looked at: opening a FIFO, even without blocking, releases
// a writer waiting in its own open, and opening a device runs its driver's
// open (a link to /dev/tty, without a controlling terminal, fails with "No
// such device or address"). The path is therefore looked at first (stat),
// and opened only when it names a regular file; then opened without
// blocking and looked at again, through its descriptor, so that a FIFO
// swapped in between the two cannot hang the loader either: what was opened
// is what was checked.
//
// Assimp hears of a failed open or read only as a missing stream or a short
// count, and says "Could not open" or "empty or corrupt" of a file that is
// fine but for its permissions or its disk. The reason is kept here instead
// ("Permission denied", "Input/output error", "not a regular file"), for the
// loader to report. A path that names nothing is left to Assimp, whose
// "Unable to open file" says just that.
//
// It stands on Assimp's abstract IOSystem rather than its DefaultIOSystem,
// which Assimp 6 made final; the little that class added is here too.
class RegularFileIOSystem : public Assimp::IOSystem {
public:
    // False only when nothing is at the path; a path that cannot be looked
    // at exists as far as Assimp is concerned, so that Open names the reason.
    bool Exists(const char* path) const override;
    // Opens for reading, whatever `mode` asks: the importer only reads.
    Assimp::IOStream* Open(const char* path, const char* mode = "rb") override;
    void Close(Assimp::IOStream* stream) override;
    char getOsSeparator() const override { return '/'; }

    // The latest failure since clearFailure(), as "Cannot read "PATH": REASON";
    // empty if none.
    const std::string& getFailure() const { return mFailure; }
    void clearFailure() { mFailure.clear(); }

private:
    // Whether `path` names a regular file, seen without opening it; when it
    // does not, keeps the reason, but for nothing at the path.
    bool namesRegularFile(const char* path);
    // Keeps the failure of `what` ("open", "read") on `path`, for `reason`.
    void recordFailure(const char* what, const std::string& path, const std::string& reason);

    std::string mFailure;
};
