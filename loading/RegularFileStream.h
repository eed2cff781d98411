#pragma once

#include <assimp/IOStream.hpp>

#include <cstdio>
#include <functional>

// Assimp's file stream, with the system's reason for a failed read passed on.
// Assimp's own stream answers a read error with a short count alone, and the
// importer then blames the file ("either empty or corrupt"). This one reads
// short too, and hands the error number to whoever opened it. A file that is
// only short reads short with nothing reported, and the importer's own reason
// stands.
class RegularFileStream : public Assimp::IOStream {
public:
    using ReadErrorSink = std::function<void(int error)>;

    // Takes the open file, and closes it when the stream goes. `onReadError`
    // gets errno of each failed read.
    RegularFileStream(std::FILE* file, ReadErrorSink onReadError);
    ~RegularFileStream() override;
    RegularFileStream(const RegularFileStream&) = delete;
    RegularFileStream& operator=(const RegularFileStream&) = delete;

    size_t Read(void* buffer, size_t size, size_t count) override;
    size_t Write(const void* buffer, size_t size, size_t count) override;
    aiReturn Seek(size_t offset, aiOrigin origin) override;
    size_t Tell() const override;
    size_t FileSize() const override;
    void Flush() override;

private:
    std::FILE* mFile;
    ReadErrorSink mOnReadError;
};
