/*
 * Issues the fixed-function GL calls for state, lights, material and the selected model. Init sets
 * state that lasts, such as the clear colour InitView later uses, whereas lights, material and
 * geometry are sent on each call. DrawModel picks one of three drawings by the model's selection,
 * and the loaded scene comes from WrapperAssimp, not from the model. All of it needs a current GL
 * context.
 */
#include "render/RenderingGlobalRoutines.h"

#include "loading/WrapperAssimp.h"
#include "scene/Modele.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <assimp/scene.h>

namespace {

constexpr double kTeaPotSize = 5.0;
constexpr double kPlanetRadius = 5.0;
constexpr int kSphereSlices = 20;
constexpr int kSphereStacks = 10;

// Must run between glBegin and glEnd. Two triangles sharing an edge have four vertices but send
// six points.
void sendFacePoints(const aiMesh& mesh) {
    for (unsigned int f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        for (unsigned int i = 0; i < face.mNumIndices; ++i) {
            const aiVector3D& vertex = mesh.mVertices[face.mIndices[i]];
            glVertex3f(vertex.x, vertex.y, vertex.z);
        }
    }
}

} // namespace

void RenderingGlobalRoutines::Init() {
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glColor3f(0.0f, 0.0f, 0.0f);
    glEnable(GL_DEPTH_TEST);
}

void RenderingGlobalRoutines::InitView() {
    // Depth is cleared with colour, or the last frame's depths would hide parts of the new one.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderingGlobalRoutines::ApplyPointLightPosition(int light, const float* position) {
    glLightfv(static_cast<GLenum>(light), GL_POSITION, position);
}

void RenderingGlobalRoutines::ApplyPointLightIntensity(int light, const float* diffuse,
                                                       const float* specular) {
    glLightfv(static_cast<GLenum>(light), GL_DIFFUSE, diffuse);
    glLightfv(static_cast<GLenum>(light), GL_SPECULAR, specular);
    // Enabling comes last, once both colours are loaded.
    glEnable(static_cast<GLenum>(light));
}

void RenderingGlobalRoutines::DisablePointLight(int light) {
    glDisable(static_cast<GLenum>(light));
}

void RenderingGlobalRoutines::ApplyMaterial(Material material) {
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material.getAmbient());
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material.getDiffuse());
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, material.getSpecular());
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material.getShininess());
}

void RenderingGlobalRoutines::DrawModel(const Modele& modele) {
    switch (modele.getSelection()) {
    case Modele::kSolarSystem:
        drawSolarSystem(modele.getMAngleRotation());
        break;
    case Modele::kTeaPot:
        drawTeaPot(kTeaPotSize);
        break;
    case Modele::kLoadedScene:
        drawScene();
        break;
    default:
        break; // any other selection draws nothing
    }
}

void RenderingGlobalRoutines::drawSolarSystem(double angleDegrees) {
    // The planet orbits at a quarter of the angle and spins at the full angle,
    // both about -z; one orbit takes 1440 degrees.
    glPushMatrix();
    // GL applies these to the vertices in reverse: spin, move out by 30, then orbit. At 360
    // degrees the planet has spun once and orbited 90, which takes its centre from (30, 0, 0) to
    // (0, -30, 0).
    glRotated(angleDegrees / 4.0, 0.0, 0.0, -1.0);
    glTranslated(6.0 * kPlanetRadius, 0.0, 0.0);
    glRotated(angleDegrees, 0.0, 0.0, -1.0);
    glutWireSphere(kPlanetRadius, kSphereSlices, kSphereStacks);
    glPopMatrix();
    // Drawn after the pop, so neither orbit nor spin moves it. Its radius is 10, and the planet
    // spans 25 to 35 from the centre, so they never touch.
    glutWireSphere(2.0 * kPlanetRadius, kSphereSlices, kSphereStacks);
}

void RenderingGlobalRoutines::drawTeaPot(double size) {
    glutWireTeapot(size);
}

void RenderingGlobalRoutines::drawScene() {
    const aiScene* scene = WrapperAssimp::getInstance()->getScene();
    // No scene is held before the first load or after a failed one; nothing is drawn then.
    if (scene == nullptr) {
        return;
    }
    // One immediate-mode batch: a vertex goes out once per face index naming it.
    glBegin(GL_POINTS);
    for (unsigned int m = 0; m < scene->mNumMeshes; ++m) {
        sendFacePoints(*scene->mMeshes[m]);
    }
    glEnd();
}
