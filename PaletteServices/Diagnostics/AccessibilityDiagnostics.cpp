#include "PaletteServices/Diagnostics/AccessibilityDiagnostics.hpp"

#include "PaletteServices/Accessibility/AccessibilityPermission.hpp"
#include "PaletteServices/Diagnostics/DiagnosticError.hpp"

#include <algorithm>
#include <array>
#include <thread>

namespace vexmoor::AccessibilityDiagnostics {

namespace {

constexpr std::array<SelectionIndicator, 3> indicatorOrder{
    SelectionIndicator::somethingSelected, SelectionIndicator::audioSelected, SelectionIndicator::midiSelected};

template <class T>
std::optional<T> valueOrAbsent(AXResult<T> result) {
    if (!result.ok()) return std::nullopt;
    return std::move(result).value();
}

void requireTrust(const Environment& environment) {
    if (!environment.isTrusted()) throw DiagnosticError::notTrusted();
}

AXElement application(const Environment& environment, std::int32_t pid) {
    AXElement element = environment.client.applicationElement(pid);
    element.setMessagingTimeout(environment.client.timeout);
    return element;
}

WindowInfo windowInfo(const AXClient& client, const AXElement& window) {
    return {
        .title = valueOrAbsent(client.string(window, AXAttribute::title)),
        .isMain = valueOrAbsent(client.boolean(window, AXAttribute::main)).value_or(false),
        .size = valueOrAbsent(client.size(window)),
        .description = describe(client, window),
    };
}

}  // namespace

AXElement menuBar(const Environment& environment, std::int32_t pid) {
    requireTrust(environment);
    auto bar = environment.client.element(application(environment, pid), AXAttribute::menuBar);
    if (!bar.ok()) throw DiagnosticError::menuBarUnavailable();
    return std::move(bar).value();
}

Environment Environment::live() {
    static const SystemClock clock;
    return {
        .isTrusted = [] { return AccessibilityPermission::isTrusted(); },
        .client = AXClient{.timeout = timeout},
        .clock = &clock,
        .codeSigning = [] { return CodeSigningInfo::current(); },
        .sleep = [](std::chrono::nanoseconds pause) { std::this_thread::sleep_for(pause); },
    };
}

std::string describe(const AXClient& client, const AXElement& element) {
    static constexpr std::array<std::string_view, 5> attributes{"AXRole", "AXSubrole", "AXTitle", "AXDescription",
                                                                "AXRoleDescription"};
    std::string line;
    for (const std::string_view attribute : attributes) {
        const auto value = client.string(element, attribute);
        if (!value.ok() || value.value().empty()) continue;
        if (!line.empty()) line += ' ';
        line += attribute.substr(2);
        line += "=\"" + value.value() + "\"";
    }
    return line;
}

TrustReport trust(const Environment& environment) {
    return {.isTrusted = environment.isTrusted(), .codeSigning = environment.codeSigning()};
}

WindowsReport windows(const Environment& environment, std::int32_t pid, const CubaseUITable& table) {
    requireTrust(environment);
    const AXClient& client = environment.client;
    const AXElement app = application(environment, pid);
    WindowsReport report;

    if (auto main = client.mainWindow(app); main.ok() && main.value()) {
        report.mainWindowTitle = valueOrAbsent(client.string(*main.value(), AXAttribute::title));
    }
    if (auto focused = client.element(app, "AXFocusedWindow"); focused.ok()) {
        report.focusedWindow = windowInfo(client, focused.value());
    }
    for (const AXElement& window : valueOrAbsent(client.elements(app, AXAttribute::windows)).value_or(std::vector<AXElement>{})) {
        report.windows.push_back(windowInfo(client, window));
    }
    report.mainWindowKind = report.mainWindowTitle ? table.windowKind(*report.mainWindowTitle) : WindowKind::unknown;
    if (auto element = client.element(app, "AXFocusedUIElement"); element.ok()) {
        report.focusedElement = describe(client, element.value());
    }
    return report;
}

SelectionReport selection(const Environment& environment, std::int32_t pid, const CubaseUITable& table,
                          int reads) {
    const AXElement bar = menuBar(environment, pid);
    const AXClient& client = environment.client;
    const Clock& clock = *environment.clock;

    struct Found {
        SelectionIndicator indicator;
        MenuPath path;
        std::optional<AXElement> element;
    };
    std::vector<Found> found;
    std::optional<AXElement> undo;

    const auto discoveryStart = clock.monotonicNow();
    for (const SelectionIndicator indicator : indicatorOrder) {
        const auto path = table.indicatorPaths.find(indicator);
        if (path == table.indicatorPaths.end()) continue;
        // A step that fails or finds nothing leaves the indicator unfound.
        std::optional<AXElement> element = bar;
        for (const std::string& component : path->second) {
            auto next = client.child(*element, component);
            element = next.ok() ? std::move(next).value() : std::nullopt;
            if (!element) break;
        }
        found.push_back({indicator, path->second, std::move(element)});
    }
    if (auto item = client.menuItem(bar, table.undoPath); item.ok()) undo = std::move(item).value();
    const auto discovery = clock.monotonicNow() - discoveryStart;

    const int passes = std::max(reads, 1);
    SelectionReport report;
    const auto readStart = clock.monotonicNow();
    for (int pass = 0; pass < passes; ++pass) {
        report.indicators.clear();
        for (const Found& item : found) {
            report.indicators.push_back(
                {.indicator = item.indicator,
                 .path = item.path,
                 .isEnabled = item.element ? valueOrAbsent(client.boolean(*item.element, AXAttribute::enabled))
                                           : std::nullopt});
        }
        report.undoTitle = undo ? valueOrAbsent(client.string(*undo, AXAttribute::title)) : std::nullopt;
    }
    const auto readTime = clock.monotonicNow() - readStart;

    SelectionIndicatorStates states;
    for (const IndicatorState& state : report.indicators) {
        switch (state.indicator) {
        case SelectionIndicator::somethingSelected: states.somethingSelected = state.isEnabled; break;
        case SelectionIndicator::audioSelected: states.audioSelected = state.isEnabled; break;
        case SelectionIndicator::midiSelected: states.midiSelected = state.isEnabled; break;
        }
    }
    report.selection = selectionKind(states);
    report.discovery = std::chrono::duration_cast<std::chrono::nanoseconds>(discovery);
    report.averageRead = std::chrono::duration_cast<std::chrono::nanoseconds>(readTime) / passes;
    return report;
}

MenuSnapshot menuSnapshot(const Environment& environment, std::int32_t pid) {
    const AXElement bar = menuBar(environment, pid);
    std::vector<MenuEntry> entries;
    try {
        environment.client.walkMenu(bar, {}, 0, 5, entries);
    } catch (const AXReadError&) {
        throw DiagnosticError::menuBarUnavailable();
    }
    return MenuSnapshot(std::move(entries));
}

}  // namespace vexmoor::AccessibilityDiagnostics
