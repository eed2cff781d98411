#include "ConsoleLog.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

ConsoleLog::ConsoleLog(std::filesystem::path path, std::string counted)
    : mPath(std::move(path)), mCounted(std::move(counted)) {}

const std::string& ConsoleLog::text() {
    readOn();
    return mText;
}

int ConsoleLog::count() {
    readOn();
    for (std::size_t at = mText.find(mCounted, mSearchFrom); at != std::string::npos;
         at = mText.find(mCounted, mSearchFrom)) {
        ++mCount;
        mSearchFrom = at + mCounted.size();
    }
    // No occurrence begins before the last bytes now: one that does there may
    // still be on its way in.
    if (mText.size() >= mCounted.size()) {
        mSearchFrom = std::max(mSearchFrom, mText.size() - mCounted.size() + 1);
    }
    return mCount;
}

// The viewer only appends to its console files, so what was read stays as it was.
void ConsoleLog::readOn() {
    std::ifstream file(mPath, std::ios::binary);
    if (!file.seekg(static_cast<std::streamoff>(mText.size()))) {
        return;
    }
    mText.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
