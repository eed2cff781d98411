/*
 * Starts an X server with a fresh cookie and learns its display number through a pipe. The cookie
 * file is written first, then the server is started with the pipe's write end, and the constructor
 * waits on the read end until a full line arrives. A runtime error on the way undoes the process
 * and the cookie file. Later, destruction stops the server and removes the file unless release()
 * was called.
 */
#include "XServerProcess.h"

#include "Deadlines.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(15);

void removeFile(const std::string& path) {
    std::error_code ignored; // already gone is as good
    std::filesystem::remove(path, ignored);
}

// Closes a pipe end however the start-up goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : mFd(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return mFd; }
    void close() {
        // Closing twice is harmless: the descriptor becomes -1, so the destructor does not close a
        // number that may since have been reused.
        if (mFd >= 0) {
            ::close(mFd);
            mFd = -1;
        }
    }

private:
    int mFd;
};

// The server writes the display number and a newline to its -displayfd when it is ready.
std::string readDisplayNumber(int fd) {
    std::string number;
    // One deadline covers all the reads, so a server that writes in pieces cannot extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + scaledDeadline(kStartTimeout);
    // The number may arrive split across reads; only the newline shows that it is complete. "99\n"
    // returns as "99", which the constructor turns into ":99".
    while (number.empty() || number.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd waiting{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) {
            throw std::runtime_error("the X server did not report its display in time");
        }
        char chunk[16];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        // Zero is end of file: no process holds the write end any more.
        if (got <= 0) {
            throw std::runtime_error("the X server ended before reporting its display");
        }
        number.append(chunk, static_cast<std::size_t>(got));
    }
    number.pop_back();
    return number;
}

} // namespace

XServerProcess::XServerProcess(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::string& logPath, const std::string& authorityPath) {
    mDisplay.authority = authorityPath;
    int fds[2];
    // Both ends start as close-on-exec, so the server does not inherit the read end.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    FileDescriptor readEnd(fds[0]);
    FileDescriptor writeEnd(fds[1]);
    // Only the write end may reach the server; nothing else is spawned meanwhile.
    ::fcntl(writeEnd.get(), F_SETFD, 0);
    ChildProcess::Launch launch;
    launch.program = program;
    launch.arguments = {program, "-displayfd", std::to_string(writeEnd.get()), "-auth",
                        authorityPath};
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    launch.environment = ChildProcess::environmentFor({});
    launch.stderrPath = logPath;
    launch.inheritedDescriptors = {writeEnd.get()};
    try {
        // The file must exist before the server starts, because its -auth argument names it.
        XAuthority::writeCookieFile(authorityPath);
        mProcess = std::make_unique<ChildProcess>(launch);
        // Without our copy of the write end, a dying server shows as end of file.
        writeEnd.close();
        mDisplay.name = ":" + readDisplayNumber(readEnd.get());
    } catch (const std::runtime_error&) {
        // The destructor does not run when the constructor throws, so the clean-up is done here,
        // the process before the file it uses.
        mProcess.reset();
        removeFile(authorityPath);
        throw;
    }
}

XServerProcess::~XServerProcess() {
    mProcess->stop(SIGTERM, std::chrono::seconds(5));
    // A released server's clients still need the cookie, so the file stays.
    if (!mReleased) {
        removeFile(mDisplay.authority);
    }
}

pid_t XServerProcess::release() {
    mReleased = true;
    return mProcess->release();
}
