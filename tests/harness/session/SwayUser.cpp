/*
 * Passes a user's actions to sway and its virtual devices, translating X button numbers and window
 * coordinates on the way. A successful findWindow must come first, since it stores the title and
 * rectangle that closing and pointer motion use. Neither follows the window afterwards unless
 * findWindow is called again.
 */
#include "SwayUser.h"

#include <linux/input-event-codes.h>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace {

// X numbers the buttons from 1: left, middle, right.
std::uint32_t evdevButton(unsigned int xButton) {
    switch (xButton) {
    case 1:
        return BTN_LEFT;
    case 2:
        return BTN_MIDDLE;
    case 3:
        return BTN_RIGHT;
    default:
        throw std::invalid_argument("no evdev code for X button " + std::to_string(xButton));
    }
}

} // namespace

SwayUser::SwayUser(int scale) : mDesktop(scale) {}

bool SwayUser::findWindow(const std::string& title) {
    const std::optional<SwayDesktop::Rectangle> found = mDesktop.windowRectangle(title);
    // A miss leaves the title and rectangle of an earlier find untouched.
    if (!found.has_value()) {
        return false;
    }
    mTitle = title;
    mWindow = *found;
    return true;
}

void SwayUser::tapKey(KeySym key, bool shift) {
    mKeyboard.tap(mKeyboard.evdevKeyOf(static_cast<std::uint32_t>(key)), shift);
}

void SwayUser::movePointer(int x, int y) {
    // The pointer works in output coordinates: (10, 20) in a window at (100, 50) becomes (110,
    // 70).
    mPointer.moveTo(mWindow.x + x, mWindow.y + y, SwayDesktop::kOutputWidth,
                    SwayDesktop::kOutputHeight);
}

void SwayUser::pressButton(unsigned int button) {
    mPointer.press(evdevButton(button));
}

void SwayUser::releaseButton(unsigned int button) {
    mPointer.release(evdevButton(button));
}

bool SwayUser::closeWindow() {
    return mDesktop.swaymsg({"[title=\"" + mTitle + "\"] kill"}).has_value();
}
