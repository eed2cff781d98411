#pragma once

#include "CameraProjection.h"
#include "Image.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <string>

// Checks that several end-to-end tests make of a whole session, each written once.

// Presses p, then t, in an interactive session: each must draw its scene as
// the start camera shows it, the first frame being the solar system's first.
// Both pictures are kept with a failing test's files.
::testing::AssertionResult drawsBothScenesOnKeys(ViewerSession& session);

// How a run's two loads of its model file, at start-up and at shutdown, went.
enum class Loads { kSucceeded, kFailed };
// The console of a whole run: at each of the two loads the same report, the
// success line or an "erreur : " report with the importer's reason, and
// between the two exactly `between` (the key echoes).
::testing::AssertionResult reportsBothLoadsAround(const ViewerSession& session, Loads loads,
                                                  const std::string& between);

// The solar system's frame at a new window size. After a resize software GL
// may draw the first frame into the old-size back buffer (llvmpipe does), so
// `p` is pressed twice: the second frame is the first one sure to fill the new
// size. `framesBefore` is the number of frames drawn before the resize.
struct ResizedFrame {
    Image picture; // the window's, once it shows the solar system there, or the last seen
    CameraProjection camera = CameraProjection::atStart(); // the start camera at the new size
    int framesDrawn = 0; // since start-up, the two of the resize included
};
ResizedFrame drawSolarSystemAtNewSize(ViewerSession& session, int width, int height,
                                      int framesBefore);
