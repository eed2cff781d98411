#include "GreekSculpture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

using Mesh = ModelWriter::Mesh;
using Vertex = ModelWriter::Vertex;

constexpr float kPi = 3.14159265358979f;

// A point of a profile curve: distance from the vertical axis, and height.
struct ProfilePoint {
    float r, y;
};
using Profile = std::vector<ProfilePoint>;

// A point of a handle's path, in the plane z = 0.
struct PathPoint {
    float x, y;
};

// Profiles are drawn through a few hand-placed points; the curve through them is
// a uniform Catmull-Rom spline, so the points themselves stay on the surface.
ProfilePoint catmullRom(const ProfilePoint& p0, const ProfilePoint& p1, const ProfilePoint& p2,
                        const ProfilePoint& p3, float t) {
    const auto blend = [t](float a, float b, float c, float d) {
        return 0.5f * (2.0f * b + (c - a) * t + (2.0f * a - 5.0f * b + 4.0f * c - d) * t * t +
                       (3.0f * b - a - 3.0f * c + d) * t * t * t);
    };
    return {blend(p0.r, p1.r, p2.r, p3.r), blend(p0.y, p1.y, p2.y, p3.y)};
}

Profile sampleSpline(const Profile& controls, int samples) {
    const int last = static_cast<int>(controls.size()) - 1;
    const auto control = [&](int i) { return controls[std::clamp(i, 0, last)]; };
    Profile curve;
    for (int s = 0; s < samples; ++s) {
        const float u =
            static_cast<float>(last) * static_cast<float>(s) / static_cast<float>(samples - 1);
        const int segment = std::min(static_cast<int>(u), last - 1);
        const float t = u - static_cast<float>(segment);
        curve.push_back(catmullRom(control(segment - 1), control(segment), control(segment + 1),
                                   control(segment + 2), t));
    }
    return curve;
}

// Scales the radius of a surface of revolution by the angle about the axis.
using RadialShape = std::function<float(float angle)>;

// Rings of `segments` vertices, one per profile point, joined by quads split in
// two. The seam reuses the ring's first vertex, so no two vertices coincide
// (coinciding ones would make degenerate faces that the loader turns into lines).
Mesh revolve(
    const std::string& name, const Profile& profile, int segments, bool capBottom,
    const RadialShape& shape = [](float) { return 1.0f; }) {
    Mesh mesh{name, {}, {}};
    const auto ring = static_cast<unsigned int>(segments);
    for (const ProfilePoint& point : profile) {
        for (int k = 0; k < segments; ++k) {
            const float angle = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(segments);
            const float r = point.r * shape(angle);
            mesh.vertices.push_back({r * std::cos(angle), point.y, r * std::sin(angle)});
        }
    }
    for (unsigned int i = 0; i + 1 < profile.size(); ++i) {
        for (unsigned int k = 0; k < ring; ++k) {
            const unsigned int a = (i * ring) + k;
            const unsigned int b = (i * ring) + ((k + 1) % ring);
            mesh.triangles.push_back({a, a + ring, b});
            mesh.triangles.push_back({b, a + ring, b + ring});
        }
    }
    if (capBottom) {
        // A fan to a centre vertex closes the bottom without zero-radius rings.
        const auto centre = static_cast<unsigned int>(mesh.vertices.size());
        mesh.vertices.push_back({0.0f, profile.front().y, 0.0f});
        for (unsigned int k = 0; k < ring; ++k) {
            mesh.triangles.push_back({centre, (k + 1) % ring, k});
        }
    }
    return mesh;
}

std::vector<PathPoint> sampleBezier(const std::array<PathPoint, 4>& p, int samples) {
    std::vector<PathPoint> path;
    for (int s = 0; s < samples; ++s) {
        const float t = static_cast<float>(s) / static_cast<float>(samples - 1);
        const float u = 1.0f - t;
        const float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        path.push_back({(w0 * p[0].x) + (w1 * p[1].x) + (w2 * p[2].x) + (w3 * p[3].x),
                        (w0 * p[0].y) + (w1 * p[1].y) + (w2 * p[2].y) + (w3 * p[3].y)});
    }
    return path;
}

// A tube of circular section swept along a path in the plane z = 0; each ring
// lies across the path's direction there.
Mesh sweepTube(const std::string& name, const std::vector<PathPoint>& path, float radius,
               int segments) {
    Mesh mesh{name, {}, {}};
    const std::size_t last = path.size() - 1;
    for (std::size_t i = 0; i <= last; ++i) {
        const PathPoint& ahead = path[std::min(i + 1, last)];
        const PathPoint& behind = path[i == 0 ? 0 : i - 1];
        const float dx = ahead.x - behind.x, dy = ahead.y - behind.y;
        const float length = std::hypot(dx, dy);
        const float nx = -dy / length, ny = dx / length; // in-plane normal
        for (int k = 0; k < segments; ++k) {
            const float angle = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(segments);
            const float across = radius * std::cos(angle);
            mesh.vertices.push_back(
                {path[i].x + (across * nx), path[i].y + (across * ny), radius * std::sin(angle)});
        }
    }
    const auto ring = static_cast<unsigned int>(segments);
    for (unsigned int i = 0; i < last; ++i) {
        for (unsigned int k = 0; k < ring; ++k) {
            const unsigned int a = (i * ring) + k;
            const unsigned int b = (i * ring) + ((k + 1) % ring);
            mesh.triangles.push_back({a, b, a + ring});
            mesh.triangles.push_back({b, b + ring, a + ring});
        }
    }
    return mesh;
}

struct Box {
    std::array<float, 3> min, max;
};

// The six sides of a box, each a grid of cells, sharing the vertices along
// their edges. Every coordinate comes from one lattice per axis, so an edge
// vertex is bit-for-bit the same whichever side makes it.
Mesh gridBox(const std::string& name, const Box& box, float cellsPerUnit) {
    std::array<int, 3> cells{};
    for (int axis = 0; axis < 3; ++axis) {
        const float length = box.max[axis] - box.min[axis];
        cells[axis] = std::max(1, static_cast<int>(std::lround(length * cellsPerUnit)));
    }
    const auto lattice = [&](int axis, int i) {
        return i == cells[axis]
                   ? box.max[axis]
                   : box.min[axis] + ((box.max[axis] - box.min[axis]) * static_cast<float>(i) /
                                      static_cast<float>(cells[axis]));
    };
    Mesh mesh{name, {}, {}};
    std::map<std::array<int, 3>, unsigned int> indexOf;
    const auto vertex = [&](std::array<int, 3> at) {
        const auto found = indexOf.find(at);
        if (found != indexOf.end()) {
            return found->second;
        }
        const auto index = static_cast<unsigned int>(mesh.vertices.size());
        mesh.vertices.push_back({lattice(0, at[0]), lattice(1, at[1]), lattice(2, at[2])});
        indexOf.emplace(at, index);
        return index;
    };
    for (int normal = 0; normal < 3; ++normal) {
        const int u = (normal + 1) % 3, v = (normal + 2) % 3;
        for (int side : {0, cells[normal]}) {
            for (int i = 0; i < cells[u]; ++i) {
                for (int j = 0; j < cells[v]; ++j) {
                    const auto at = [&](int di, int dj) {
                        std::array<int, 3> point{};
                        point[normal] = side;
                        point[u] = i + di;
                        point[v] = j + dj;
                        return vertex(point);
                    };
                    const unsigned int a = at(0, 0), b = at(1, 0), c = at(0, 1), d = at(1, 1);
                    mesh.triangles.push_back({a, b, d});
                    mesh.triangles.push_back({a, d, c});
                }
            }
        }
    }
    return mesh;
}

// Cuts a mesh into pieces of at most kMaxFacesPerMesh faces, each with only the
// vertices its faces use, in the order they are first used.
void appendSplit(std::vector<Mesh>& out, Mesh whole) {
    const std::size_t maxFaces = GreekSculpture::kMaxFacesPerMesh;
    if (whole.triangles.size() <= maxFaces) {
        out.push_back(std::move(whole));
        return;
    }
    for (std::size_t first = 0, part = 0; first < whole.triangles.size();
         first += maxFaces, ++part) {
        Mesh piece{whole.name + std::to_string(part), {}, {}};
        std::unordered_map<unsigned int, unsigned int> remap;
        const std::size_t end = std::min(first + maxFaces, whole.triangles.size());
        for (std::size_t f = first; f < end; ++f) {
            ModelWriter::Triangle triangle{};
            for (int corner = 0; corner < 3; ++corner) {
                const unsigned int old = whole.triangles[f][corner];
                const auto inserted =
                    remap.emplace(old, static_cast<unsigned int>(piece.vertices.size()));
                if (inserted.second) {
                    piece.vertices.push_back(whole.vertices[old]);
                }
                triangle[corner] = inserted.first->second;
            }
            piece.triangles.push_back(triangle);
        }
        out.push_back(std::move(piece));
    }
}

// Sizes, in the model's units: the plinth's foot at y = -30, the amphora's lip
// just under y = 30.
constexpr float kShaftBottom = -22.5f;
constexpr float kShaftTop = 3.0f;
constexpr int kFlutes = 20;
constexpr float kFluteDepth = 0.06f;

// An Attic base: a large torus, a hollow and a smaller torus.
const Profile kBaseProfile = {{7.0f, -25.0f}, {7.5f, -24.6f}, {7.2f, -24.0f}, {6.2f, -23.8f},
                              {5.8f, -23.5f}, {6.2f, -23.2f}, {6.0f, -22.8f}, {4.9f, kShaftBottom}};

// The necking ring, then the Doric echinus swelling out to carry the abacus.
const Profile kCapitalProfile = {{4.1f, kShaftTop}, {4.5f, 3.2f}, {4.3f, 3.4f}, {5.0f, 3.9f},
                                 {6.2f, 4.4f},      {7.0f, 4.8f}, {7.1f, 5.0f}};

// Foot, egg-shaped body, shoulder, neck and a lip that rolls over inwards.
const Profile kAmphoraProfile = {
    {2.6f, 6.4f},  {2.8f, 6.8f},  {2.0f, 7.6f},  {1.7f, 8.4f},  {3.5f, 9.6f},  {6.0f, 11.5f},
    {7.6f, 14.0f}, {8.0f, 16.0f}, {7.4f, 18.5f}, {5.5f, 21.0f}, {3.2f, 22.6f}, {2.4f, 23.8f},
    {2.2f, 25.5f}, {2.5f, 27.0f}, {3.4f, 28.2f}, {3.8f, 28.8f}, {3.5f, 29.2f}, {2.9f, 29.0f}};

// From the shoulder, out and up, and back in to the neck.
constexpr std::array<PathPoint, 4> kHandlePath = {
    {{5.0f, 21.2f}, {9.5f, 22.5f}, {8.5f, 27.5f}, {2.4f, 26.6f}}};
constexpr float kHandleRadius = 0.55f;

constexpr Box kPlinth = {{-13.0f, -30.0f, -13.0f}, {13.0f, -27.5f, 13.0f}};
constexpr Box kStep = {{-10.5f, -27.5f, -10.5f}, {10.5f, -25.0f, 10.5f}};
constexpr Box kAbacus = {{-7.6f, 5.0f, -7.6f}, {7.6f, 6.4f, 7.6f}};

Profile shaftProfile(int samples) {
    Profile profile;
    for (int s = 0; s < samples; ++s) {
        const float t = static_cast<float>(s) / static_cast<float>(samples - 1);
        // Tapering upwards with a slight swelling (entasis) on the way.
        const float radius = 4.9f - (0.8f * t) + (0.25f * std::sin(kPi * t));
        profile.push_back({radius, kShaftBottom + ((kShaftTop - kShaftBottom) * t)});
    }
    return profile;
}

// Concave channels meeting in sharp edges, kFlutes of them about the shaft.
float flutes(float angle) {
    return 1.0f - (kFluteDepth * std::abs(std::sin(0.5f * kFlutes * angle)));
}

std::vector<PathPoint> mirrored(std::vector<PathPoint> path) {
    for (PathPoint& point : path) {
        point.x = -point.x;
    }
    std::reverse(path.begin(), path.end()); // keeps the tube's faces turned outwards
    return path;
}

} // namespace

GreekSculpture::GreekSculpture(int detail) : mDetail(std::max(1, detail)) {}

std::vector<ModelWriter::Mesh> GreekSculpture::meshes() const {
    const int d = mDetail;
    // The column goes round in steps that land on every flute's edges.
    const int columnSegments = kFlutes * d;
    const float boxCells = 0.2f * static_cast<float>(d);
    const auto handle = sampleBezier(kHandlePath, (8 * d) + 1);

    // NOLINTNEXTLINE(misc-const-correctness): filled below; clang-tidy 19 misreads it
    std::vector<Mesh> parts;
    parts.push_back(gridBox("plinth", kPlinth, boxCells));
    parts.push_back(gridBox("step", kStep, boxCells));
    parts.push_back(
        revolve("base", sampleSpline(kBaseProfile, (3 * d) + 1), columnSegments, false));
    parts.push_back(revolve("shaft", shaftProfile((6 * d) + 1), columnSegments, false, flutes));
    parts.push_back(
        revolve("capital", sampleSpline(kCapitalProfile, (3 * d) + 1), columnSegments, false));
    parts.push_back(gridBox("abacus", kAbacus, boxCells));
    parts.push_back(revolve("amphora", sampleSpline(kAmphoraProfile, (12 * d) + 1), 16 * d, true));
    parts.push_back(sweepTube("handleE", handle, kHandleRadius, 3 * d));
    parts.push_back(sweepTube("handleW", mirrored(handle), kHandleRadius, 3 * d));

    // NOLINTNEXTLINE(misc-const-correctness): filled below; clang-tidy 19 misreads it
    std::vector<Mesh> meshes;
    for (Mesh& part : parts) { // NOLINT(misc-const-correctness): moved from below
        appendSplit(meshes, std::move(part));
    }
    return meshes;
}

GreekSculpture GreekSculpture::withFaceTarget(std::size_t faces) {
    // Faces grow with the square of the detail: guess from the default's count,
    // then settle on the closest of the guess's neighbours.
    const auto facesAt = [](int detail) {
        return countMeshes(GreekSculpture(detail).meshes()).faces;
    };
    const double perDetailSquared =
        static_cast<double>(facesAt(kDefaultDetail)) / (kDefaultDetail * kDefaultDetail);
    const int guess = std::max(
        1, static_cast<int>(std::lround(std::sqrt(static_cast<double>(faces) / perDetailSquared))));
    int best = guess;
    double bestDistance = -1.0;
    for (int detail = std::max(1, guess - 2); detail <= guess + 2; ++detail) {
        const double distance =
            std::abs(static_cast<double>(facesAt(detail)) - static_cast<double>(faces));
        if (bestDistance < 0.0 || distance < bestDistance) {
            best = detail;
            bestDistance = distance;
        }
    }
    return GreekSculpture(best);
}

MeshCounts countMeshes(const std::vector<ModelWriter::Mesh>& meshes) {
    MeshCounts counts;
    counts.meshes = meshes.size();
    for (const ModelWriter::Mesh& mesh : meshes) {
        counts.vertices += mesh.vertices.size();
        counts.faces += mesh.triangles.size();
    }
    return counts;
}
