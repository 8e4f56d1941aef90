#include "PaletteServices/HotKeys/HotKeyCenter.hpp"

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteServices/HotKeys/FakeHotKeySystem.hpp"

#include <gtest/gtest.h>

// The center's bookkeeping over a system that grabs in memory.
namespace vexmoor {
namespace {

using Calls = std::vector<std::string>;

const KeyCombo commandP{.keyCode = 35, .modifiers = KeyModifiers::command()};
const KeyCombo commandShiftK{.keyCode = 40, .modifiers = KeyModifiers::command() | KeyModifiers::shift()};

TEST(HotKeyCenterTest, CarbonModifiers) {
    const std::pair<KeyModifiers, std::uint32_t> rows[] = {
        {KeyModifiers{}, 0},
        {KeyModifiers::command(), 0x100},
        {KeyModifiers::command() | KeyModifiers::shift(), 0x300},
        {KeyModifiers::option(), 0x800},
        {KeyModifiers::control(), 0x1000},
        {KeyModifiers::control() | KeyModifiers::option() | KeyModifiers::shift() | KeyModifiers::command(), 0x1B00},
        {KeyModifiers{0x30 | 8}, 0x100},  // bits beyond the four add nothing
    };
    for (const auto& [modifiers, mask] : rows) EXPECT_EQ(HotKeyCenter::carbonModifiers(modifiers), mask);
}

TEST(HotKeyErrorTest, StatusAndText) {
    EXPECT_TRUE(HotKeyError(-9878).isCombinationTaken());
    EXPECT_FALSE(HotKeyError(-9879).isCombinationTaken());
    EXPECT_EQ(HotKeyError(-9878), HotKeyError(-9878));
    EXPECT_STREQ(HotKeyError(-9878).what(), "HotKeyError(status: -9878)");
}

class HotKeyCenterFakeTest : public ::testing::Test {
protected:
    HotKeyCenterFakeTest() {
        auto owned = std::make_unique<FakeHotKeySystem>(executor);
        system = owned.get();
        record = owned->record();
        center = std::make_unique<HotKeyCenter>(std::move(owned));
    }
    // The status a registration threw, or 0.
    std::int32_t tryRegister(KeyCombo combo, std::uint32_t id) {
        try {
            center->registerHotKey(combo, HotKeyID(id), [this, id] { fired.push_back(id); });
            return 0;
        } catch (const HotKeyError& error) {
            return error.status();
        }
    }

    ManualExecutor executor;
    FakeHotKeySystem* system = nullptr;
    std::shared_ptr<FakeHotKeySystem::Record> record;
    std::unique_ptr<HotKeyCenter> center;
    std::vector<std::uint32_t> fired;
};

TEST_F(HotKeyCenterFakeTest, ARegisteredHotKeyRunsItsActionOncePerPress) {
    EXPECT_TRUE(record->calls.empty());  // nothing before the first registration
    ASSERT_EQ(tryRegister(commandP, 1), 0);
    EXPECT_TRUE(center->isRegistered(HotKeyID(1)));
    EXPECT_EQ(center->combo(HotKeyID(1)), commandP);
    EXPECT_EQ(center->statuses(), (std::unordered_map<HotKeyID, std::int32_t>{{HotKeyID(1), 0}}));

    system->press(commandP);
    system->press(commandP);
    executor.runUntilIdle();
    EXPECT_EQ(fired, (std::vector<std::uint32_t>{1, 1}));
    EXPECT_EQ(record->pressResults, (std::vector<std::int32_t>{0, 0}));
}

TEST_F(HotKeyCenterFakeTest, APressOfNoRegistrationIsNotHandled) {
    ASSERT_EQ(tryRegister(commandP, 1), 0);
    EXPECT_EQ(center->handleHotKey(commandShiftK), HotKeyError::notHandledStatus);
    EXPECT_EQ(center->handleHotKey({.keyCode = 35, .modifiers = KeyModifiers::option()}),
              HotKeyError::notHandledStatus);
    EXPECT_TRUE(fired.empty());
}

TEST_F(HotKeyCenterFakeTest, ReRegisteringReleasesTheOldCombinationFirstEvenWhenTheNewOneFails) {
    ASSERT_EQ(tryRegister(commandP, 1), 0);
    ASSERT_EQ(tryRegister(commandShiftK, 1), 0);
    EXPECT_EQ(center->combo(HotKeyID(1)), commandShiftK);

    system->refusals[commandP.keyCode] = HotKeyError::combinationTakenStatus;
    EXPECT_EQ(tryRegister(commandP, 1), HotKeyError::combinationTakenStatus);
    EXPECT_EQ(record->calls, (Calls{"install", "grab 35/8", "ungrab 35/8", "grab 40/12", "ungrab 40/12", "grab 35/8"}));
    EXPECT_FALSE(center->isRegistered(HotKeyID(1)));
    EXPECT_TRUE(record->grabbed.empty());
    EXPECT_EQ(center->statuses().at(HotKeyID(1)), HotKeyError::combinationTakenStatus);
}

TEST_F(HotKeyCenterFakeTest, AFailedInstallStoresNoStatusAndIsTriedAgain) {
    system->installStatus = HotKeyError::noDisplayStatus;
    EXPECT_EQ(tryRegister(commandP, 1), HotKeyError::noDisplayStatus);
    EXPECT_TRUE(center->statuses().empty());
    EXPECT_EQ(record->calls, Calls{"install"});

    system->installStatus = 0;
    EXPECT_EQ(tryRegister(commandP, 1), 0);
    EXPECT_EQ(tryRegister(commandShiftK, 2), 0);
    EXPECT_EQ(record->installs, 1);
}

TEST_F(HotKeyCenterFakeTest, UnregisteringDropsRegistrationsAndStatuses) {
    system->refusals[commandShiftK.keyCode] = HotKeyError::invalidHotKeyStatus;
    ASSERT_EQ(tryRegister(commandP, 1), 0);
    ASSERT_EQ(tryRegister(commandShiftK, 2), HotKeyError::invalidHotKeyStatus);

    // An id without a registration only loses its status.
    center->unregister(HotKeyID(2));
    EXPECT_FALSE(center->statuses().contains(HotKeyID(2)));
    EXPECT_TRUE(center->isRegistered(HotKeyID(1)));

    ASSERT_EQ(tryRegister(commandShiftK, 3), HotKeyError::invalidHotKeyStatus);
    center->unregisterAll();
    EXPECT_TRUE(center->statuses().empty());
    EXPECT_FALSE(center->isRegistered(HotKeyID(1)));
    EXPECT_TRUE(record->grabbed.empty());

    // The press handler stays installed.
    EXPECT_EQ(tryRegister(commandP, 1), 0);
    EXPECT_EQ(record->installs, 1);
}

TEST_F(HotKeyCenterFakeTest, AnActionMayUnregisterItsOwnHotKey) {
    center->registerHotKey(commandP, HotKeyID(1), [this] {
        center->unregister(HotKeyID(1));
        fired.push_back(1);
    });
    system->press(commandP);
    executor.runUntilIdle();
    EXPECT_EQ(fired, std::vector<std::uint32_t>{1});
    EXPECT_FALSE(center->isRegistered(HotKeyID(1)));
}

TEST_F(HotKeyCenterFakeTest, EveryGrabEndsWithTheCenter) {
    ASSERT_EQ(tryRegister(commandP, 1), 0);
    ASSERT_EQ(tryRegister(commandShiftK, 2), 0);
    center.reset();
    EXPECT_TRUE(record->grabbed.empty());
}

}  // namespace
}  // namespace vexmoor
