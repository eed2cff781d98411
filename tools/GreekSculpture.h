#pragma once

#include "ModelWriter.h"

#include <cstddef>
#include <vector>

// A procedural amphora with two handles, standing on a fluted Doric column on a
// stepped plinth: surfaces of revolution, two swept tubes and three boxes. y is
// up and everything lies within kHalfExtent of the origin, so the viewer's narrow
// default view (about 41 units of half-height at the origin) frames all of it.
class GreekSculpture {
public:
    static constexpr float kHalfExtent = 30.0f;
    // 3DS indexes vertices with 16 bits, and Assimp's 3DS importer gives every
    // face three vertices of its own. Capping faces at a third of the limit keeps
    // every mesh under it both in the file and once loaded.
    static constexpr std::size_t kMaxVerticesPerMesh = 65535;
    static constexpr std::size_t kMaxFacesPerMesh = (kMaxVerticesPerMesh - 1) / 3;
    // The detail of the committed model file.
    static constexpr int kDefaultDetail = 4;

    // Faces grow with the square of the detail; details below 1 count as 1.
    explicit GreekSculpture(int detail = kDefaultDetail);
    // The sculpture whose face count comes closest to the wanted one.
    static GreekSculpture withFaceTarget(std::size_t faces);

    int detail() const { return mDetail; }
    // Every part, split into meshes of at most kMaxFacesPerMesh faces.
    std::vector<ModelWriter::Mesh> meshes() const;

private:
    int mDetail;
};

struct MeshCounts {
    std::size_t meshes = 0;
    std::size_t vertices = 0;
    std::size_t faces = 0;
};
MeshCounts countMeshes(const std::vector<ModelWriter::Mesh>& meshes);
