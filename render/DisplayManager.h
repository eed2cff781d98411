#pragma once

class Modele;

// Composes one frame of a scene model into the current GL context. Viewport and
// projection are applied only when the window has changed since the last frame;
// everything else is sent again every frame. Presenting the frame is the caller's job.
class DisplayManager {
public:
    // Sets the initial GL state, so a GL context must be current.
    DisplayManager();

    void setWindowChanged() { mWindowChanged = true; }
    void Affichage(const Modele& modele);
    static void Redimensionnement(const Modele& modele);

private:
    bool mWindowChanged;
};
