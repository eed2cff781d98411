/*
 * Presents one open stdio file, which it owns, as Assimp's stream: reads, writes and seeks share
 * the file's position, while the size comes from the descriptor and leaves that position alone.
 */
#include "loading/RegularFileStream.h"

#include <cerrno>
#include <sys/stat.h>
#include <utility>

RegularFileStream::RegularFileStream(std::FILE* file, ReadErrorSink onReadError)
    : mFile(file), mOnReadError(std::move(onReadError)) {}

RegularFileStream::~RegularFileStream() {
    // The loader only reads: a failed close loses nothing.
    static_cast<void>(std::fclose(mFile));
}

size_t RegularFileStream::Read(void* buffer, size_t size, size_t count) {
    const size_t read = std::fread(buffer, size, count, mFile);
    // A short count may just be the end of the file: asking for 100 bytes with 60 left returns 60,
    // ferror stays 0 and the sink isn't called.
    if (read < count && std::ferror(mFile) != 0) {
        mOnReadError(errno);
    }
    return read;
}

size_t RegularFileStream::Write(const void* buffer, size_t size, size_t count) {
    return std::fwrite(buffer, size, count, mFile);
}

aiReturn RegularFileStream::Seek(size_t offset, aiOrigin origin) {
    int whence = SEEK_SET;
    if (origin == aiOrigin_CUR) {
        whence = SEEK_CUR;
    } else if (origin == aiOrigin_END) {
        whence = SEEK_END;
    }
    // The cast turns a negative offset that wrapped in size_t back into a negative long, so -4
    // with SEEK_END lands four bytes before the end.
    return std::fseek(mFile, static_cast<long>(offset), whence) == 0 ? aiReturn_SUCCESS
                                                                     : aiReturn_FAILURE;
}

size_t RegularFileStream::Tell() const {
    return static_cast<size_t>(std::ftell(mFile));
}

size_t RegularFileStream::FileSize() const {
    struct stat status = {};
    if (fstat(fileno(mFile), &status) != 0) {
        return 0;
    }
    return static_cast<size_t>(status.st_size);
}

void RegularFileStream::Flush() {
    std::fflush(mFile);
}
