#pragma once

struct aiScene;

// The yardstick: the GL, GLU and GLUT calls of one viewer frame, in the viewer's
// order and with its values, issued straight from here with none of the
// viewer's classes in between. It is the frame of a window whose size has not
// changed since the last one, so it sets neither viewport nor projection:
// setUp does that before each run of a raw case, as the viewer does in its first frame.
class RawFrame {
public:
    // points: the scene whose face indices the point cloud sends; may be null.
    explicit RawFrame(const aiScene* points) : mPoints(points) {}

    // The viewer's initial GL state, viewport and projection for a 700 x 700 window.
    static void setUp();

    void solarSystem();
    void teaPot();
    void points();

private:
    static void beginFrame();
    void sendPoints();

    const aiScene* mPoints;
    double mAngle = 0.0;
};
