/*
 * Puts a temporary file behind the descriptor, reads it back on demand and restores the saved
 * descriptor at the end.
 */
#include "ConsoleCapture.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

ConsoleCapture::ConsoleCapture(int fd) : mFd(fd), mSaved(dup(fd)) {
    // Output buffered before the switch must still reach the old target.
    std::fflush(nullptr);
    char path[] = "/tmp/viewer-console-XXXXXX";
    const int file = mkstemp(path);
    mPath = path;
    dup2(file, fd);
    close(file);
}

ConsoleCapture::~ConsoleCapture() {
    std::fflush(nullptr);
    dup2(mSaved, mFd);
    close(mSaved);
    unlink(mPath.c_str());
}

std::string ConsoleCapture::text() const {
    std::fflush(nullptr);
    std::ifstream in(mPath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
