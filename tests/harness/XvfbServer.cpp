/*
 * Fixes Xvfb's screen and network arguments; XServerProcess does the rest.
 */
#include "XvfbServer.h"

XvfbServer::XvfbServer(const std::string& logPath, const std::string& authorityPath)
    : mServer("Xvfb", {"-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, logPath,
              authorityPath) {}
