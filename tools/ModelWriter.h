#pragma once

#include <array>
#include <string>
#include <vector>

// Writes meshes as a model file through Assimp's own exporter. The sculpture
// maker uses it for our model, the tests for their small fixtures.
class ModelWriter {
public:
    struct Vertex {
        float x, y, z;
    };
    using Triangle = std::array<unsigned int, 3>;
    struct Mesh {
        std::string name;
        std::vector<Vertex> vertices;
        std::vector<Triangle> triangles; // may be empty: a mesh of loose vertices
    };
    // Faces of any size: one index is a point, two a line, three a triangle, more
    // a polygon. Formats that keep such faces ("obj", "ply") write them as given.
    struct PolygonMesh {
        std::string name;
        std::vector<Vertex> vertices;
        std::vector<std::vector<unsigned int>> faces;
    };

    // formatId is an Assimp exporter id ("3ds", "obj", "ply"...). On failure
    // returns false and, if error is given, stores the exporter's text there.
    static bool write(const std::vector<Mesh>& meshes, const std::string& path,
                      const std::string& formatId = "3ds", std::string* error = nullptr);
    static bool writePolygons(const std::vector<PolygonMesh>& meshes, const std::string& path,
                              const std::string& formatId, std::string* error = nullptr);
};
