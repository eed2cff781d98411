// The X server that the GL test programs share, as CTest's gl_display fixture
// (cmake/ViewerTests.cmake). One Xvfb for them all spares each test program
// the start and stop of a server of its own; each still has its own window
// and GL context, and draws into its own back buffer.
//
//   shared_display start FILE   starts an Xvfb, writes ":N PID" and, on a
//                               second line, its authority file (FILE.xauthority,
//                               the cookie the server asks of every client)
//                               into FILE, and leaves it running
//   shared_display stop FILE    ends the server FILE names, and removes FILE
//                               and the authority file
//
// A server left by a run that was cut short is ended by the next start.

#include "FileBytes.h"
#include "XvfbServer.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

constexpr auto kStopPoll = std::chrono::milliseconds(10);
constexpr int kStopPolls = 500; // 5 s, then SIGKILL

// The process id FILE names, if that process is still an Xvfb.
pid_t recordedServer(const std::string& file) {
    std::istringstream record(readFileBytes(file));
    std::string display;
    pid_t pid = 0;
    record >> display >> pid;
    if (pid <= 0) {
        return 0;
    }
    std::string name = readFileBytes("/proc/" + std::to_string(pid) + "/comm");
    return name == "Xvfb\n" ? pid : 0;
}

void removeFile(const std::string& path) {
    std::error_code ignored; // already gone is as good
    std::filesystem::remove(path, ignored);
}

std::string authorityFileOf(const std::string& file) {
    return file + ".xauthority";
}

void stop(const std::string& file) {
    const pid_t pid = recordedServer(file);
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        int polls = 0;
        while (::kill(pid, 0) == 0 && recordedServer(file) == pid && ++polls < kStopPolls) {
            std::this_thread::sleep_for(kStopPoll);
        }
        if (recordedServer(file) == pid) {
            ::kill(pid, SIGKILL);
        }
    }
    removeFile(file);
    removeFile(authorityFileOf(file));
}

// The server is left running only once its record is written: otherwise
// nothing would stop it.
void start(const std::string& file) {
    stop(file);
    XvfbServer server(file + ".log", authorityFileOf(file));
    std::ofstream record(file);
    record << server.displayName() << " " << server.pid() << "\n"
           << server.display().authority << "\n";
    record.close();
    if (!record) {
        removeFile(file);
        throw std::runtime_error("cannot write " + file);
    }
    server.release();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::string(argv[1]) != "start" && std::string(argv[1]) != "stop")) {
        std::fprintf(stderr, "usage: shared_display start|stop FILE\n");
        return 2;
    }
    try {
        if (std::string(argv[1]) == "start") {
            start(argv[2]);
        } else {
            stop(argv[2]);
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "shared_display: %s\n", error.what());
        return 1;
    }
}
