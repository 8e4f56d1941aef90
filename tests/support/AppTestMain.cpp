// The app tests' main: Qt on the offscreen platform, so no test needs a
// display, DejaVu Sans, so text measures the same on every machine, and
// the app's own style and Qt's own words in the interface's language, as
// the app installs them.
#include "Vexmoor/Support/QtTexts.hpp"
#include "Vexmoor/Support/widgets/AppStyle.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>

#include <cstdlib>

int main(int argc, char** argv) {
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
