// The `vexmoor` command-line tool: builds the driver from what this build
// and the user's environment say, runs it on the words and exits with its
// status. Single-threaded; it blocks on the control socket and never turns
// an event loop.

#include "PaletteCore/Model/AppBuild.hpp"
#include "PaletteCore/Model/AppVariant.hpp"
#include "PaletteServices/Engine/BundledScriptTemplate.hpp"
#include "PaletteServices/HotKeys/KeyboardLayout.hpp"
#include "PaletteServices/System/ProcessPolicy.hpp"
#include "PaletteServices/System/RunLoop.hpp"
#include "PaletteServices/X11/X11Connection.hpp"
#include "VexmoorCLI/PaletteCLI.hpp"
#include "VexmoorCLI/ToolLanguage.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vexmoor;

// The keyboard layout is read only when a hot key is printed: most runs
// never open the display. Its loop only carries the layout's watch and is
// never run.
class LazyKeyboardLayout {
public:
    std::optional<std::string> character(std::int64_t keyCode) {
        if (!layout_) {
            loop_ = std::make_unique<RunLoop>();
            layout_ = std::make_unique<KeyboardLayout>(*loop_, X11Connection::open(*loop_), [] {});
        }
        return layout_->character(static_cast<std::uint16_t>(std::clamp<std::int64_t>(keyCode, 0, 65535)),
                                  KeyModifiers{});
    }

private:
    std::unique_ptr<RunLoop> loop_;
    std::unique_ptr<KeyboardLayout> layout_;
};

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away (a pager, `head`) makes writes fail instead
    // of ending the process.
    ignoreBrokenPipeSignal();

    const AppVariant variant = currentAppVariant();
    const auto resources = BundledScriptTemplate::resourceDirectory();
    // Before any text is made.
    installToolLanguage(variant, resources);
    AppPaths paths = AppPaths::standard(variant);
    auto keyboard = std::make_shared<LazyKeyboardLayout>();
    const PaletteCLI cli{
        .console = Console::standard(),
        .paths = paths,
        .build = std::string(builtBuildNumber()),
        .generator = OfflineGenerator::live(variant, paths, resources),
        .keyCharacter = [keyboard](std::int64_t keyCode) { return keyboard->character(keyCode); },
        .isAppHoldingLock = [lock = paths.instanceLock()] { return isFileLockHeld(lock); },
        .now = [] { return std::chrono::time_point_cast<DateTicks>(std::chrono::system_clock::now()); },
    };
    const std::vector<std::string> words(argv + std::min(argc, 1), argv + argc);
    return rawValue(cli.run(words));
}
