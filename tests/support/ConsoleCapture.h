#pragma once

#include <string>

// Redirects one standard stream (1 or 2) into a temporary file for the capture's
// lifetime; text() flushes and returns everything written so far.
class ConsoleCapture {
public:
    explicit ConsoleCapture(int fd);
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string text() const;

private:
    int mFd;
    int mSaved;
    std::string mPath;
};
