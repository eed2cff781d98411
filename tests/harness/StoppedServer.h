#pragma once

#include "XvfbServer.h"

#include <csignal>

// A display that takes a connection and then never answers: its server is
// stopped (SIGSTOP) for this object's span, so the kernel still accepts a
// client's connection and nobody ever replies to it. The server is continued
// before it is stopped for good.
class StoppedServer {
public:
    explicit StoppedServer(XvfbServer& server) : mServer(server) { ::kill(mServer.pid(), SIGSTOP); }
    ~StoppedServer() { ::kill(mServer.pid(), SIGCONT); }
    StoppedServer(const StoppedServer&) = delete;
    StoppedServer& operator=(const StoppedServer&) = delete;

private:
    XvfbServer& mServer;
};
