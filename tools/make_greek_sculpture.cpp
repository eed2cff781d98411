// Writes the viewer's model file: make_greek_sculpture [OUTPUT.3ds] [--faces N]
// Without --faces it makes the committed model; with it, the sculpture whose face
// count comes closest to N (for stress tests), split into meshes that 3DS can hold.

#include "GreekSculpture.h"
#include "ModelWriter.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kDefaultOutput = "fichiers3DS/greek_sculpture.3ds";

struct Options {
    std::string output = kDefaultOutput;
    long faces = 0; // 0: the default detail
};

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s [OUTPUT.3ds] [--faces N]\n", program);
    return 2;
}

bool parseFaces(const char* text, long& faces) {
    char* end = nullptr;
    faces = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && faces > 0;
}

bool parse(int argc, char** argv, Options& options) {
    bool outputGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--faces") {
            ++i;
            if (i == argc || !parseFaces(argv[i], options.faces)) {
                return false;
            }
        } else if (argument.empty() || argument[0] == '-' || outputGiven) {
            return false;
        } else {
            options.output = argument;
            outputGiven = true;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        return usage(argv[0]);
    }
    const GreekSculpture sculpture =
        options.faces > 0 ? GreekSculpture::withFaceTarget(static_cast<std::size_t>(options.faces))
                          : GreekSculpture();
    const auto meshes = sculpture.meshes();
    std::string error;
    if (!ModelWriter::write(meshes, options.output, "3ds", &error)) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], options.output.c_str(),
                     error.c_str());
        return 1;
    }
    const MeshCounts counts = countMeshes(meshes);
    std::printf("%s: detail %d, %zu meshes, %zu vertices, %zu faces\n", options.output.c_str(),
                sculpture.detail(), counts.meshes, counts.vertices, counts.faces);
    return 0;
}
