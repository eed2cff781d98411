#include "DummyXorgServer.h"

#include "FileBytes.h"
#include "ToolRun.h"

namespace {

// A mode of this size at 60 Hz, with blanking intervals the dummy driver
// accepts; it drives no real monitor, so the timings need not be exact.
std::string modeline(const DummyXorgServer::Monitor& monitor) {
    const int w = monitor.width;
    const int h = monitor.height;
    const double clockMhz = (w + 160.0) * (h + 40.0) * 60.0 / 1e6;
    const std::string name = std::to_string(w) + "x" + std::to_string(h);
    return "    Modeline \"" + name + "\" " + std::to_string(clockMhz) + " " + std::to_string(w) +
           " " + std::to_string(w + 48) + " " + std::to_string(w + 80) + " " +
           std::to_string(w + 160) + " " + std::to_string(h) + " " + std::to_string(h + 3) + " " +
           std::to_string(h + 8) + " " + std::to_string(h + 40) + " +hsync +vsync\n" +
           "    Option \"PreferredMode\" \"" + name + "\"\n";
}

// The output names map the driver's outputs to the two Monitor sections; the
// left one is primary, the right one enabled to its right; the screen is as
// wide as both. No input devices are looked for: XTEST's are enough.
std::string configuration(const DummyXorgServer::Monitor& left,
                          const DummyXorgServer::Monitor& right) {
    const int width = left.width + right.width;
    const int height = left.height > right.height ? left.height : right.height;
    return "Section \"ServerFlags\"\n"
           "    Option \"AutoAddDevices\" \"false\"\n"
           "    Option \"AutoEnableDevices\" \"false\"\n"
           "    Option \"DontVTSwitch\" \"true\"\n"
           "EndSection\n"
           "Section \"Device\"\n"
           "    Identifier \"dummy\"\n"
           "    Driver \"dummy\"\n"
           "    VideoRam 65536\n"
           "    Option \"Monitor-DUMMY0\" \"left\"\n"
           "    Option \"Monitor-DUMMY1\" \"right\"\n"
           "EndSection\n"
           "Section \"Monitor\"\n"
           "    Identifier \"left\"\n" +
           modeline(left) +
           "    Option \"Primary\" \"true\"\n"
           "EndSection\n"
           "Section \"Monitor\"\n"
           "    Identifier \"right\"\n" +
           modeline(right) +
           "    Option \"Enable\" \"true\"\n"
           "    Option \"RightOf\" \"left\"\n"
           "EndSection\n"
           "Section \"Screen\"\n"
           "    Identifier \"screen\"\n"
           "    Device \"dummy\"\n"
           "    Monitor \"left\"\n"
           "    DefaultDepth 24\n"
           "    SubSection \"Display\"\n"
           "        Depth 24\n"
           "        Virtual " +
           std::to_string(width) + " " + std::to_string(height) +
           "\n"
           "    EndSubSection\n"
           "EndSection\n";
}

} // namespace

// Writes the configuration first: the server reads it at start.
std::string DummyXorgServer::configured(const ScratchFolder& scratch, Monitor left, Monitor right) {
    std::string config = scratch.file("xorg.conf");
    writeFileBytes(config, configuration(left, right));
    return config;
}

DummyXorgServer::DummyXorgServer(const ScratchFolder& scratch, Monitor left, Monitor right)
    : mScratch(scratch),
      mServer("/usr/lib/xorg/Xorg",
              {"-config", configured(scratch, left, right), "-logfile", scratch.file("xorg.log"),
               "-nolisten", "tcp", "-noreset"},
              scratch.file("xorg.err"), scratch.file("xauthority")) {}

bool DummyXorgServer::switchOff(const std::string& output) {
    const ToolRun xrandr = runTool({"xrandr", "--output", output, "--off"}, mScratch.path(),
                                   mScratch.path(), display().environment());
    return xrandr.status == 0;
}
