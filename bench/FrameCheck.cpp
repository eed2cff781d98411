/*
 * Runs two drawing callbacks in turn, each from the same scrambled light, material and model-view
 * state, and reads back what each leaves in GL into a Snapshot. The two snapshots must match
 * exactly, with no tolerance. A GL context must be current throughout.
 */
#include "FrameCheck.h"

#include "BenchWindow.h"

#include <GL/gl.h>

#include <vector>

namespace {

// The count must cover all that glGetFloatv writes for this name, 4 for the viewport and 16 for a
// matrix; a smaller one would let GL write past the vector.
void append(std::vector<float>& state, GLenum name, int count) {
    std::vector<GLfloat> values(static_cast<size_t>(count));
    glGetFloatv(name, values.data());
    state.insert(state.end(), values.begin(), values.end());
}

void appendLight(std::vector<float>& state, GLenum parameter) {
    GLfloat values[4] = {};
    glGetLightfv(GL_LIGHT0, parameter, values);
    state.insert(state.end(), values, values + 4);
}

void appendMaterial(std::vector<float>& state, GLenum parameter, int count) {
    GLfloat values[4] = {};
    glGetMaterialfv(GL_FRONT, parameter, values);
    state.insert(state.end(), values, values + count);
}

struct Snapshot {
    std::vector<unsigned char> pixels;
    std::vector<float> state;

    bool operator==(const Snapshot& other) const {
        return pixels == other.pixels && state == other.state;
    }
};

Snapshot takeSnapshot() {
    glFinish();
    Snapshot snapshot;
    snapshot.pixels.resize(static_cast<size_t>(BenchWindow::kWidth) * BenchWindow::kHeight * 3);
    // Rows must be packed tightly to fit the buffer. With GL's default alignment of 4, a row of
    // 333 pixels would take 1000 bytes instead of 999.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, BenchWindow::kWidth, BenchWindow::kHeight, GL_RGB, GL_UNSIGNED_BYTE,
                 snapshot.pixels.data());
    append(snapshot.state, GL_VIEWPORT, 4);
    append(snapshot.state, GL_PROJECTION_MATRIX, 16);
    append(snapshot.state, GL_MODELVIEW_MATRIX, 16);
    // GL returns this in eye coordinates, as transformed when the light was set, so a light placed
    // after the camera instead of before it shows up here.
    appendLight(snapshot.state, GL_POSITION);
    appendLight(snapshot.state, GL_DIFFUSE);
    appendLight(snapshot.state, GL_SPECULAR);
    snapshot.state.push_back(glIsEnabled(GL_LIGHT0) == GL_TRUE ? 1.0f : 0.0f);
    appendMaterial(snapshot.state, GL_AMBIENT, 4);
    appendMaterial(snapshot.state, GL_DIFFUSE, 4);
    appendMaterial(snapshot.state, GL_SPECULAR, 4);
    appendMaterial(snapshot.state, GL_SHININESS, 1);
    return snapshot;
}

// Gives every piece of state a frame is meant to set a value no frame sets, so
// that a call missing from one side shows instead of inheriting the other's.
void scramble() {
    const GLfloat odd[4] = {0.125f, 0.25f, 0.375f, 0.5f};
    glLightfv(GL_LIGHT0, GL_POSITION, odd);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, odd);
    glLightfv(GL_LIGHT0, GL_SPECULAR, odd);
    glDisable(GL_LIGHT0);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, odd);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, odd);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, odd);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 3.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1.0f, 2.0f, 3.0f);
    // Only the mode changes: the projection matrix and the viewport keep their values, because the
    // viewer does not send them again in later frames.
    glMatrixMode(GL_PROJECTION); // a frame must pick the model-view matrix itself
}

} // namespace

// Each callback runs exactly once, which keeps two sides that advance an angle per frame in step.
bool FrameCheck::drawsTheSame(const std::function<void()>& viewerFrame,
                              const std::function<void()>& rawFrame) {
    scramble();
    viewerFrame();
    const Snapshot viewer = takeSnapshot();
    scramble();
    rawFrame();
    const Snapshot raw = takeSnapshot();
    return viewer == raw;
}
