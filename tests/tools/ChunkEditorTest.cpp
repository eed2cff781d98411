// The 3DS chunk editor that the broken-model tests damage the sculpture with:
// it reads a file's chunks as the 3DS importer walks them, stops at lengths
// that do not fit without reading past them, and each change writes exactly
// the bytes it names, little-endian, and nothing else.

#include "ChunkEditor.h"
#include "CaseTable.h"
#include "FileBytes.h"
#include "ModelWriter.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using Chunk = ChunkEditor::Chunk;

// GoogleTest prints a chunk this way in a failed comparison.
std::ostream& operator<<(std::ostream& out, const Chunk& chunk) {
    return out << "{at " << chunk.offset << ", id 0x" << std::hex << chunk.id << std::dec
               << ", length " << chunk.length << "}";
}

namespace {

// A number as `width` little-endian bytes.
std::string little(std::uint32_t value, std::size_t width) {
    std::string bytes;
    for (std::size_t i = 0; i < width; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xffU);
    }
    return bytes;
}

std::string chunk(std::uint16_t id, const std::string& body) {
    return little(id, 2) + little(static_cast<std::uint32_t>(body.size() + 6), 4) + body;
}

// A vertex list of one vertex at the origin: its count, then three floats.
std::string oneVertex() {
    return chunk(ChunkEditor::kVertexListChunk, little(1, 2) + std::string(12, '\0'));
}

// An object named `name` whose mesh holds `meshBody`.
std::string object(const std::string& name, const std::string& meshBody) {
    return chunk(ChunkEditor::kObjectChunk,
                 name + std::string(1, '\0') + chunk(ChunkEditor::kTriangleMeshChunk, meshBody));
}

std::string inMainAndEditor(const std::string& objects) {
    return chunk(ChunkEditor::kMainChunk, chunk(ChunkEditor::kEditorChunk, objects));
}

// Two objects of one vertex each:
//   0 main (80)  6 editor (74)
//   12 object "a" (34), its name at 18   20 mesh (26)   26 vertex list (20), count at 32
//   46 object "b" (34), its name at 52   54 mesh (26)   60 vertex list (20), count at 66
std::string twoObjects() {
    return inMainAndEditor(object("a", oneVertex()) + object("b", oneVertex()));
}

// ---------------------------------------------------------------------------
// Reading.

struct ChunkTree : NamedCase {
    std::function<std::string()> bytes;
    std::vector<Chunk> expected;
};

const ChunkTree kChunkTrees[] = {
    {{"NoBytes"}, [] { return std::string(); }, {}},
    {{"OneChunk"}, [] { return chunk(0x0002, little(3, 4)); }, {{0, 0x0002, 10}}},
    {{"TwoObjectsInTheEditor"},
     twoObjects,
     {{0, 0x4D4D, 80},
      {6, 0x3D3D, 74},
      {12, 0x4000, 34},
      {20, 0x4100, 26},
      {26, 0x4110, 20},
      {46, 0x4000, 34},
      {54, 0x4100, 26},
      {60, 0x4110, 20}}},
    // A vertex list holds numbers, whatever they look like.
    {{"ChunkThatHoldsNoChunks"},
     [] { return chunk(ChunkEditor::kVertexListChunk, chunk(0x4100, "")); },
     {{0, 0x4110, 12}}},
    {{"BytesTooFewForAHeaderAtTheEnd"},
     [] { return chunk(0x0002, "") + "\x01\x02\x03"; },
     {{0, 0x0002, 6}}},
    {{"ChunkLongerThanTheFile"}, [] { return little(0x4D4D, 2) + little(0xFFFFFFFFu, 4); }, {}},
    {{"ChunkShorterThanItsHeader"},
     [] { return little(0x0002, 2) + little(3, 4) + chunk(0x0002, ""); },
     {}},
    // Its level ends there; the level above goes on.
    {{"ChunkLongerThanItsParent"},
     [] {
         return chunk(0x4D4D, little(0x0002, 2) + little(100, 4) + chunk(0x0003, "")) +
                chunk(0x0100, "");
     },
     {{0, 0x4D4D, 18}, {18, 0x0100, 6}}},
    // No NUL anywhere after the name's start: the name fills the object.
    {{"ObjectNameThatNeverEnds"},
     [] { return chunk(ChunkEditor::kObjectChunk, "abcd"); },
     {{0, 0x4000, 10}}},
    // The name's NUL lies past the object, in the next chunk's header.
    {{"ObjectNameThatEndsPastTheObject"},
     [] { return chunk(ChunkEditor::kObjectChunk, "ab") + chunk(0x0002, ""); },
     {{0, 0x4000, 8}, {8, 0x0002, 6}}},
};

class ReadsChunks : public ::testing::TestWithParam<ChunkTree> {};

TEST_P(ReadsChunks, ParentsFirstInTheOrderOfTheFile) {
    EXPECT_EQ(ChunkEditor(GetParam().bytes()).chunks(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ReadsChunks, ::testing::ValuesIn(kChunkTrees), CaseName());

// What Assimp's exporter writes, as the sculpture is written: a triangle
// mesh with its vertex list and face list, inside an object in the editor.
TEST(ReadsChunks, AFileThatTheModelWriterWrote) {
    const ScratchFolder folder("viewer-chunks");
    const std::string path = folder.file("triangle.3ds");
    std::string error;
    ASSERT_TRUE(ModelWriter::write({{"tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}}}, path,
                                   "3ds", &error))
        << error;
    const ChunkEditor file(readFileBytes(path));
    const std::vector<Chunk> chunks = file.chunks();
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks.front(),
              (Chunk{0, ChunkEditor::kMainChunk, static_cast<std::uint32_t>(file.bytes().size())}));

    std::vector<std::uint16_t> meshChunkIds;
    for (const Chunk& each : chunks) {
        if (each.id >= ChunkEditor::kObjectChunk && each.id <= ChunkEditor::kFaceListChunk) {
            meshChunkIds.push_back(each.id);
        }
    }
    EXPECT_EQ(meshChunkIds, (std::vector<std::uint16_t>{0x4000, 0x4100, 0x4110, 0x4120}));
    for (const Chunk& each : chunks) {
        if (each.id == ChunkEditor::kVertexListChunk) {
            EXPECT_EQ(file.field(each.offset + ChunkEditor::kHeaderSize, 2), 3u) << "vertices";
            EXPECT_EQ(each.length, 6u + 2u + 3u * 12u);
        }
        if (each.id == ChunkEditor::kFaceListChunk) {
            EXPECT_EQ(file.field(each.offset + ChunkEditor::kHeaderSize, 2), 1u) << "faces";
        }
    }
}

TEST(ReadsFields, LittleEndianOfTheWidthAsked) {
    const ChunkEditor file(twoObjects());
    EXPECT_EQ(file.field(0, 2), 0x4D4Du);
    EXPECT_EQ(file.field(2, 4), 80u);
    EXPECT_EQ(file.field(32, 2), 1u);
    EXPECT_EQ(file.field(18, 1), static_cast<std::uint32_t>('a'));
}

// ---------------------------------------------------------------------------
// Changing.

struct Edit {
    std::size_t at;
    std::string bytes;
};

struct Change : NamedCase {
    std::function<void(ChunkEditor&)> make;
    std::vector<Edit> expected; // where the bytes differ from twoObjects()'s afterwards
};

Chunk chunkAt(const ChunkEditor& file, std::size_t offset) {
    for (const Chunk& each : file.chunks()) {
        if (each.offset == offset) {
            return each;
        }
    }
    throw std::logic_error("no chunk at " + std::to_string(offset));
}

const Change kChanges[] = {
    {{"LengthOfTheMainChunk"},
     [](ChunkEditor& file) { file.setLength(file.chunks().front(), 0xFFFFFFFFu); },
     {{2, "\xff\xff\xff\xff"}}},
    {{"IdOfTheSecondMesh"},
     [](ChunkEditor& file) { file.setId(chunkAt(file, 54), ChunkEditor::kFaceListChunk); },
     {{54, "\x20\x41"}}},
    {{"TwoByteField"}, [](ChunkEditor& file) { file.setField(32, 0xBEEF, 2); }, {{32, "\xef\xbe"}}},
    {{"FourByteField"},
     [](ChunkEditor& file) { file.setField(34, 0x01020304, 4); },
     {{34, "\x04\x03\x02\x01"}}},
    {{"OneByteTakesTheLowByte"},
     [](ChunkEditor& file) { file.setField(79, 0x1234AB, 1); },
     {{79, "\xab"}}},
    {{"CountOfEveryVertexList"},
     [](ChunkEditor& file) { file.setFieldOfEvery(ChunkEditor::kVertexListChunk, 0, 0xFFFF, 2); },
     {{32, "\xff\xff"}, {66, "\xff\xff"}}},
    {{"FieldPastTheCountOfEveryVertexList"},
     [](ChunkEditor& file) { file.setFieldOfEvery(ChunkEditor::kVertexListChunk, 2, 7, 2); },
     {{34, std::string("\x07\x00", 2)}, {68, std::string("\x07\x00", 2)}}},
    {{"FieldOfEveryChunkTheFileLacks"},
     [](ChunkEditor& file) { file.setFieldOfEvery(ChunkEditor::kFaceListChunk, 0, 9, 2); },
     {}},
};

class ChangesBytes : public ::testing::TestWithParam<Change> {};

TEST_P(ChangesBytes, ExactlyTheOnesNamedAndNoOthers) {
    ChunkEditor file(twoObjects());
    GetParam().make(file);
    std::string expected = twoObjects();
    for (const Edit& edit : GetParam().expected) {
        expected.replace(edit.at, edit.bytes.size(), edit.bytes);
    }
    EXPECT_EQ(file.bytes(), expected);
}

INSTANTIATE_TEST_SUITE_P(TwoObjects, ChangesBytes, ::testing::ValuesIn(kChanges), CaseName());

TEST(ChangesBytes, CountsTheChunksItChanged) {
    ChunkEditor file(twoObjects());
    EXPECT_EQ(file.setFieldOfEvery(ChunkEditor::kVertexListChunk, 0, 5, 2), 2);
    EXPECT_EQ(file.setFieldOfEvery(ChunkEditor::kTriangleMeshChunk, 0, 5, 2), 2);
    EXPECT_EQ(file.setFieldOfEvery(ChunkEditor::kFaceListChunk, 0, 5, 2), 0);
}

// ---------------------------------------------------------------------------
// Fields that are not there: an error, and the bytes as they were.

struct MissingField : NamedCase {
    std::function<void(ChunkEditor&)> make;
};

const MissingField kMissingFields[] = {
    {{"ReadPastTheEnd"}, [](ChunkEditor& file) { file.field(79, 2); }},
    {{"ReadFarPastTheEnd"}, [](ChunkEditor& file) { file.field(1000, 1); }},
    {{"ReadOfNoWidth"}, [](ChunkEditor& file) { file.field(0, 0); }},
    {{"ReadWiderThanFourBytes"}, [](ChunkEditor& file) { file.field(0, 5); }},
    {{"WritePastTheEnd"}, [](ChunkEditor& file) { file.setField(80, 1, 1); }},
    {{"WriteThatStartsInsideAndEndsPastTheEnd"},
     [](ChunkEditor& file) { file.setField(77, 0xFFFFFFFFu, 4); }},
    // Two bytes from 13 into a list's 14-byte body.
    {{"FieldPastTheEndOfEveryVertexList"},
     [](ChunkEditor& file) { file.setFieldOfEvery(ChunkEditor::kVertexListChunk, 13, 1, 2); }},
};

class RefusesMissingFields : public ::testing::TestWithParam<MissingField> {};

TEST_P(RefusesMissingFields, WithOutOfRangeAndTheBytesUnchanged) {
    ChunkEditor file(twoObjects());
    EXPECT_THROW(GetParam().make(file), std::out_of_range);
    EXPECT_EQ(file.bytes(), twoObjects());
}

INSTANTIATE_TEST_SUITE_P(TwoObjects, RefusesMissingFields, ::testing::ValuesIn(kMissingFields),
                         CaseName());

} // namespace
