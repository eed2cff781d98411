#pragma once

// The mouse state the bindings keep between events, process-wide.
class MouseData {
public:
    MouseData() = delete;

    // Window position stored at a press of button 1, 2 or 3 and at each motion
    // while the right button is held.
    static int mousex;
    static int mousey;
    // Accumulated camera angle, radians, handed to Modele::rotateView.
    static double teta;
    static bool leftButtonPressed;
    static bool rightButtonPressed;
    static bool middleButtonPressed;
};
