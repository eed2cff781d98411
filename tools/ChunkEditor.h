#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A 3DS file's bytes, read as its tree of chunks and changed in place, for the
// tests that hand the viewer damaged models. A chunk is a 16-bit id and a
// 32-bit length that counts its 6-byte header, little-endian; only container
// chunks hold chunks, and an object chunk's own chunks follow its name.
// Nothing here checks that the changes make sense: making nonsense is the
// point.
class ChunkEditor {
public:
    static constexpr std::uint16_t kMainChunk = 0x4D4D;
    static constexpr std::uint16_t kEditorChunk = 0x3D3D;
    static constexpr std::uint16_t kObjectChunk = 0x4000;
    static constexpr std::uint16_t kTriangleMeshChunk = 0x4100;
    static constexpr std::uint16_t kVertexListChunk = 0x4110;
    static constexpr std::uint16_t kFaceListChunk = 0x4120;
    static constexpr std::size_t kHeaderSize = 6;

    struct Chunk {
        std::size_t offset; // of its header, from the start of the file
        std::uint16_t id;
        std::uint32_t length;

        bool operator==(const Chunk& other) const {
            return offset == other.offset && id == other.id && length == other.length;
        }
    };

    explicit ChunkEditor(std::string bytes) : mBytes(std::move(bytes)) {}

    const std::string& bytes() const { return mBytes; }

    // Every chunk, parents before their children, in the order of the file.
    // A chunk that would end past its parent (or the file), or whose length
    // is shorter than its header, ends the reading of its level; an object
    // chunk whose name does not end within it shows no chunks inside.
    std::vector<Chunk> chunks() const;

    // The `width`-byte little-endian number at `at` (width 1 to 4). Throws
    // std::out_of_range if it does not lie within the bytes.
    std::uint32_t field(std::size_t at, std::size_t width) const;
    // Writes the low `width` bytes of `value` there, little-endian; throws
    // std::out_of_range as above.
    void setField(std::size_t at, std::uint32_t value, std::size_t width);

    // The header of `chunk` rewritten: only the id, or only the length.
    void setId(const Chunk& chunk, std::uint16_t id);
    void setLength(const Chunk& chunk, std::uint32_t length);

    // Writes `value` into the field `fromBody` bytes past the header of every
    // chunk with that id, such as a vertex list's count; how many it changed.
    // Throws std::out_of_range, changing nothing, if the field lies past the
    // end of one of them.
    int setFieldOfEvery(std::uint16_t id, std::size_t fromBody, std::uint32_t value,
                        std::size_t width);

private:
    void collect(std::size_t from, std::size_t end, std::vector<Chunk>& chunks) const;
    // Where the chunks inside `chunk` start, or its end if it holds none.
    std::size_t childrenStart(const Chunk& chunk) const;
    void checkWithinBytes(std::size_t at, std::size_t width) const;

    std::string mBytes;
};
