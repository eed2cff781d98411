/*
 * Storage for the drag state; buttons start up, so earlier motion does nothing.
 */
#include "events/MouseData.h"

int MouseData::mousex = 0;
int MouseData::mousey = 0;
double MouseData::teta = 0.0;
bool MouseData::leftButtonPressed = false;
bool MouseData::rightButtonPressed = false;
bool MouseData::middleButtonPressed = false;
