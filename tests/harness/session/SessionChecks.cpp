/*
 * Judges a viewer session by its pictures and console text. The two drawing functions press keys
 * through the session and test the images against the start camera, while the console check sends
 * no input and only reads what was printed. A check returns at its first mismatch; the resize
 * function gives no verdict, so its caller must judge the picture it returns.
 */
#include "SessionChecks.h"

#include "CameraProjection.h"
#include "ScenePictures.h"
#include "ViewerFacts.h"

#include <X11/keysym.h>

#include <vector>

::testing::AssertionResult drawsBothScenesOnKeys(ViewerSession& session) {
    const Image solarSystem = session.drawWith(XK_p);
    // Recorded before it is judged, so that a picture failing the check below is written too.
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

::testing::AssertionResult reportsBothLoadsAround(const ViewerSession& session, Loads loads,
                                                  const std::string& between) {
    const std::string output = session.standardOutput();
    const std::vector<std::string> lines = session.outputLines();
    // From here on, front() and back() exist and are different lines.
    if (lines.size() < 2) {
        return ::testing::AssertionFailure() << "fewer than two load reports in:\n" << output;
    }
    const std::string& first = lines.front();
    if (loads == Loads::kSucceeded) {
        if (first != ViewerFacts::kLoaded) {
            return ::testing::AssertionFailure() << "expected a successful load, got: " << first;
        }
    } else {
        const std::string errorStart = ViewerFacts::kLoadError;
        // A line shorter than the prefix compares unequal; one of equal size is the bare prefix
        // with no reason after it.
        if (first.compare(0, errorStart.size(), errorStart) != 0 ||
            first.size() == errorStart.size()) {
            return ::testing::AssertionFailure()
                   << "not an \"erreur : \" report with the importer's reason: " << first;
        }
    }
    if (lines.back() != first) {
        return ::testing::AssertionFailure() << "the second load reported \"" << lines.back()
                                             << "\" after the first reported \"" << first << "\"";
    }
    // Compares the raw text, because splitting into lines hides a missing final newline. `between`
    // brings its own newlines: "a\n" puts a alone between the two reports.
    const std::string expected = first + "\n" + between + first + "\n";
    if (output != expected) {
        return ::testing::AssertionFailure() << "standard output: expected\n"
                                             << expected << "observed\n"
                                             << output;
    }
    return ::testing::AssertionSuccess();
}

ResizedFrame drawSolarSystemAtNewSize(ViewerSession& session, int width, int height,
                                      int framesBefore) {
    session.tapKey(XK_p);
    // Called for its waiting only: the first frame gets time to reach the screen before the second
    // tap.
    session.settledCapture();
    session.tapKey(XK_p);
    const CameraProjection camera = CameraProjection::atStart(width, height);
    // With 1 frame before the resize, this is 3.
    const int framesDrawn = framesBefore + 2;
    const Image picture = session.waitForPicture([&](const Image& now) {
        return ScenePictures::showsSolarSystem(now, camera, framesDrawn);
    });
    session.record(picture, "resized");
    return {picture, camera, framesDrawn};
}
