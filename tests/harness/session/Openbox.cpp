#include "Openbox.h"

#include "FileBytes.h"
#include "Polling.h"
#include "XClient.h"

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(15);
constexpr auto kStopGrace = std::chrono::seconds(5);

constexpr const char* kConfiguration = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus>
    <focusNew>no</focusNew>
    <followMouse>no</followMouse>
  </focus>
</openbox_config>
)";

} // namespace

Openbox::Openbox(const XDisplayAccess& display, const ScratchFolder& scratch) {
    // Openbox reads its menu from XDG_CONFIG_HOME/openbox and writes its log
    // to XDG_CACHE_HOME/openbox. Both name the scratch folder, so that its
    // configuration, log and messages lie together in the scratch folder's
    // "openbox" and the user's own files are neither read nor written.
    const std::string home = scratch.path().string();
    const std::string configuration = scratch.file("openbox/rc.xml");
    if (!writeFileBytes(configuration, kConfiguration)) {
        throw std::runtime_error("cannot write " + configuration);
    }

    ChildProcess::Launch launch;
    launch.program = "openbox";
    // No session manager to talk to.
    launch.arguments = {"openbox", "--sm-disable", "--config-file", configuration};
    std::vector<std::string> entries = display.environment();
    entries.insert(entries.end(), {"XDG_CONFIG_HOME=" + home, "XDG_CACHE_HOME=" + home});
    launch.environment = ChildProcess::environmentFor(entries);
    launch.stderrPath = scratch.file("openbox/stderr.txt");

    XClient x(display);
    mProcess = std::make_unique<ChildProcess>(launch);
    waitUntil([&] { return mProcess->hasExited() || x.hasWindowManager(); }, kStartTimeout);
    if (mProcess->hasExited() || !x.hasWindowManager()) {
        throw std::runtime_error("openbox did not take the screen of " + display.name +
                                 "; it said: " + readFileBytes(launch.stderrPath));
    }
    // It takes the screen before it loads its theme, fonts included, and a
    // window mapped meanwhile may never be managed: SDL then waits for ever
    // for its map. Loading fonts is slow where the system's font cache is
    // stale, as Debian 13's fonts-urw-base35 leaves it, so the theme it names
    // on the root (_OB_THEME) is what says it is ready.
    waitUntil([&] { return mProcess->hasExited() || x.rootHasProperty("_OB_THEME"); },
              kStartTimeout);
    if (!x.rootHasProperty("_OB_THEME")) {
        throw std::runtime_error(
            "openbox took the screen of " + display.name +
            " but never loaded its theme; it said: " + readFileBytes(launch.stderrPath));
    }
}

Openbox::~Openbox() {
    mProcess->stop(SIGTERM, kStopGrace);
}
