/*
 * Turns the model's state into plain lists of elements for each setup page, plus the page heading
 * and footer. elements picks one builder per step. Each builder reads only the model's status,
 * settings, running jobs and job results, so calling it again after didChange rebuilds the page.
 * The small helpers fill only the fields their element kind reads. Nothing here changes the model:
 * buttons carry an OnboardingAction for the window to carry out.
 */
#include "Vexmoor/Onboarding/OnboardingPages.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/HotkeyOwnership.hpp"
#include "Vexmoor/Onboarding/OnboardingModel.hpp"
#include "Vexmoor/Settings/MenuMapCoverage.hpp"
#include "Vexmoor/Settings/SettingsText.hpp"

namespace vexmoor::OnboardingPages {
namespace {

using Kind = OnboardingElement::Kind;
using Style = OnboardingNote::Style;
using Job = OnboardingModel::Job;

OnboardingElement text(std::string value, bool isSecondary = false) {
    return {.kind = Kind::text, .text = std::move(value), .isSecondary = isSecondary};
}

OnboardingElement note(std::string value, Style style) {
    return {.kind = Kind::note, .note = OnboardingNote{std::move(value), style}};
}

OnboardingElement labelledRow(std::string label, std::string value) {
    return {.kind = Kind::labelledRow, .text = std::move(label), .value = std::move(value)};
}

// The trailing note uses the element's note field and is shown after the buttons and the progress
// indicator.
OnboardingElement buttonRow(std::vector<OnboardingButton> buttons, bool showsProgress = false,
                            std::optional<OnboardingNote> trailing = std::nullopt) {
    return {.kind = Kind::buttonRow,
            .note = std::move(trailing),
            .buttons = std::move(buttons),
            .showsProgress = showsProgress};
}

// With a detected installation the page lists its folders and any language warning; without one it
// shows the connection state and asks the user to open the program.
std::vector<OnboardingElement> cubasePage(const OnboardingModel& model) {
    const auto& status = model.status();
    if (const auto& cubase = status.cubase) {
        std::vector<OnboardingElement> page = {
            text(runningText(*cubase)),
            labelledRow(L("Preferences"), cubase->preferencesDirectory.string()),
            labelledRow(L("Scripts"), cubase->scriptDirectory.string()),
        };
        if (const auto warning = SettingsText::languageWarning(status)) page.push_back(note(*warning, Style::warning));
        return page;
    }
    return {text(SettingsText::connection(status.connection)),
            note(L("Open Cubase. This step is checked as soon as it is running."), Style::info)};
}

std::vector<OnboardingElement> scriptPage(const OnboardingModel& model) {
    const auto& status = model.status();
    // While the install runs, the button is disabled and the row shows progress.
    const bool running = model.isRunning(Job::installScript);
    // The title reads Reinstall once the script is installed; the button is enabled only with a
    // detected installation and no install running.
    std::vector<OnboardingElement> page = {
        text(L("Vexmoor runs commands through a MIDI Remote script that it writes for your Cubase.")),
        note(L("The script goes in Documents › Steinberg. macOS may ask whether Vexmoor can use the Documents "
               "folder: allow it."),
             Style::info),
        buttonRow({{.title = status.script.isInstalled ? L("Reinstall Script") : L("Install Script"),
                    .action = OnboardingAction::installScript,
                    .isEnabled = status.cubase.has_value() && !running}},
                  running),
    };
    // Explains why the button is disabled.
    if (!status.cubase)
        page.push_back(note(L("Open Cubase first: the script is made for the version that is running."), Style::info));
    // Holds either a failed install or the parts that failed beside an installed script.
    if (const auto& error = model.installError()) page.push_back(note(*error, Style::problem));
    return page;
}

std::vector<OnboardingElement> connectPage(const OnboardingModel& model) {
    const auto state = model.status().connection;
    const bool connected = state == ConnectionState::connected;
    // An unconnected state shows its text with a progress indicator; the connected state shows a
    // fixed line without one.
    OnboardingElement statusRow{.kind = Kind::statusRow};
    if (connected) {
        statusRow.text = L("Connected to Cubase.");
    } else {
        statusRow.text = SettingsText::connection(state);
        statusRow.showsProgress = true;
    }
    std::optional<OnboardingNote> unanswered;
    // The warning appears only after a failed check, and only while the connection is still
    // missing.
    if (model.pingFailed() && !connected)
        unanswered = OnboardingNote{L("The script did not answer yet."), Style::warning};
    // Check Again is disabled while a ping runs and once the connection is made.
    return {
        text(L("In Cubase, choose Studio › MIDI Remote Manager and reload the scripts.")),
        note(L("Cubase finds the Vexmoor ports by itself. This step is checked when the script says hello."),
             Style::info),
        statusRow,
        buttonRow({{.title = L("Check Again"),
                    .action = OnboardingAction::checkConnection,
                    .isEnabled = !model.isRunning(Job::ping) && !connected}},
                  false, unanswered),
    };
}

std::vector<OnboardingElement> accessibilityPage(const OnboardingModel& model) {
    // An unavailable step gets only the explanation, with no buttons.
    if (!model.isAvailable(OnboardingStep::accessibility)) return {text(SettingsText::noAccessibility())};
    const bool complete = model.isComplete(OnboardingStep::accessibility);
    std::string line;
    // Completion decides before the status does, because the polled trust can complete the step
    // while the status still reads not granted.
    if (complete) {
        line = L("Accessibility access is granted.");
    } else {
        switch (model.status().accessibility) {
            case AccessibilityStatus::granted:
                line = L("Accessibility access is granted.");
                break;
            case AccessibilityStatus::notGranted:
                line = L("Accessibility access is not granted.");
                break;
            case AccessibilityStatus::revoked:
                line =
                    L("Accessibility access was granted and is not any more, e.g. after a new signature. Grant it "
                      "again.");
                break;
            case AccessibilityStatus::unsupported:
                break;
        }
    }
    // The status line is shown as secondary while access is missing.
    std::vector<OnboardingElement> page = {
        text(L("With Accessibility, the palette knows what is selected and which window is in front, so it suggests "
               "what fits. Without it every command still runs.")),
        text(line, !complete),
    };
    // The buttons and the note are shown only until access is granted; meanwhile the model's
    // watcher keeps checking.
    if (!complete) {
        page.push_back(buttonRow(
            {{.title = L("Request Access"), .action = OnboardingAction::requestAccess},
             {.title = L("Open Accessibility Settings"), .action = OnboardingAction::openAccessibilitySettings}}));
        page.push_back(note(L("This step is checked as soon as access is granted."), Style::info));
    }
    return page;
}

std::vector<OnboardingElement> hotkeyPage(const OnboardingModel& model) {
    std::vector<OnboardingElement> page = {
        text(SettingsText::paletteShortcutScope(model.settings().hotkeyScope)),
        {.kind = Kind::hotkeyRecorder,
         .problem = HotkeyOwnership::registrationProblem(HotkeyStatus::Purpose::palette(), model.status())},
    };
    // The failure of the last save made by setHotkey.
    if (const auto& error = model.hotkeyError()) page.push_back(note(*error, Style::problem));
    return page;
}

std::vector<OnboardingElement> menuMapPage(const OnboardingModel& model) {
    if (!model.isAvailable(OnboardingStep::menuMap)) return {text(SettingsText::noMenuMap())};
    const bool running = model.isRunning(Job::buildMenuMap);
    // The title reads Rebuild once any map exists, whether from this window or from the engine.
    std::vector<OnboardingElement> page = {
        text(L("Reading Cubase's menus once lets the palette show menu paths and dim commands that are not available "
               "now.")),
        note(L("Cubase must be running with the transport stopped; it pauses briefly while its menus are read. You "
               "can do this later in Settings › Cubase."),
             Style::info),
        buttonRow({{.title = model.isComplete(OnboardingStep::menuMap) ? L("Rebuild Menu Map") : L("Build Menu Map"),
                    .action = OnboardingAction::buildMenuMap,
                    .isEnabled = model.status().cubase.has_value() && !running}},
                  running),
    };
    // A build from this window goes before the one in the engine status.
    if (const auto& result = model.menuMapResult())
        page.push_back(text(SettingsText::menuMapCoverage(*result)));
    else if (const auto& map = model.status().menuMap)
        page.push_back(text(SettingsText::menuMapCoverage(*map)));
    // Set only when the last build from this window threw.
    if (const auto& error = model.menuMapError()) page.push_back(note(*error, Style::problem));
    return page;
}

}  // namespace

// Each step has one builder; a value outside the enum gives an empty page.
std::vector<OnboardingElement> elements(const OnboardingModel& model, OnboardingStep step) {
    switch (step) {
        case OnboardingStep::cubase:
            return cubasePage(model);
        case OnboardingStep::script:
            return scriptPage(model);
        case OnboardingStep::connect:
            return connectPage(model);
        case OnboardingStep::accessibility:
            return accessibilityPage(model);
        case OnboardingStep::hotkey:
            return hotkeyPage(model);
        case OnboardingStep::menuMap:
            return menuMapPage(model);
    }
    return {};
}

std::string heading(const OnboardingModel& model, OnboardingStep step) {
    // An unavailable step shows its bare name instead of asking for something this desktop cannot
    // do.
    return model.isAvailable(step) ? OnboardingSteps::heading(step) : OnboardingSteps::title(step);
}

OnboardingFooter footer(const OnboardingModel& model) {
    const OnboardingStep step = model.step();
    // Back is hidden only on the first step.
    OnboardingFooter footer{.showsBack = step != OnboardingStep::cubase};
    // The last step always finishes the setup, even when it was not done.
    if (step == OnboardingStep::menuMap) {
        footer.forwardTitle = L("Done");
        footer.forwardFinishes = true;
    } else if (OnboardingSteps::isOptional(step) && model.isAvailable(step) && !model.isComplete(step)) {
        footer.forwardTitle = L("Skip");
    } else {
        footer.forwardTitle = L("Next");
    }
    return footer;
}

std::string runningText(const CubaseStatus& cubase) {
    const auto& installation = cubase.installation;
    // Only the nuendo product value changes the name; every other value gets the default name.
    const char* product = installation.product == CubaseProduct::nuendo ? "Nuendo" : "Cubase";
    // Without a version text the major number stands in: majorVersion 14 gives "14".
    const std::string version =
        installation.version ? *installation.version : std::to_string(installation.majorVersion);
    return L("%@ %@ is running.", product, version);
}

}  // namespace vexmoor::OnboardingPages
