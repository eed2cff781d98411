// Types into the focused window of an X display, in a process of its own, so
// that a test can keep keys streaming in while it takes the display away: Xlib
// ends the process whose server goes, and this one may go with it.
//
//   typist DISPLAY REPEATS KEY...   KEY is an X key name (x, t, Up...), or
//                                   shift+NAME to hold Shift around it
//
// The display's cookie is in the file XAUTHORITY names, as for any X client.

#include "XClient.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

struct Tap {
    XClient::KeySym key;
    bool shift;
};

bool parseTap(const std::string& word, Tap& tap) {
    const std::string shiftPrefix = "shift+";
    tap.shift = word.compare(0, shiftPrefix.size(), shiftPrefix) == 0;
    const std::string name = tap.shift ? word.substr(shiftPrefix.size()) : word;
    tap.key = XStringToKeysym(name.c_str());
    return tap.key != NoSymbol;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: typist DISPLAY REPEATS KEY...\n");
        return 2;
    }
    std::vector<Tap> taps;
    for (int i = 3; i < argc; ++i) {
        Tap tap{};
        if (!parseTap(argv[i], tap)) {
            std::fprintf(stderr, "typist: no such key: %s\n", argv[i]);
            return 2;
        }
        taps.push_back(tap);
    }
    try {
        XClient user(XDisplayAccess{argv[1], ""});
        const long repeats = std::stol(argv[2]);
        for (long round = 0; round < repeats; ++round) {
            for (const Tap& tap : taps) {
                user.tapKey(tap.key, tap.shift);
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "typist: %s\n", error.what());
        return 1;
    }
    return 0;
}
