#include "PaletteServices/Accessibility/AXClient.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"
#include "support/FakeAccessibility.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using test::FakeAccessibility;
using ElementID = FakeAccessibility::ElementID;

constexpr float timeout = 0.05f;

class AXClientTest : public ::testing::Test {
protected:
    AXElement element(ElementID id) const {
        AXElement handle(id);
        handle.setMessagingTimeout(timeout);
        return handle;
    }

    FakeAccessibility fake;
    const AXClient client = fake.client(timeout);
};

TEST(AXFailureKindTest, ClassifiesStatuses) {
    EXPECT_EQ(axFailureKind(AXError::invalidUIElement), AXFailureKind::invalidElement);
    EXPECT_EQ(axFailureKind(AXError::apiDisabled), AXFailureKind::notTrusted);
    EXPECT_EQ(axFailureKind(AXError::cannotComplete), AXFailureKind::unknown);
    EXPECT_EQ(axFailureKind(static_cast<AXError>(-25299)), AXFailureKind::unknown);
}

TEST(AXFailureKindTest, OnlyThreeStatusesAreFatal) {
    for (AXError status : {AXError::apiDisabled, AXError::cannotComplete, AXError::invalidUIElement})
        EXPECT_TRUE(isFatal(status)) << static_cast<int>(status);
    for (AXError status :
         {AXError::success, AXError::attributeUnsupported, AXError::noValue, static_cast<AXError>(-25200)})
        EXPECT_FALSE(isFatal(status)) << static_cast<int>(status);
}

TEST(AXReadErrorTest, PrintsItsCode) {
    EXPECT_STREQ(AXReadError(AXError::noValue).what(), "AXReadError(code: -25212)");
}

TEST_F(AXClientTest, TypedReadsReportTheStatusOrNoValue) {
    const ElementID item = fake.add();
    fake.set(item, "AXTitle", {std::string("Undo")});
    fake.set(item, "AXEnabled", {true});
    fake.set(item, "AXSize", {AXSize{.width = 3, .height = 4}});
    fake.setMissing(item, "AXHelp");
    fake.fail(item, "AXDescription", AXError::cannotComplete);

    EXPECT_EQ(client.string(element(item), "AXTitle").value(), "Undo");
    EXPECT_TRUE(client.boolean(element(item), "AXEnabled").value());
    EXPECT_EQ(client.size(element(item)).value(), (AXSize{.width = 3, .height = 4}));

    const ElementID point = fake.add();
    fake.set(point, "AXSize", {AXOtherValue{"point"}});
    const std::pair<const char*, AXError> failures[] = {
        {"a string read of a Bool", client.string(element(item), "AXEnabled").code()},
        {"a Bool read of a string", client.boolean(element(item), "AXTitle").code()},
        {"a missing value", client.string(element(item), "AXHelp").code()},
        {"an element read of a string", client.element(element(item), "AXTitle").code()},
        {"a size read of a value holding no size", client.size(element(point)).code()},
    };
    for (const auto& [name, code] : failures) {
        SCOPED_TRACE(name);
        EXPECT_EQ(code, AXError::noValue);
    }
    EXPECT_EQ(client.string(element(item), "AXDescription").code(), AXError::cannotComplete);
    EXPECT_EQ(client.string(element(item), "AXRole").code(), AXError::attributeUnsupported);
    EXPECT_EQ(client.string(fake.handle(9999), "AXTitle").code(), AXError::invalidUIElement);
}

TEST_F(AXClientTest, ElementsHandedOutCarryTheMessagingTimeout) {
    const ElementID app = fake.add();
    const ElementID window = fake.add();
    fake.set(app, "AXMainWindow", {FakeAccessibility::handle(window)});
    fake.set(app, "AXWindows", {std::vector<AXValue>{{FakeAccessibility::handle(window)}}});

    const auto main = client.element(element(app), "AXMainWindow");
    ASSERT_TRUE(main.ok());
    EXPECT_EQ(main.value().identity(), window);
    EXPECT_EQ(main.value().messagingTimeout(), timeout);
    const auto windows = client.elements(element(app), "AXWindows");
    ASSERT_TRUE(windows.ok());
    ASSERT_EQ(windows.value().size(), 1u);
    EXPECT_EQ(windows.value()[0].messagingTimeout(), timeout);
}

TEST_F(AXClientTest, ElementsOfAnythingButAListOfElementsIsEmpty) {
    const ElementID app = fake.add();
    const ElementID window = fake.add();
    fake.set(app, "AXFocusedWindow", {FakeAccessibility::handle(window)});
    fake.set(app, "AXMixed", {std::vector<AXValue>{{FakeAccessibility::handle(window)}, {std::string("x")}}});
    fake.setMissing(app, "AXNone");

    EXPECT_TRUE(client.elements(element(app), "AXFocusedWindow").value().empty());
    EXPECT_TRUE(client.elements(element(app), "AXMixed").value().empty());
    EXPECT_EQ(client.elements(element(app), "AXNone").code(), AXError::noValue);
}

class AXMenuTest : public AXClientTest {
protected:
    AXMenuTest() {
        menuBar = fake.menuBar(1);
        edit = fake.addMenu(menuBar, "Edit");
        undo = fake.addItem(edit, "Undo Delete");
        fake.addItem(edit, "Redo", false);
        select = fake.addItem(edit, "Select");
        fake.addItem(select, "All");
        none = fake.addItem(select, "None", false);
        file = fake.addMenu(menuBar, "File");
        exportItem = fake.addItem(file, "Export");
        mixdown = fake.addItem(exportItem, "Audio Mixdown\u2026");
    }

    AXResult<std::optional<AXElement>> find(const MenuPath& path) const {
        return client.menuItem(element(menuBar), path);
    }
    std::optional<ElementID> found(const MenuPath& path) const {
        auto result = find(path);
        if (!result.ok() || !result.value()) return std::nullopt;
        return result.value()->identity();
    }

    ElementID menuBar = 0, edit = 0, undo = 0, select = 0, none = 0, file = 0, exportItem = 0, mixdown = 0;
};

TEST_F(AXMenuTest, FollowsMenuPaths) {
    struct Row {
        const char* name;
        MenuPath path;
        std::optional<ElementID> expected;
    };
    const Row rows[] = {
        {"a prefix with a star", {"Edit", "Undo*"}, undo},
        {"the same without the star", {"Edit", "Undo"}, std::nullopt},
        {"the star takes letter case as it is", {"Edit", "undo*"}, std::nullopt},
        {"a nested item", {"Edit", "Select", "None"}, none},
        {"full stops for the ellipsis, other case", {"FILE", "export", "audio mixdown..."}, mixdown},
        {"a missing menu", {"Window", "Undo*"}, std::nullopt},
        {"a path through a leaf", {"Edit", "Redo", "Again"}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(find(row.path).ok());
        EXPECT_EQ(found(row.path), row.expected);
    }
    EXPECT_EQ(found({}), menuBar);
}

TEST_F(AXMenuTest, AFatalTitleReadEndsTheSearchAndOthersAreSkipped) {
    const ElementID broken = fake.addItem(edit, "Broken");
    fake.fail(broken, "AXTitle", AXError::attributeUnsupported);
    // The odd item comes before the one looked for.
    const ElementID editMenu = fake.container(edit);
    fake.setChildren(editMenu, {broken, undo});
    EXPECT_EQ(found({"Edit", "Undo*"}), undo);

    fake.fail(broken, "AXTitle", AXError::cannotComplete);
    EXPECT_EQ(find({"Edit", "Undo*"}).code(), AXError::cannotComplete);
}

TEST_F(AXMenuTest, AFailedRoleReadLeavesTheChildAnItem) {
    fake.fail(undo, "AXRole", AXError::cannotComplete);
    EXPECT_EQ(found({"Edit", "Undo*"}), undo);
}

TEST_F(AXMenuTest, TopLevelMenusAreTheTitledItems) {
    const ElementID untitled = fake.addMenu(menuBar, "");
    const ElementID odd = fake.addMenu(menuBar, "Odd");
    fake.fail(odd, "AXTitle", AXError::noValue);
    (void)untitled;
    const auto menus = client.topLevelMenus(element(menuBar));
    ASSERT_TRUE(menus.ok());
    ASSERT_EQ(menus.value().size(), 2u);
    EXPECT_EQ(menus.value()[0].title, "Edit");
    EXPECT_EQ(menus.value()[0].element.identity(), edit);
    EXPECT_EQ(menus.value()[1].title, "File");

    fake.fail(odd, "AXTitle", AXError::apiDisabled);
    EXPECT_EQ(client.topLevelMenus(element(menuBar)).code(), AXError::apiDisabled);
}

TEST_F(AXMenuTest, WalkRecordsLeavesDepthFirst) {
    std::vector<MenuEntry> entries;
    client.walkMenu(element(edit), {"Edit"}, 1, 5, entries);
    const std::vector<MenuEntry> expected{
        {.path = {"Edit", "Undo Delete"}, .isEnabled = true},
        {.path = {"Edit", "Redo"}, .isEnabled = false},
        {.path = {"Edit", "Select", "All"}, .isEnabled = true},
        {.path = {"Edit", "Select", "None"}, .isEnabled = false},
    };
    EXPECT_EQ(entries, expected);
}

TEST_F(AXMenuTest, WalkFromTheMenuBarNamesTheTopLevelMenus) {
    std::vector<MenuEntry> entries;
    client.walkMenu(element(menuBar), {}, 0, 5, entries);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries.back(), (MenuEntry{.path = {"File", "Export", "Audio Mixdown\u2026"}, .isEnabled = true}));
}

TEST_F(AXMenuTest, AtTheDepthLimitASubmenuIsOneEntry) {
    fake.set(select, "AXEnabled", {false});
    std::vector<MenuEntry> entries;
    client.walkMenu(element(edit), {"Edit"}, 5, 5, entries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2], (MenuEntry{.path = {"Edit", "Select"}, .isEnabled = false}));
}

TEST_F(AXMenuTest, WalkSkipsWhatIsAbsent) {
    fake.fail(undo, "AXTitle", AXError::attributeUnsupported);
    fake.fail(none, "AXEnabled", AXError::noValue);
    fake.set(fake.addItem(edit, "Odd"), "AXEnabled", {std::string("yes")});
    std::vector<MenuEntry> entries;
    client.walkMenu(element(edit), {"Edit"}, 1, 5, entries);
    const std::vector<MenuEntry> expected{
        {.path = {"Edit", "Redo"}, .isEnabled = false},
        {.path = {"Edit", "Select", "All"}, .isEnabled = true},
        {.path = {"Edit", "Select", "None"}, .isEnabled = false},
        {.path = {"Edit", "Odd"}, .isEnabled = false},
    };
    EXPECT_EQ(entries, expected);
}

TEST_F(AXMenuTest, AFatalStatusEndsTheWalkKeepingWhatCameBefore) {
    for (const auto& [attribute, status] : std::vector<std::pair<std::string, AXError>>{
             {"AXTitle", AXError::cannotComplete},
             {"AXRole", AXError::apiDisabled},
             {"AXChildren", AXError::invalidUIElement},
             {"AXEnabled", AXError::cannotComplete},
         }) {
        SCOPED_TRACE(attribute);
        FakeAccessibility local;
        const ElementID bar = local.menuBar(1);
        const ElementID menu = local.addMenu(bar, "Edit");
        local.addItem(menu, "Cut");
        local.fail(local.addItem(menu, "Copy"), attribute, status);
        local.addItem(menu, "Paste");
        std::vector<MenuEntry> entries;
        try {
            local.client(timeout).walkMenu(FakeAccessibility::handle(menu), {"Edit"}, 1, 5, entries);
            ADD_FAILURE() << "the walk went on";
        } catch (const AXReadError& error) {
            EXPECT_EQ(error.code(), status);
        }
        const std::vector<MenuEntry> before{{.path = {"Edit", "Cut"}, .isEnabled = true}};
        EXPECT_EQ(entries, before);
    }
}

TEST_F(AXClientTest, MainWindow) {
    struct Window {
        std::optional<bool> isMain;
        AXSize size;
    };
    struct Row {
        const char* name;
        std::optional<AXSize> mainWindowSize;  // absent: no "AXMainWindow"
        std::vector<Window> windows;
        std::optional<std::size_t> expected;  // index into windows; 99 for the main window
    };
    const Row rows[] = {
        {"the main window with a size", AXSize{800, 600}, {{true, {100, 100}}}, 99},
        {"no main window: the first marked main", std::nullopt, {{false, {5, 5}}, {true, {0, 10}}, {true, {4, 4}}}, 2},
        {"a main window of no size", AXSize{0, 0}, {{true, {4, 4}}}, 0},
        {"windows but none marked main", std::nullopt, {{false, {4, 4}}, {std::nullopt, {4, 4}}}, std::nullopt},
        {"no windows", std::nullopt, {}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ElementID app = fake.add();
        std::optional<ElementID> mainID;
        if (row.mainWindowSize) {
            mainID = fake.add();
            fake.set(*mainID, "AXSize", {*row.mainWindowSize});
            fake.set(app, "AXMainWindow", {FakeAccessibility::handle(*mainID)});
        }
        std::vector<ElementID> ids;
        std::vector<AXValue> list;
        for (const auto& window : row.windows) {
            ids.push_back(fake.add());
            if (window.isMain) fake.set(ids.back(), "AXMain", {*window.isMain});
            fake.set(ids.back(), "AXSize", {window.size});
            list.push_back({FakeAccessibility::handle(ids.back())});
        }
        fake.set(app, "AXWindows", {list});

        const auto result = client.mainWindow(element(app));
        ASSERT_TRUE(result.ok());
        std::optional<ElementID> expected;
        if (row.expected) expected = *row.expected == 99 ? *mainID : ids[*row.expected];
        EXPECT_EQ(result.value() ? std::optional(result.value()->identity()) : std::nullopt, expected);
    }
}

TEST_F(AXClientTest, MainWindowPassesOnAFailedWindowList) {
    const ElementID app = fake.add();
    fake.fail(app, "AXWindows", AXError::cannotComplete);
    EXPECT_EQ(client.mainWindow(element(app)).code(), AXError::cannotComplete);
}

TEST(MenuEntryTest, JSONForm) {
    const MenuEntry entry{.path = {"Edit", "Select", "None"}, .isEnabled = true};
    EXPECT_EQ(encodeJSONText(entry), R"({"isEnabled":true,"path":["Edit","Select","None"]})");
    EXPECT_EQ(decodeJSONText<MenuEntry>(R"({"path":["Edit"],"isEnabled":false,"extra":1})"),
              (MenuEntry{.path = {"Edit"}, .isEnabled = false}));
    for (const char* text : {R"({"path":["Edit"]})", R"({"isEnabled":true})", R"({"path":"Edit","isEnabled":true})"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(decodeJSONText<MenuEntry>(text), DecodingError);
    }
}

TEST(SystemAccessibilityTest, LinuxReadsNothing) {
    const AXClient client{.timeout = 0.05f};
    const AXElement application = client.applicationElement(4242);
    EXPECT_EQ(client.string(application, "AXTitle").code(), AXError::apiDisabled);
    EXPECT_EQ(client.element(application, "AXMenuBar").code(), AXError::apiDisabled);
}

}  // namespace
}  // namespace vexmoor
