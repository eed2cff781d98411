#include "XAuthority.h"

#include <X11/Xauth.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

constexpr std::size_t kCookieBytes = 16; // what xauth and the display managers use

std::string randomCookie() {
    std::string cookie(kCookieBytes, '\0');
    if (getrandom(cookie.data(), cookie.size(), 0) != static_cast<ssize_t>(cookie.size())) {
        throw std::runtime_error(std::string("getrandom failed: ") + std::strerror(errno));
    }
    return cookie;
}

} // namespace

std::vector<std::string> XDisplayAccess::environment() const {
    std::vector<std::string> entries = {"DISPLAY=" + name};
    if (!authority.empty()) {
        entries.push_back("XAUTHORITY=" + authority);
    }
    return entries;
}

void XAuthority::writeCookieFile(const std::string& path) {
    std::string protocol = kProtocol;
    std::string cookie = randomCookie();
    char none[] = "";
    // FamilyWild with no address and no display number: any display.
    Xauth entry{};
    entry.family = FamilyWild;
    entry.address = none;
    entry.number = none;
    entry.name_length = static_cast<unsigned short>(protocol.size());
    entry.name = protocol.data();
    entry.data_length = static_cast<unsigned short>(cookie.size());
    entry.data = cookie.data();
    // A fresh file, so that no mode or owner of an older one carries over.
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    }
    std::FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) {
        ::close(fd);
    }
    const bool written = file != nullptr && XauWriteAuth(file, &entry) == 1;
    const bool closed = file != nullptr && std::fclose(file) == 0;
    if (!written || !closed) {
        ::unlink(path.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

std::string XAuthority::readCookie(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) {
        throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    }
    std::string cookie;
    bool found = false;
    // XauReadAuth gives no entry at the end of the file, nor at a cut-off one.
    while (!found) {
        Xauth* entry = XauReadAuth(file);
        if (entry == nullptr) {
            break;
        }
        found = std::string(entry->name, entry->name_length) == kProtocol;
        if (found) {
            cookie.assign(entry->data, entry->data_length);
        }
        XauDisposeAuth(entry);
    }
    static_cast<void>(std::fclose(file)); // a stream only read loses nothing
    if (!found) {
        throw std::runtime_error("no " + std::string(kProtocol) + " cookie in " + path);
    }
    return cookie;
}
