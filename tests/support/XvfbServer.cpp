/*
 * Hands Xvfb's launch to mServer, with TCP off: clients connect locally.
 */
#include "XvfbServer.h"

XvfbServer::XvfbServer(const std::string& logPath)
    : mServer("Xvfb", {"-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, logPath) {}
