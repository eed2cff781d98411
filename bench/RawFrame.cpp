/*
 * Draws three scenes with direct GL, GLU and GLUT calls. setUp sends the state that lasts across
 * frames and must run before the first draw; each drawable then goes through beginFrame, which
 * leaves the camera in the model-view matrix for the geometry that follows. The solar system's
 * angle carries over from one frame to the next, so its picture depends on how often it has been
 * drawn.
 */
#include "RawFrame.h"

#include "BenchWindow.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <assimp/scene.h>

namespace {

// The viewer's constants, repeated here so that nothing of it is used.
constexpr double kOpeningAngle = 0.8726646259971648;
constexpr double kZNear = 0.2;
constexpr double kZFar = 100000.0;
// The eye looks along +Z at the origin, 5400 units away and within the depth range. Seen from this
// side, +X points left.
constexpr double kEye[3] = {0.0, 0.0, -5400.0};
constexpr double kAim[3] = {0.0, 0.0, 0.0};
constexpr double kUp[3] = {0.0, 1.0, 0.0};
constexpr GLfloat kLightPosition[4] = {0.0f, 0.0f, 10.0f, 1.0f};
constexpr GLfloat kLightIntensity[4] = {0.6f, 0.6f, 0.6f, 1.0f};
constexpr GLfloat kAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
constexpr GLfloat kDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr GLfloat kSpecular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr GLfloat kShininess = 110.0f;
constexpr double kAngleStep = 0.3;
constexpr double kRadius = 5.0;

} // namespace

void RawFrame::setUp() {
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glColor3f(0.0f, 0.0f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glViewport(0, 0, BenchWindow::kWidth, BenchWindow::kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kOpeningAngle, static_cast<double>(BenchWindow::kWidth) / BenchWindow::kHeight,
                   kZNear, kZFar);
}

// Clear, camera-frame light, camera, intensities, material: everything a frame
// sends before its drawable.
void RawFrame::beginFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // setUp leaves the projection matrix selected; without this switch the camera would overwrite
    // it.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Must come before gluLookAt: GL transforms the position by the current matrix, and under the
    // identity it stays fixed relative to the eye.
    glLightfv(GL_LIGHT0, GL_POSITION, kLightPosition);
    gluLookAt(kEye[0], kEye[1], kEye[2], kAim[0], kAim[1], kAim[2], kUp[0], kUp[1], kUp[2]);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kLightIntensity);
    glLightfv(GL_LIGHT0, GL_SPECULAR, kLightIntensity);
    glEnable(GL_LIGHT0);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kAmbient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kSpecular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, kShininess);
}

void RawFrame::solarSystem() {
    // Advances before drawing, so from 0 the first frame spins the small sphere by 0.3 degrees and
    // moves it 0.075 along its orbit.
    mAngle += kAngleStep;
    beginFrame();
    glPushMatrix();
    // The transforms reach the sphere in reverse order: it spins on its own axis, moves 30 units
    // out, then orbits the origin.
    glRotated(mAngle / 4.0, 0.0, 0.0, -1.0);
    glTranslated(6.0 * kRadius, 0.0, 0.0);
    glRotated(mAngle, 0.0, 0.0, -1.0);
    glutWireSphere(kRadius, 20, 10);
    // Back to the camera alone, so that the large sphere is centred on the origin and no orbit is
    // left in the matrix.
    glPopMatrix();
    glutWireSphere(2.0 * kRadius, 20, 10);
}

// A member like the other two drawables, which the bench calls through one
// pointer to member.
void RawFrame::teaPot() { // NOLINT(readability-convert-member-functions-to-static)
    beginFrame();
    glutWireTeapot(5.0);
}

void RawFrame::points() {
    beginFrame();
    sendPoints();
}

void RawFrame::sendPoints() {
    // With no scene, the frame is still cleared and set up but holds no points.
    if (mPoints == nullptr) {
        return;
    }
    glBegin(GL_POINTS);
    for (unsigned int m = 0; m < mPoints->mNumMeshes; ++m) {
        const aiMesh& mesh = *mPoints->mMeshes[m];
        for (unsigned int f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            for (unsigned int i = 0; i < face.mNumIndices; ++i) {
                // Indices count within their own mesh. A vertex is sent once per face that uses
                // it, so two triangles sharing an edge send 6 points for 4 vertices.
                const aiVector3D& vertex = mesh.mVertices[face.mIndices[i]];
                glVertex3f(vertex.x, vertex.y, vertex.z);
            }
        }
    }
    glEnd();
}
