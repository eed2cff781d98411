#pragma once

class Modele;

// Composes one frame of a scene model into the current GL context. Viewport and
// projection are applied only when the display has been marked since the last
// frame (setWindowChanged). The scene model marks it on every new window size
// it is given, and the event loop gives it one on every window event and every
// 20 ms refresh event, whatever the size: so nearly every frame drawn more
// than 20 ms after the one before applies them again. Everything else is sent
// again every frame. Presenting the frame is the caller's job.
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
