#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// One of the viewer's console files, read as it grows: each look reads only
// the bytes written since the last one, from the offset it remembers, and
// counts one text in them. The session's waits look every few milliseconds,
// and a soak's standard error grows to thousands of reports: reading the file
// from its start each time would make every wait slower than the one before.
class ConsoleLog {
public:
    // `counted`: the text whose occurrences count() counts (a report, an echo's start).
    ConsoleLog(std::filesystem::path path, std::string counted);

    // Everything written so far; empty while the file is not there.
    const std::string& text();
    // How many times the counted text has been written so far.
    int count();

private:
    void readOn();

    std::filesystem::path mPath;
    std::string mCounted;
    std::string mText;           // read so far: its size is the offset to read on from
    std::size_t mSearchFrom = 0; // where the counted text may begin that was not counted yet
    int mCount = 0;
};
