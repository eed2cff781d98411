#pragma once

#include "Image.h"
#include "XAuthority.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A connection to an X server that acts as the user: it finds a window by its
// title, gives it the focus, types with XTest, moves and clicks the pointer,
// resizes, closes like a window manager would, and reads the window's pixels
// back. On a bare server it does the manager's part itself; under a window
// manager it asks the manager, as a pager or a task bar does.
class XClient {
public:
    // Xlib's own types, without Xlib's macros (None, Bool, Status...) in every test.
    using Window = unsigned long;
    using KeySym = unsigned long;

    // X's pointer buttons, as pressButton and releaseButton take them.
    static constexpr unsigned int kLeftButton = 1;
    static constexpr unsigned int kMiddleButton = 2;
    static constexpr unsigned int kRightButton = 3;

    struct Size {
        int width, height;
    };
    struct Position {
        int x, y;
    };
    struct MappedWindow {
        Window window = 0;
        std::chrono::steady_clock::time_point at; // when the server's MapNotify reached us
    };

    // Connects with the display's cookie, or, when it has no authority file,
    // as any program of this process's environment would (XAUTHORITY). Throws
    // std::runtime_error when the display cannot be opened or lacks XTest.
    explicit XClient(const XDisplayAccess& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // The first window, anywhere in the tree, whose WM_NAME or _NET_WM_NAME is `title`.
    std::optional<Window> findWindowByTitle(const std::string& title);
    // `top` itself, or the first window inside it, with that title: a
    // reparenting window manager's frame holds the window it manages.
    std::optional<Window> findWindowByTitleIn(Window top, const std::string& title);
    std::string wmName(Window window);
    std::string netWmName(Window window);
    // The first value of a 32-bit CARDINAL property of the window; nothing
    // when the window does not carry it.
    std::optional<long> cardinalProperty(Window window, const char* property);
    // The class half of WM_CLASS, what a dock matches a desktop entry's StartupWMClass with.
    std::string wmClass(Window window);
    Size size(Window window);
    // Where the window's top-left corner is on the screen, in root coordinates.
    Position position(Window window);
    bool isViewable(Window window);
    // Whether the size hints leave the window free to change size.
    bool isResizable(Window window);

    // From now on, the server tells us of every top-level window it maps.
    void watchMappedWindows();
    // The next top-level window mapped since watchMappedWindows, or nothing
    // if none is mapped within `timeout`.
    std::optional<MappedWindow> nextMappedWindow(std::chrono::milliseconds timeout);

    // Gives `window` the keyboard focus directly, as only a window manager
    // should: for a bare server.
    void focus(Window window);
    // Press and release; with `shift`, Shift_L is held around the key.
    void tapKey(KeySym key, bool shift = false);
    // Pointer position in the window's own coordinates.
    void movePointer(Window window, int x, int y);
    void pressButton(unsigned int button);
    void releaseButton(unsigned int button);
    void resize(Window window, int width, int height);
    // What a window manager sends when the user clicks the close box.
    void sendDeleteWindow(Window window);
    Image capture(Window window);

    // Whether a window manager has taken the screen: it redirects the requests
    // of the root's children to itself and has named its check window on the
    // root (_NET_SUPPORTING_WM_CHECK).
    bool hasWindowManager();
    // Whether the root window carries the property, of whatever type.
    bool rootHasProperty(const char* property);
    // The root's child that holds `window`: the frame a manager put it in, or
    // the window itself.
    Window topLevelOf(Window window);
    // The windows the manager says it manages (_NET_CLIENT_LIST).
    std::vector<Window> managedWindows();
    Window focusedWindow();
    // Requests to the window manager, sent as a pager or a task bar sends them
    // on the user's behalf. Activate gives the window the focus and raises it
    // (_NET_ACTIVE_WINDOW, as `xdotool windowactivate`); move-resize puts its
    // frame at (x, y) and gives the window that size (_NET_MOVERESIZE_WINDOW,
    // as `wmctrl -e 0,X,Y,W,H`); close has the manager send WM_DELETE_WINDOW
    // (_NET_CLOSE_WINDOW, as `wmctrl -c`).
    void askManagerToActivate(Window window);
    void askManagerToMoveResize(Window window, int x, int y, int width, int height);
    void askManagerToClose(Window window);

    // Errors X reported for the requests of this program's connections, all
    // of which share the one handler: a test compares two counts around what
    // it does. The default handler would end the test program instead.
    static int errorCount();

private:
    std::optional<Window> findIn(Window parent, const std::string& title);
    void fakeKey(KeySym key, bool press);
    std::vector<unsigned long> longItems(Window window, const char* property, unsigned long type);
    std::vector<Window> windowList(Window window, const char* property);
    void sendToManager(Window window, const char* request, const std::array<long, 5>& data);

    // Xlib's own name for its Display, declared here without Xlib's header.
    // NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
    struct _XDisplay* mDisplay = nullptr;
};
