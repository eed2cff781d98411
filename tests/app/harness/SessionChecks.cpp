/*
 * Judges a whole viewer session, either by the pictures its keys draw or by the text it printed.
 * Both checks stop at the first mismatch and return a failure that says what was seen, so the
 * calling test decides whether to go on.
 */
#include "SessionChecks.h"

#include "CameraProjection.h"
#include "ScenePictures.h"
#include "ViewerFacts.h"

#include <X11/keysym.h>

#include <vector>

::testing::AssertionResult drawsBothScenesOnKeys(ViewerSession& session) {
    // The count of 1 passed below holds only if no earlier key has drawn the solar system in this
    // session.
    const Image solarSystem = session.drawWith(XK_p);
    session.record(solarSystem, "solar-system");
    const ::testing::AssertionResult solar =
        ScenePictures::showsSolarSystem(solarSystem, CameraProjection::atStart(), 1);
    if (!solar) {
        return ::testing::AssertionFailure() << "after p: " << solar.message();
    }
    const Image teapot = session.drawWith(XK_t);
    session.record(teapot, "teapot");
    const ::testing::AssertionResult pot =
        ScenePictures::showsTeapot(teapot, CameraProjection::atStart());
    if (!pot) {
        return ::testing::AssertionFailure() << "after t: " << pot.message();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult reportsTwoFailedLoadsAround(const ViewerSession& session,
                                                       const std::string& between) {
    const std::string output = session.standardOutput();
    const std::vector<std::string> lines = session.outputLines();
    // With a single line, front() and back() would be the same report and pass for two.
    if (lines.size() < 2) {
        return ::testing::AssertionFailure() << "fewer than two load reports in:\n" << output;
    }
    const std::string errorStart = ViewerFacts::kLoadError;
    for (const std::string& report : {lines.front(), lines.back()}) {
        // A report equal to the bare prefix carries no reason, so it fails too.
        if (report.compare(0, errorStart.size(), errorStart) != 0 ||
            report.size() == errorStart.size()) {
            return ::testing::AssertionFailure()
                   << "not an \"erreur : \" report with the importer's reason: " << report;
        }
    }
    // Comparing the raw text also catches extra lines and a missing last newline, which splitting
    // into lines hides. `between` must bring its own newlines: "k\n" gives first report, k, last
    // report, each on its line.
    const std::string expected = lines.front() + "\n" + between + lines.back() + "\n";
    if (output != expected) {
        return ::testing::AssertionFailure() << "standard output: expected\n"
                                             << expected << "observed\n"
                                             << output;
    }
    return ::testing::AssertionSuccess();
}
