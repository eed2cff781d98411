/*
 * Drives and inspects an X server over one Xlib connection, which the constructor opens and the
 * destructor closes. Windows are found by title, input is faked through XTest, pictures are read
 * back from the server, and requests to a window manager go out as client messages. Methods that
 * act end in XSync: on return the server has processed the request, though the viewer or the
 * manager may not have reacted yet. X errors raise no exception; they add to one process-wide
 * count, and failed lookups give empty or zero results. watchMappedWindows must come before
 * nextMappedWindow.
 */
#include "XClient.h"

#include <X11/Xlib.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Shared by all connections of the process, as Xlib's error handler is too.
int gErrorCount = 0;
constexpr auto kKeyHold = std::chrono::milliseconds(5);

// EWMH's source indication of a request to the window manager: 2 for a pager
// or a task bar acting on the user's behalf (1 is an application asking for
// itself, which a manager may refuse to let steal the focus).
constexpr long kFromPager = 2;
// The first field of _NET_MOVERESIZE_WINDOW: the gravity in bits 0 to 7 (0:
// the window's own), which of x, y, width and height are given in bits 8 to
// 11, and the source indication from bit 12.
constexpr long kOwnGravity = 0;
// The four bits from 8 up, 0xf00. Together with the source 2 shifted by 12 (0x2000) and gravity 0,
// the first field is 0x2f00.
constexpr long kGivesXYWidthAndHeight = 0xf << 8;
constexpr int kSourceShift = 12;

// Windows come and go while we walk the tree; a vanished one is not a failure.
int countError(Display*, XErrorEvent*) {
    // Returning lets the program go on, where Xlib's default handler would end the process. Xlib
    // ignores the value returned.
    ++gErrorCount;
    return 0;
}

// Xlib presents the cookie set here, in place of the one XAUTHORITY's file
// holds, to every connection this process opens meanwhile: only for the
// span of one XOpenDisplay, on the one thread the harness opens them on.
class PresentedCookie {
public:
    explicit PresentedCookie(const std::string& authorityFile)
        : mCookie(XAuthority::readCookie(authorityFile)), mProtocol(XAuthority::kProtocol) {
        XSetAuthorization(mProtocol.data(), static_cast<int>(mProtocol.size()), mCookie.data(),
                          static_cast<int>(mCookie.size()));
    }
    // Null arguments put Xlib back to looking up the cookie by itself for later connections.
    ~PresentedCookie() { XSetAuthorization(nullptr, 0, nullptr, 0); }
    // A copy's destructor would withdraw the cookie while the first object still counts on it.
    PresentedCookie(const PresentedCookie&) = delete;
    PresentedCookie& operator=(const PresentedCookie&) = delete;

private:
    std::string mCookie;
    std::string mProtocol;
};

// The handler goes in first, so that it counts from the connection's first request.
Display* openCountingErrors(const XDisplayAccess& display) {
    XSetErrorHandler(countError);
    if (display.authority.empty()) {
        return XOpenDisplay(display.name.c_str());
    }
    // Lives until after XOpenDisplay has returned, and is withdrawn whether or not the connection
    // opened.
    const PresentedCookie cookie(display.authority);
    return XOpenDisplay(display.name.c_str());
}

// The position of the lowest set bit: 0xff00 gives 8. The test for zero ends the loop on an empty
// mask, which has no such bit.
unsigned int shiftOf(unsigned long mask) {
    unsigned int shift = 0;
    while (mask != 0 && (mask & 1UL) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Scales a colour field of any width to 0..255. With mask 0xf800 the shift is 11 and the maximum
// 31, so a field of 16 becomes 16 * 255 / 31 = 131 and a full field of 31 becomes 255. A zero mask
// is answered first, as its maximum of 0 would be a divisor.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
    const unsigned long value = (pixel & mask) >> shiftOf(mask);
    const unsigned long maximum = mask >> shiftOf(mask);
    return static_cast<std::uint8_t>(value * 255UL / maximum);
}

} // namespace

XClient::XClient(const XDisplayAccess& display) : mDisplay(openCountingErrors(display)) {
    const std::string& displayName = display.name;
    if (mDisplay == nullptr) {
        throw std::runtime_error("cannot open X display " + displayName);
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (XTestQueryExtension(mDisplay, &eventBase, &errorBase, &major, &minor) == False) {
        // The destructor does not run for an object whose constructor throws, so the connection is
        // closed by hand here.
        XCloseDisplay(mDisplay);
        throw std::runtime_error("the X server on " + displayName + " has no XTest");
    }
}

XClient::~XClient() {
    XCloseDisplay(mDisplay);
}

// Errors arrive asynchronously: a request's failure is counted once Xlib has read the server's
// answer, which an XSync after the request ensures.
int XClient::errorCount() {
    return gErrorCount;
}

std::string XClient::wmName(Window window) {
    char* name = nullptr;
    std::string result;
    if (XFetchName(mDisplay, window, &name) != 0 && name != nullptr) {
        result = name;
        XFree(name);
    }
    return result;
}

std::optional<long> XClient::cardinalProperty(Window window, const char* property) {
    const std::vector<unsigned long> items = longItems(window, property, XA_CARDINAL);
    // A single number is expected: a property with several items, such as the four of
    // _NET_FRAME_EXTENTS, gives nothing, just as a missing one does.
    if (items.size() != 1) {
        return std::nullopt;
    }
    return static_cast<long>(items.front());
}

std::string XClient::wmClass(Window window) {
    XClassHint hint{};
    std::string result;
    if (XGetClassHint(mDisplay, window, &hint) != 0) {
        result = hint.res_class != nullptr ? hint.res_class : "";
        // Xlib allocates both strings, so the name must be freed too although only the class is
        // used.
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return result;
}

std::string XClient::netWmName(Window window) {
    const Atom property = XInternAtom(mDisplay, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(mDisplay, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::string result;
    // The length is in 32-bit units, so at most 4096 bytes of the title are read. For format 8 the
    // count is in bytes, which is what assign needs.
    if (XGetWindowProperty(mDisplay, window, property, 0, 1024, False, utf8, &type, &format, &count,
                           &remaining, &data) == Success &&
        data != nullptr) {
        if (type == utf8 && format == 8) {
            result.assign(reinterpret_cast<const char*>(data), count);
        }
        XFree(data);
    }
    return result;
}

// Searches depth first below the parent, without testing the parent itself: a child's whole
// subtree is searched before the next sibling. Either title property may match. A window that
// vanished during the walk ends only its own branch.
std::optional<XClient::Window> XClient::findIn(Window parent, const std::string& title) {
    Window root = 0;
    Window grandParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(mDisplay, parent, &root, &grandParent, &children, &count) == 0) {
        return std::nullopt;
    }
    // Copied so that Xlib's list can be freed before the recursion and the early returns below.
    const std::vector<Window> windows(children, children + count);
    if (children != nullptr) {
        XFree(children);
    }
    for (Window child : windows) {
        if (wmName(child) == title || netWmName(child) == title) {
            return child;
        }
        if (std::optional<Window> found = findIn(child, title)) {
            return found;
        }
    }
    return std::nullopt;
}

std::optional<XClient::Window> XClient::findWindowByTitle(const std::string& title) {
    return findIn(DefaultRootWindow(mDisplay), title);
}

std::optional<XClient::Window> XClient::findWindowByTitleIn(Window top, const std::string& title) {
    // findIn looks only at descendants, so the top window needs its own test.
    if (wmName(top) == title || netWmName(top) == title) {
        return top;
    }
    return findIn(top, title);
}

XClient::Size XClient::size(Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(mDisplay, window, &attributes) == 0) {
        return {0, 0};
    }
    return {attributes.width, attributes.height};
}

XClient::Position XClient::position(Window window) {
    int x = 0;
    int y = 0;
    ::Window child = 0;
    // Translates the window's own origin, so under a window manager this is the corner of the
    // client area and not of the frame. The result stays 0, 0 if the translation fails.
    XTranslateCoordinates(mDisplay, window, DefaultRootWindow(mDisplay), 0, 0, &x, &y, &child);
    return {x, y};
}

bool XClient::isViewable(Window window) {
    XWindowAttributes attributes{};
    // IsViewable also requires the ancestors to be mapped: a mapped window inside an unmapped
    // frame is not viewable.
    return XGetWindowAttributes(mDisplay, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

bool XClient::isResizable(Window window) {
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(mDisplay, window, &hints, &supplied) == 0) {
        return true; // no hints: nothing keeps the size fixed
    }
    // The size is fixed only when both bounds are given and agree in both dimensions: 800x600 to
    // 800x600 is fixed, 800x600 to 800x900 is not. The flags matter, since a bound not supplied
    // holds no meaningful number.
    const bool bothBounds = (hints.flags & PMinSize) != 0 && (hints.flags & PMaxSize) != 0;
    return !(bothBounds && hints.min_width == hints.max_width &&
             hints.min_height == hints.max_height);
}

void XClient::watchMappedWindows() {
    // Reports what happens to the root's direct children, so under a manager that reparents
    // windows it is the frame whose mapping is seen. The sync makes sure the server has the
    // selection before the caller starts anything that maps a window.
    XSelectInput(mDisplay, DefaultRootWindow(mDisplay), SubstructureNotifyMask);
    XSync(mDisplay, False);
}

std::optional<XClient::MappedWindow> XClient::nextMappedWindow(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Other notifications of the root's children (created, configured,
        // destroyed) are read and dropped.
        while (XPending(mDisplay) > 0) {
            XEvent event{};
            XNextEvent(mDisplay, &event);
            if (event.type == MapNotify) {
                // The time is that of reading the event here; MapNotify carries no server time.
                // Events queued behind this one stay for the next call.
                return MappedWindow{event.xmap.window, std::chrono::steady_clock::now()};
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Checked after the queue, so a zero timeout still returns a mapping that is already
        // waiting. Less than a millisecond left rounds down to 0 and ends the wait.
        if (left.count() <= 0) {
            return std::nullopt;
        }
        // Woken by any traffic on the connection, so the loop goes round again with the time that
        // is left.
        pollfd connection{ConnectionNumber(mDisplay), POLLIN, 0};
        ::poll(&connection, 1, static_cast<int>(left.count()));
    }
}

void XClient::focus(Window window) {
    // RevertToParent hands the focus to the parent if the window stops being viewable. The window
    // must be viewable now, or the server answers with an error that is only counted.
    XSetInputFocus(mDisplay, window, RevertToParent, CurrentTime);
    XSync(mDisplay, False);
}

void XClient::fakeKey(KeySym key, bool press) {
    // A key code names the physical key, not the character: a and A give the same one, so the
    // caller must ask for Shift separately. The event is left unsynced for tapKey to push out.
    const KeyCode code = XKeysymToKeycode(mDisplay, key);
    if (code == 0) {
        throw std::runtime_error("no key code for keysym " + std::to_string(key));
    }
    XTestFakeKeyEvent(mDisplay, code, press ? True : False, CurrentTime);
}

void XClient::tapKey(KeySym key, bool shift) {
    if (shift) {
        fakeKey(XK_Shift_L, true);
    }
    fakeKey(key, true);
    // The server must have the press before the hold begins; left in Xlib's buffer, it would go
    // out together with the release and the pause would be lost.
    XSync(mDisplay, False);
    // SDL takes a release and a press of one key within 2 ms for auto-repeat
    // and drops the release; a finger is never that quick.
    std::this_thread::sleep_for(kKeyHold);
    fakeKey(key, false);
    if (shift) {
        fakeKey(XK_Shift_L, false);
    }
    XSync(mDisplay, False);
}

void XClient::movePointer(Window window, int x, int y) {
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    // XTest moves the pointer in screen coordinates, so the point is translated first: 1, 1 in a
    // window at 100, 50 becomes 101, 51.
    XTranslateCoordinates(mDisplay, window, DefaultRootWindow(mDisplay), x, y, &rootX, &rootY,
                          &child);
    XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), rootX, rootY, CurrentTime);
    XSync(mDisplay, False);
}

void XClient::pressButton(unsigned int button) {
    XTestFakeButtonEvent(mDisplay, button, True, CurrentTime);
    XSync(mDisplay, False);
}

void XClient::releaseButton(unsigned int button) {
    XTestFakeButtonEvent(mDisplay, button, False, CurrentTime);
    XSync(mDisplay, False);
}

void XClient::resize(Window window, int width, int height) {
    // Under a window manager this is only a request that the manager may alter or carry out later,
    // so the new size need not hold on return.
    XResizeWindow(mDisplay, window, static_cast<unsigned int>(width),
                  static_cast<unsigned int>(height));
    XSync(mDisplay, False);
}

void XClient::sendDeleteWindow(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(mDisplay, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window, so this reaches the viewer without passing through a window manager.
    XSendEvent(mDisplay, window, False, NoEventMask, &event);
    XSync(mDisplay, False);
}

Image XClient::capture(Window window) {
    const Size extent = size(window);
    XImage* image = XGetImage(mDisplay, window, 0, 0, static_cast<unsigned int>(extent.width),
                              static_cast<unsigned int>(extent.height), AllPlanes, ZPixmap);
    // Null when the server refuses the picture, for instance for a window that is not viewable or
    // that shrank after its size was read. The caller gets an empty image and the error is
    // counted.
    if (image == nullptr) {
        return {};
    }
    std::vector<Rgb> pixels;
    pixels.reserve(static_cast<std::size_t>(extent.width) *
                   static_cast<std::size_t>(extent.height));
    // Row by row from the top left. XGetPixel deals with the server's byte order and depth, and
    // the image's own masks tell where the colours lie.
    for (int y = 0; y < extent.height; ++y) {
        for (int x = 0; x < extent.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            pixels.push_back({channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                              channel(pixel, image->blue_mask)});
        }
    }
    // Frees the pixel data along with the structure.
    XDestroyImage(image);
    return Image(extent.width, extent.height, std::move(pixels));
}

bool XClient::hasWindowManager() {
    const Window root = DefaultRootWindow(mDisplay);
    XWindowAttributes attributes{};
    // The server lets only one client at a time select SubstructureRedirect on the root, so the
    // bit shows that a manager has taken over. The property is asked for as well: a manager that
    // has not yet announced itself there is not counted.
    if (XGetWindowAttributes(mDisplay, root, &attributes) == 0 ||
        (attributes.all_event_masks & SubstructureRedirectMask) == 0) {
        return false;
    }
    return !windowList(root, "_NET_SUPPORTING_WM_CHECK").empty();
}

bool XClient::rootHasProperty(const char* property) {
    const Atom atom = XInternAtom(mDisplay, property, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const bool read =
        XGetWindowProperty(mDisplay, DefaultRootWindow(mDisplay), atom, 0, 0, False,
                           AnyPropertyType, &type, &format, &count, &remaining, &data) == Success;
    if (data != nullptr) {
        XFree(data);
    }
    return read && type != None;
}

// Climbs the tree until the parent is the root: for a reparented window the result is the
// manager's frame, otherwise the window itself. The root has no parent and is returned as it is.
// If a query fails on the way, the window reached so far is the answer.
XClient::Window XClient::topLevelOf(Window window) {
    const Window root = DefaultRootWindow(mDisplay);
    while (true) {
        Window treeRoot = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(mDisplay, window, &treeRoot, &parent, &children, &count) == 0) {
            return window;
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == root || parent == 0) {
            return window;
        }
        window = parent;
    }
}

std::vector<XClient::Window> XClient::managedWindows() {
    return windowList(DefaultRootWindow(mDisplay), "_NET_CLIENT_LIST");
}

XClient::Window XClient::focusedWindow() {
    Window focused = 0;
    int revertTo = 0;
    // May yield None or PointerRoot, which are not windows, when no window holds the focus.
    XGetInputFocus(mDisplay, &focused, &revertTo);
    return focused;
}

void XClient::askManagerToActivate(Window window) {
    // No time stamp and no window of ours active: what xdotool sends.
    sendToManager(window, "_NET_ACTIVE_WINDOW", {kFromPager, CurrentTime, 0, 0, 0});
}

void XClient::askManagerToMoveResize(Window window, int x, int y, int width, int height) {
    sendToManager(
        window, "_NET_MOVERESIZE_WINDOW",
        {kOwnGravity | kGivesXYWidthAndHeight | (kFromPager << kSourceShift), x, y, width, height});
}

void XClient::askManagerToClose(Window window) {
    // Time first and source second, the reverse of _NET_ACTIVE_WINDOW above: the order belongs to
    // the message and must not be evened out.
    sendToManager(window, "_NET_CLOSE_WINDOW", {CurrentTime, kFromPager, 0, 0, 0});
}

// A property of 32-bit items of this type, which Xlib hands out as longs;
// empty when the window does not have it, or has it with another type.
std::vector<unsigned long> XClient::longItems(Window window, const char* property, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(mDisplay, window, XInternAtom(mDisplay, property, False), 0, 1024, False,
                           type, &actualType, &format, &count, &remaining, &data) == Success &&
        data != nullptr) {
        if (actualType == type && format == 32) {
            // On a 64-bit system format 32 still arrives as 8-byte longs, so the data must be
            // walked as unsigned long; a 32-bit type would read half items. At most 1024 items are
            // fetched.
            const unsigned long* first = reinterpret_cast<const unsigned long*>(data);
            items.assign(first, first + count);
        }
        XFree(data);
    }
    return items;
}

// A property holding window identifiers (type WINDOW); empty when the window does not have it.
std::vector<XClient::Window> XClient::windowList(Window window, const char* property) {
    const std::vector<unsigned long> items = longItems(window, property, XA_WINDOW);
    return std::vector<Window>(items.begin(), items.end());
}

// A request to the manager is a client message about the window, sent to the
// root window for the client that redirects the root's children: the manager.
void XClient::sendToManager(Window window, const char* request, const std::array<long, 5>& data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(mDisplay, request, False);
    event.xclient.format = 32;
    for (std::size_t i = 0; i < data.size(); ++i) {
        event.xclient.data.l[i] = data[i];
    }
    // The server sends this to clients that selected either mask on the root. A connection that
    // called watchMappedWindows is one of them and gets its own message back, which
    // nextMappedWindow drops.
    XSendEvent(mDisplay, DefaultRootWindow(mDisplay), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(mDisplay, False);
}
