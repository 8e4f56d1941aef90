// The app tests' main: Qt on the offscreen platform, so no test needs a
// display, DejaVu Sans, so text measures the same on every machine, and
// the app's own style and Qt's own words in the interface's language, as
// the app installs them. The process runs in a home of its own, removed
// at exit: what a test leaves in the config, data, cache or runtime folder
// (Qt's file chooser keeps its last folder and history in the config
// folder) never reaches the user's, and no test sees what the user's holds.
// A test that makes a temporary home of its own still takes its place.
#include "support/ServicesTestSupport.hpp"

#include "Vexmoor/Support/QtTexts.hpp"
#include "Vexmoor/Support/widgets/AppStyle.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>

#include <cstdlib>

int main(int argc, char** argv) {
    const vexmoor::test::TempHome home;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QFont font("DejaVu Sans");
    font.setPixelSize(13);
    QApplication::setFont(font);
    vexmoor::AppStyle::install();
    vexmoor::QtTexts::install();
    return RUN_ALL_TESTS();
}
