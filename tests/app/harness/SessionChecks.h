#pragma once

#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <string>

// Checks that several end-to-end tests make of a whole session, each written once.

// Presses p, then t, in an interactive session: each must draw its scene as
// the start camera shows it, the first frame being the solar system's first.
// Both pictures are kept with a failing test's files.
::testing::AssertionResult drawsBothScenesOnKeys(ViewerSession& session);

// The console of a run that could not load its model file: at each of the two
// loads an "erreur : " report with the importer's reason, and between the two
// exactly `between` (the key echoes).
::testing::AssertionResult reportsTwoFailedLoadsAround(const ViewerSession& session,
                                                       const std::string& between);
