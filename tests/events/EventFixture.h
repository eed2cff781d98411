/*
 * Builds SDL events by hand and passes them straight to the event controller, without the SDL
 * queue. The fixture's SetUp resets the state that outlives a test and then builds the model,
 * which handle and the camera helpers work on. They may be used only once SetUp has run.
 */
#pragma once

#include "CaseTable.h"
#include "Comparisons.h"
#include "ConsoleCapture.h"
#include "FakeClock.h"
#include "GlTestContext.h"
#include "ViewerFacts.h"
#include "events/EventController.h"
#include "events/MouseData.h"
#include "scene/Modele.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

inline SDL_Event keyDown(SDL_Keycode key, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    // SDL_Event is a union whose members all begin with the type, so setting key.type also sets
    // event.type. Fields not named below stay zero.
    SDL_Event event{};
    event.key.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(GlTestContext::window());
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    return event;
}

inline SDL_Event buttonEvent(Uint32 type, Uint8 button, Sint32 x, Sint32 y) {
    SDL_Event event{};
    event.button.type = type;
    event.button.windowID = SDL_GetWindowID(GlTestContext::window());
    event.button.button = button;
    // Derived from the type, so that the two cannot disagree.
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// The relative motion and the button mask are filled with values that disagree
// with the absolute position and the pressed flags: the bindings must not use them.
inline SDL_Event motionEvent(Sint32 x, Sint32 y, Uint32 buttonMask = 0) {
    SDL_Event event{};
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(GlTestContext::window());
    event.motion.state = buttonMask;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = 977;
    event.motion.yrel = -613;
    return event;
}

// A fresh scene model per test, built on a reset GL state, with the process-wide
// mouse state and clock put back to their start-up values.
class EventControllerFixture : public ::testing::Test {
protected:
    // A derived fixture that overrides this must call it first, since the helpers dereference
    // `modele`.
    void SetUp() override {
        GlTestContext::resetState();
        FakeClock::setTicks(0);
        resetMouseData();
        // Lives until SetUp returns, and so covers the construction of the model below.
        ConsoleCapture loaderReport(1);
        modele.emplace(GlTestContext::kWidth, GlTestContext::kHeight);
    }

    // These are static members, so a button left pressed by one test would still be pressed in the
    // next.
    static void resetMouseData() {
        MouseData::mousex = 0;
        MouseData::mousey = 0;
        MouseData::teta = 0.0;
        MouseData::leftButtonPressed = false;
        MouseData::rightButtonPressed = false;
        MouseData::middleButtonPressed = false;
    }

    bool handle(const SDL_Event& event) {
        return WrapperSDL::EventController::Handle_SDL_Event(&event, GlTestContext::window(),
                                                             &*modele);
    }

    Camera& camera() { return modele->getCamera(); }
    Vec3 eye() const { return toVec3(modele->getCamera().getMPosition()); }
    Vec3 aim() const { return toVec3(modele->getCamera().getMPointDeVisee()); }

    void placeCamera(const Vec3& eyeAt, const Vec3& aimAt) {
        camera().SetpositionX(eyeAt[0]);
        camera().SetpositionY(eyeAt[1]);
        camera().SetpositionZ(eyeAt[2]);
        camera().SetpointDeViseX(aimAt[0]);
        camera().SetpointDeViseY(aimAt[1]);
        camera().SetpointDeViseZ(aimAt[2]);
    }

    // Optional so that its construction can wait for SetUp, after the GL state has been reset; a
    // plain member would be built with the fixture, before that.
    std::optional<Modele> modele;
};
