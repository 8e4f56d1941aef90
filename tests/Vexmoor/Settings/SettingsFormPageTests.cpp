// A settings tab's form page scrolls only when its groups do not fit: the
// room under the last group gives way first.
#include "Vexmoor/Settings/widgets/SettingsFormPage.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>

#include <algorithm>

namespace vexmoor {
namespace {

// One section with a wrapped sentence (the pages' texts wrap, which sizes
// the page by its height for its width) and a block of a fixed height.
class FormPageFixture final : public SettingsFormPage {
public:
    FormPageFixture() { rebuild(); }
    QWidget* block = nullptr;

protected:
    void build(SettingsFormBuilder& form) override {
        form.section("Sounds");
        form.text("A short note.");
        block = new QWidget(form.content());
        block->setFixedHeight(300);
        form.widget(block);
    }
};

TEST(SettingsFormPageTest, ScrollsOnlyWhenTheGroupsDoNotFit) {
    FormPageFixture page;
    page.resize(500, 2000);
    page.show();
    QApplication::processEvents();
    // Where the last group ends, the page tall enough for everything.
    const int groupsEnd = page.block->parentWidget()->geometry().bottom() + 1;

    for (const int room : {-12, -1, 0, 1, 19, 20, 60}) {
        SCOPED_TRACE(room);
        page.resize(500, groupsEnd + room);
        QApplication::processEvents();
        const QScrollBar& bar = *page.verticalScrollBar();
        EXPECT_EQ(bar.isVisible(), room < 0);
        EXPECT_EQ(bar.maximum(), std::max(0, -room));
    }
}

}  // namespace
}  // namespace vexmoor
