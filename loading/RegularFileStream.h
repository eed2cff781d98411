#pragma once

#include <assimp/IOStream.hpp>

#include <cstdio>
#include <string>

class RegularFileIOSystem;

// Assimp's file stream, with the system's reason for a failed read kept.
// Assimp's own stream answers a read error with a short count alone, and the
// importer then blames the file ("either empty or corrupt"). This one reads
// short too, and records the reason ("Input/output error") with the file
// system that opened it. A file that is only short reads short with nothing
// recorded, and the importer's own reason stands.
class RegularFileStream : public Assimp::IOStream {
public:
    // Takes the open file, and closes it when the stream goes. `files` must
    // outlive the stream, as the importer's file system does its streams.
    RegularFileStream(std::FILE* file, std::string path, RegularFileIOSystem& files);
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
    std::string mPath;
    RegularFileIOSystem& mFiles;
};
