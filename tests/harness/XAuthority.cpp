#include "XAuthority.h"

#include "FileBytes.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

// An authority file is a run of entries, each a family number and four
// counted fields (address, display number, protocol name, data), numbers and
// counts as 16-bit big-endian values (libXau's format, as xauth writes it).
constexpr std::uint16_t kFamilyWild = 0xffff; // any host
constexpr std::size_t kCookieBytes = 16;      // what xauth and the display managers use

void appendNumber(std::string& entry, std::size_t value) {
    entry += static_cast<char>((value >> 8) & 0xff);
    entry += static_cast<char>(value & 0xff);
}

void appendField(std::string& entry, const std::string& field) {
    appendNumber(entry, field.size());
    entry += field;
}

std::string randomCookie() {
    std::string cookie(kCookieBytes, '\0');
    if (getrandom(cookie.data(), cookie.size(), 0) != static_cast<ssize_t>(cookie.size())) {
        throw std::runtime_error(std::string("getrandom failed: ") + std::strerror(errno));
    }
    return cookie;
}

// Reads the file's fields in order; every read is checked against its end.
class EntryReader {
public:
    explicit EntryReader(const std::string& bytes) : mBytes(bytes) {}
    bool atEnd() const { return mAt == mBytes.size(); }
    bool number(std::size_t& value) {
        if (mBytes.size() - mAt < 2) {
            return false;
        }
        value = (static_cast<std::size_t>(static_cast<unsigned char>(mBytes[mAt])) << 8) |
                static_cast<unsigned char>(mBytes[mAt + 1]);
        mAt += 2;
        return true;
    }
    bool field(std::string& value) {
        std::size_t length = 0;
        if (!number(length) || mBytes.size() - mAt < length) {
            return false;
        }
        value = mBytes.substr(mAt, length);
        mAt += length;
        return true;
    }

private:
    const std::string& mBytes;
    std::size_t mAt = 0;
};

} // namespace

std::vector<std::string> XDisplayAccess::environment() const {
    std::vector<std::string> entries = {"DISPLAY=" + name};
    if (!authority.empty()) {
        entries.push_back("XAUTHORITY=" + authority);
    }
    return entries;
}

void XAuthority::writeCookieFile(const std::string& path) {
    std::string entry;
    appendNumber(entry, kFamilyWild);
    appendField(entry, "");
    appendField(entry, "");
    appendField(entry, kProtocol);
    appendField(entry, randomCookie());
    // A fresh file, so that no mode or owner of an older one carries over.
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    }
    const bool written =
        ::write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(path.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

std::string XAuthority::readCookie(const std::string& path) {
    const std::string bytes = readFileBytes(path);
    EntryReader reader(bytes);
    while (!reader.atEnd()) {
        std::size_t family = 0;
        std::string address;
        std::string number;
        std::string protocol;
        std::string data;
        if (!reader.number(family) || !reader.field(address) || !reader.field(number) ||
            !reader.field(protocol) || !reader.field(data)) {
            break;
        }
        if (protocol == kProtocol) {
            return data;
        }
    }
    throw std::runtime_error("no " + std::string(kProtocol) + " cookie in " + path);
}
