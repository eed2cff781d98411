/*
 * Turns plain vertex and face lists into an in-memory Assimp scene and has Assimp's exporter write
 * it to a path in the requested format. Both public writers take the same route: makeScene builds
 * the scene, calling the makeMesh overload that fits the source type for each mesh, and
 * exportScene writes it and reports the outcome. Nothing is kept between calls, as each one builds
 * its own scene and exporter and drops them on return.
 */
#include "ModelWriter.h"

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <memory>

namespace {

aiMesh* makeMesh(const ModelWriter::Mesh& source, unsigned int materialIndex) {
    auto* mesh = new aiMesh();
    mesh->mName = aiString(source.name);
    mesh->mMaterialIndex = materialIndex;
    // A mesh without triangles is labelled as points and leaves with zero faces and a null face
    // array, so only its vertices describe it.
    mesh->mPrimitiveTypes =
        source.triangles.empty() ? aiPrimitiveType_POINT : aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = static_cast<unsigned int>(source.vertices.size());
    mesh->mVertices = new aiVector3D[mesh->mNumVertices];
    for (unsigned int v = 0; v < mesh->mNumVertices; ++v) {
        const auto& vertex = source.vertices[v];
        mesh->mVertices[v] = aiVector3D(vertex.x, vertex.y, vertex.z);
    }
    mesh->mNumFaces = static_cast<unsigned int>(source.triangles.size());
    mesh->mFaces = mesh->mNumFaces > 0 ? new aiFace[mesh->mNumFaces] : nullptr;
    for (unsigned int f = 0; f < mesh->mNumFaces; ++f) {
        aiFace& face = mesh->mFaces[f];
        face.mNumIndices = 3;
        // Each face needs an index array of its own from new[], because aiFace's destructor
        // releases it with delete[].
        face.mIndices = new unsigned int[3];
        for (unsigned int i = 0; i < 3; ++i) {
            // Indices are copied unchecked, so the caller must keep them below the mesh's vertex
            // count.
            face.mIndices[i] = source.triangles[f][i];
        }
    }
    return mesh;
}

unsigned int primitiveType(unsigned int indices) {
    switch (indices) {
    case 1:
        return aiPrimitiveType_POINT;
    case 2:
        return aiPrimitiveType_LINE;
    case 3:
        return aiPrimitiveType_TRIANGLE;
    default:
        return aiPrimitiveType_POLYGON;
    }
}

aiMesh* makeMesh(const ModelWriter::PolygonMesh& source, unsigned int materialIndex) {
    auto* mesh = new aiMesh();
    mesh->mName = aiString(source.name);
    mesh->mMaterialIndex = materialIndex;
    mesh->mNumVertices = static_cast<unsigned int>(source.vertices.size());
    mesh->mVertices = new aiVector3D[mesh->mNumVertices];
    for (unsigned int v = 0; v < mesh->mNumVertices; ++v) {
        const auto& vertex = source.vertices[v];
        mesh->mVertices[v] = aiVector3D(vertex.x, vertex.y, vertex.z);
    }
    mesh->mNumFaces = static_cast<unsigned int>(source.faces.size());
    mesh->mFaces = mesh->mNumFaces > 0 ? new aiFace[mesh->mNumFaces] : nullptr;
    // The field is a set of bit flags, so it starts empty and gathers one flag per face size: a
    // mesh with a two-index and a three-index face ends up as LINE | TRIANGLE.
    mesh->mPrimitiveTypes = 0;
    if (mesh->mNumFaces == 0) {
        mesh->mPrimitiveTypes = aiPrimitiveType_POINT;
    }
    for (unsigned int f = 0; f < mesh->mNumFaces; ++f) {
        const std::vector<unsigned int>& indices = source.faces[f];
        aiFace& face = mesh->mFaces[f];
        face.mNumIndices = static_cast<unsigned int>(indices.size());
        face.mIndices = new unsigned int[face.mNumIndices];
        std::copy(indices.begin(), indices.end(), face.mIndices);
        mesh->mPrimitiveTypes |= primitiveType(face.mNumIndices);
    }
    return mesh;
}

// One node holding every mesh and one plain material: the least an exporter needs.
template <typename SourceMesh>
std::unique_ptr<aiScene> makeScene(const std::vector<SourceMesh>& meshes) {
    // The scene owns all that is attached to it below, and its destructor frees the node,
    // material, meshes and arrays together.
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("root");
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial*[1];
    scene->mMaterials[0] = new aiMaterial();
    scene->mNumMeshes = static_cast<unsigned int>(meshes.size());
    scene->mMeshes = new aiMesh*[scene->mNumMeshes];
    scene->mRootNode->mNumMeshes = scene->mNumMeshes;
    scene->mRootNode->mMeshes = new unsigned int[scene->mNumMeshes];
    for (unsigned int m = 0; m < scene->mNumMeshes; ++m) {
        scene->mMeshes[m] = makeMesh(meshes[m], 0);
        // Nodes refer to meshes by their position in the scene's array, so three meshes give the
        // root 0, 1, 2.
        scene->mRootNode->mMeshes[m] = m;
    }
    return scene;
}

bool exportScene(const aiScene& scene, const std::string& path, const std::string& formatId,
                 std::string* error) {
    Assimp::Exporter exporter;
    if (exporter.Export(&scene, formatId, path) == aiReturn_SUCCESS) {
        return true;
    }
    // The text belongs to the local exporter, so it is copied out before returning. On success the
    // caller's string is left untouched.
    if (error != nullptr) {
        *error = exporter.GetErrorString();
    }
    return false;
}

} // namespace

bool ModelWriter::write(const std::vector<Mesh>& meshes, const std::string& path,
                        const std::string& formatId, std::string* error) {
    // The temporary scene lives until the end of this full expression, so it outlasts the export.
    return exportScene(*makeScene(meshes), path, formatId, error);
}

bool ModelWriter::writePolygons(const std::vector<PolygonMesh>& meshes, const std::string& path,
                                const std::string& formatId, std::string* error) {
    return exportScene(*makeScene(meshes), path, formatId, error);
}
