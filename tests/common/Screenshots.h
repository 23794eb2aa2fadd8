#pragma once

// Pictures of real windows at the system font. A test program photographs
// its windows by running itself a second time under a private Xvfb display:
//
//   TEST(Things, ShownOnTheDisplayOfTheParent) {        // the child
//       if (!testsupport::IsScreenshotChild(kVar)) GTEST_SKIP();
//       ... show window "main" ...
//       testsupport::ShownForScreenshot(kVar, "main");  // waits for the picture
//   }
//   TEST(Things, ScreenshotsUnderXvfb) {                 // the parent
//       if (testsupport::IsScreenshotChild(kVar)) GTEST_SKIP();
//       testsupport::ScreenshotsOfChild(kVar, "Things.ShownOnTheDisplayOfTheParent",
//                                       {{"main", "things-main"}});
//   }
//
// The pictures land in screens/ beside the build's bin/ folder.

#include <QString>
#include <utility>
#include <vector>

namespace testsupport {

// True in the child started by ScreenshotsOfChild with this variable.
bool IsScreenshotChild(const char* variable);

// In the child: says that the window `name` is on screen (after letting
// pending paints run) and waits until the parent has taken its picture.
void ShownForScreenshot(const char* variable, const QString& name);

// In the parent: starts this program again under a new Xvfb display, running
// only the tests of `filter`, and for each (name, picture) pair in order waits
// for the child's window `name` and saves the screen as screens/<picture>.png.
// Failures are reported through GoogleTest; the child must end with code 0.
void ScreenshotsOfChild(const char* variable, const QString& filter,
                        const std::vector<std::pair<QString, QString>>& windows);

}  // namespace testsupport
