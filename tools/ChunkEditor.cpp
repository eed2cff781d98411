/*
 * Walks a byte string as nested chunks and overwrites numbers in it without ever resizing it.
 * chunks() has collect go through the whole string, recursing into containers and appending to one
 * flat list. Numbers are read by field and written by setField, which both check bounds first. A
 * returned Chunk is a snapshot, so after setId or setLength only a new chunks() call shows the
 * changed tree.
 */
#include "ChunkEditor.h"

#include <stdexcept>

namespace {

constexpr std::size_t kIdSize = 2;
constexpr std::size_t kLengthSize = 4;
constexpr std::size_t kWidestField = 4;

bool isContainer(std::uint16_t id) {
    return id == ChunkEditor::kMainChunk || id == ChunkEditor::kEditorChunk ||
           id == ChunkEditor::kObjectChunk || id == ChunkEditor::kTriangleMeshChunk;
}

} // namespace

std::vector<ChunkEditor::Chunk> ChunkEditor::chunks() const {
    std::vector<Chunk> chunks;
    collect(0, mBytes.size(), chunks);
    return chunks;
}

void ChunkEditor::collect(std::size_t from, std::size_t end, std::vector<Chunk>& chunks) const {
    while (from + kHeaderSize <= end) {
        const Chunk chunk{from, static_cast<std::uint16_t>(field(from, kIdSize)),
                          field(from + kIdSize, kLengthSize)};
        // The minimum length also guarantees progress: a length of 0 would leave from unchanged
        // and loop forever. Comparing with end - from avoids a sum that could overflow.
        if (chunk.length < kHeaderSize || chunk.length > end - from) {
            return;
        }
        chunks.push_back(chunk);
        if (isContainer(chunk.id)) {
            collect(childrenStart(chunk), from + chunk.length, chunks);
        }
        from += chunk.length;
    }
}

std::size_t ChunkEditor::childrenStart(const Chunk& chunk) const {
    const std::size_t body = chunk.offset + kHeaderSize;
    const std::size_t end = chunk.offset + chunk.length;
    if (chunk.id != kObjectChunk) {
        return body;
    }
    // The search runs on past this chunk, so a terminator found beyond it, or npos, fails the test
    // below and yields end, leaving collect nothing to read.
    const std::size_t nameEnd = mBytes.find('\0', body);
    return nameEnd < end ? nameEnd + 1 : end;
}

void ChunkEditor::checkWithinBytes(std::size_t at, std::size_t width) const {
    // The at > size test must precede the subtraction, which would otherwise wrap.
    if (width == 0 || width > kWidestField || at > mBytes.size() || width > mBytes.size() - at) {
        throw std::out_of_range("no " + std::to_string(width) + "-byte field at " +
                                std::to_string(at) + " in " + std::to_string(mBytes.size()) +
                                " bytes");
    }
}

std::uint32_t ChunkEditor::field(std::size_t at, std::size_t width) const {
    checkWithinBytes(at, width);
    std::uint32_t value = 0;
    // Goes from the highest byte down: bytes 10 41 (hex) give 0x41, then 0x4110. The unsigned cast
    // stops bytes above 0x7f from sign-extending.
    for (std::size_t i = width; i-- > 0;) {
        value = (value << 8) | static_cast<unsigned char>(mBytes[at + i]);
    }
    return value;
}

void ChunkEditor::setField(std::size_t at, std::uint32_t value, std::size_t width) {
    checkWithinBytes(at, width);
    for (std::size_t i = 0; i < width; ++i) {
        mBytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xffU);
    }
}

void ChunkEditor::setId(const Chunk& chunk, std::uint16_t id) {
    setField(chunk.offset, id, kIdSize);
}

void ChunkEditor::setLength(const Chunk& chunk, std::uint32_t length) {
    setField(chunk.offset + kIdSize, length, kLengthSize);
}

int ChunkEditor::setFieldOfEvery(std::uint16_t id, std::size_t fromBody, std::uint32_t value,
                                 std::size_t width) {
    // Offsets are gathered before any write, so a chunk that is too short throws while the bytes
    // are still untouched.
    std::vector<std::size_t> fields;
    for (const Chunk& chunk : chunks()) {
        if (chunk.id != id) {
            continue;
        }
        // For example, a 2-byte field at fromBody 0 needs a chunk length of at least 8.
        if (kHeaderSize + fromBody + width > chunk.length) {
            throw std::out_of_range("the field at " + std::to_string(fromBody) +
                                    " lies past the end of the chunk at " +
                                    std::to_string(chunk.offset));
        }
        fields.push_back(chunk.offset + kHeaderSize + fromBody);
    }
    for (const std::size_t at : fields) {
        setField(at, value, width);
    }
    return static_cast<int>(fields.size());
}
