// Writes the fuzz target's small seed fixtures: make_fuzz_seeds DIRECTORY
// One triangle, and two triangles sharing an edge, as 3DS files made by Assimp's
// own exporter, so the fuzzer starts from the chunk layout a real file has.

#include "ModelWriter.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Fixture {
    const char* fileName = nullptr;
    ModelWriter::Mesh mesh{};
};

std::vector<Fixture> fixtures() {
    return {
        {"one_triangle.3ds",
         {"triangle",
          {{-10.0f, -10.0f, 0.0f}, {10.0f, -10.0f, 0.0f}, {0.0f, 10.0f, 0.0f}},
          {{0, 1, 2}}}},
        {"two_triangles.3ds",
         {"quad",
          {{-10.0f, -10.0f, 0.0f},
           {10.0f, -10.0f, 0.0f},
           {10.0f, 10.0f, 5.0f},
           {-10.0f, 10.0f, 5.0f}},
          {{0, 1, 2}, {0, 2, 3}}}},
    };
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    for (const Fixture& fixture : fixtures()) {
        const std::string path = std::string(argv[1]) + "/" + fixture.fileName;
        std::string error;
        if (!ModelWriter::write({fixture.mesh}, path, "3ds", &error)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
