#pragma once

#include <string>
#include <vector>

// An X server started without -auth accepts every local client: any process
// of the machine could connect to a test's server, type into its windows or
// read their pixels. The tests' own servers take a cookie of the test's own
// instead (MIT-MAGIC-COOKIE-1, in an authority file), and only the clients
// the test hands it to may connect.

// A display as its clients reach it.
struct XDisplayAccess {
    std::string name;      // ":N", for DISPLAY
    std::string authority; // the file with its cookie, for XAUTHORITY; empty: the client's own

    // DISPLAY and XAUTHORITY (when there is an authority file) for a client's
    // environment, as ChildProcess::environmentFor takes them.
    std::vector<std::string> environment() const;
};

namespace XAuthority {

// Writes a fresh random cookie into `path`, in place of any file there: an
// authority file of one entry, readable by its owner alone (0600). The entry
// names no host and no display number, which libXau matches with any display,
// so the file is written before the server has picked its number. Throws
// std::runtime_error when the file cannot be written.
void writeCookieFile(const std::string& path);

// The cookie of the first MIT-MAGIC-COOKIE-1 entry of the authority file at
// `path`, as bytes. Throws std::runtime_error when the file cannot be read or
// holds none.
std::string readCookie(const std::string& path);

// Xlib's name for the cookie's protocol.
constexpr const char* kProtocol = "MIT-MAGIC-COOKIE-1";

} // namespace XAuthority
