/*
 * Turns the settings model's engine status and running jobs into the Cubase tab's form. `of` fills
 * the sections in order: Cubase, script, catalog, menu map, accessibility. The accessibility step
 * runs last and can overwrite the menu-map text. The file-local helpers map each status enum to
 * one localized sentence, and `cubaseTabDate` adapts the locale's own formats rather than using a
 * fixed pattern. Numbers go through `count`, so grouping follows the given locale.
 */
#include "Vexmoor/Settings/CubaseTabForm.hpp"

#include "PaletteCore/Support/EnumNames.hpp"
#include "PaletteCore/Support/ISODate.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Settings/CubaseTabJobs.hpp"
#include "Vexmoor/Settings/MenuMapCoverage.hpp"
#include "Vexmoor/Settings/SettingsModel.hpp"
#include "Vexmoor/Settings/SettingsText.hpp"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace vexmoor {
namespace {

// An abbreviated date and a shortened time: the locale's long date without
// its weekday and with the month abbreviated ("Jun 1, 2026", "1 de jun de
// 2026"), and its short time without seconds ("9:05 PM", "21:05").
std::string cubaseTabDate(Date date, const QLocale& locale) {
    // Strips the four-letter weekday token with an optional trailing comma or period and the
    // blanks after it. For a format such as "dddd, MMMM d, yyyy" it leaves "MMMM d, yyyy", which
    // the month step below turns into "MMM d, yyyy".
    static const QRegularExpression weekday(R"(d{4}[,.]?\s*)");
    // Drops a seconds field with its separator, so a format such as "h:mm:ss AP" becomes "h:mm
    // AP". Formats without seconds pass through unchanged.
    static const QRegularExpression seconds(R"([:.]ss)");
    QString dateFormat = locale.dateFormat(QLocale::LongFormat).remove(weekday).replace("MMMM", "MMM").trimmed();
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat).remove(seconds);
    // The date and the time are both taken from the local-time conversion, so they agree on the
    // user's time zone, including near midnight.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(millisecondsSince1970(date)).toLocalTime();
    return (locale.toString(time.date(), dateFormat) + ", " + locale.toString(time.time(), timeFormat)).toStdString();
}

std::string cubaseDocumentsText(DocumentsAccess access) {
    switch (access) {
        case DocumentsAccess::unknown: return L("Nothing was written to Documents yet.");
        case DocumentsAccess::granted: return L("Vexmoor can write the script to Documents.");
        case DocumentsAccess::denied:
            return L("Vexmoor cannot write to the Documents folder. Allow it in System Settings › Privacy & Security "
                     "› Files and Folders.");
    }
    // Reached only for a value outside the enumerators, which yields an empty text; the three
    // helpers below end the same way.
    return {};
}

std::string cubasePortsText(const PortsStatus& ports) {
    switch (ports.kind) {
        case PortsStatus::Kind::ok: return L("The MIDI ports are ready.");
        case PortsStatus::Kind::busy: return L("Another process uses the Vexmoor ports, such as the test bench daemon.");
        case PortsStatus::Kind::failed: return L("The MIDI ports could not be created.");
    }
    return {};
}

std::string cubasePluginSourceText(CatalogStatus::PluginsState plugins) {
    switch (plugins) {
        case CatalogStatus::PluginsState::ok: return L("Plug-ins come from Cubase's plug-in caches.");
        case CatalogStatus::PluginsState::noCache: return L("No plug-in cache was found: plug-ins come from the script.");
        case CatalogStatus::PluginsState::noAPI: return L("No plug-ins: there is no cache and the script cannot list them.");
    }
    return {};
}

std::string cubaseAccessibilityText(AccessibilityStatus status) {
    switch (status) {
        case AccessibilityStatus::granted: return L("Accessibility access is granted.");
        case AccessibilityStatus::notGranted: return L("Accessibility access is not granted.");
        case AccessibilityStatus::revoked:
            return L("Accessibility access was granted and is not any more, e.g. after a new signature. Grant it again.");
        case AccessibilityStatus::unsupported: return SettingsText::noAccessibility();
    }
    return {};
}

}  // namespace

std::string CubaseTabForm::count(long long value, const QLocale& locale) {
    // Works on a copy, so the caller's locale keeps its options. Clearing OmitGroupSeparator
    // forces grouping even when the given locale omits it; with English grouping, 12345 becomes
    // "12,345".
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(value).toStdString();
}

CubaseTabForm CubaseTabForm::of(const SettingsModel& model, const QLocale& locale) {
    const EngineStatus& status = model.status();
    const auto& jobs = model.runningJobs();
    // A job counts as running while the model lists it among its running jobs.
    const auto running = [&](SettingsModel::Job job) { return jobs.contains(job); };
    CubaseTabForm form;

    // The Cubase section gets either its rows or the absent text, never both.
    if (const auto& cubase = status.cubase) {
        const auto& installation = cubase->installation;
        // Product and architecture names are shown as they are, untranslated.
        form.cubaseRows.push_back({L("Product"), std::string(toString(installation.product)), {}});
        // Without a full version string, the major version alone is shown; for example, 14 reads
        // "14".
        form.cubaseRows.push_back(
            {L("Version"), installation.version.value_or(std::to_string(installation.majorVersion)), {}});
        form.cubaseRows.push_back({L("Architecture"), std::string(toString(cubase->architecture)), {}});
        // The path in the third field makes this a folder row with a reveal button; the other rows
        // leave it empty.
        form.cubaseRows.push_back({L("Preferences"), cubase->preferencesDirectory.string(), cubase->preferencesDirectory});
        form.cubaseRows.push_back({L("Scripts"), cubase->scriptDirectory.string(), cubase->scriptDirectory});
        form.cubaseRows.push_back({L("Cubase language"), cubase->language.value_or(L("Unknown")), {}});
        form.languageWarning = SettingsText::languageWarning(status);
    } else {
        form.cubaseAbsentText = SettingsText::connection(status.connection);
    }

    // Computed once: it decides both the Open Manager button and the manual-reload note, and an
    // empty result gives neither.
    const auto reload = CubaseTabJobs::scriptReload(status);
    form.scriptRows.push_back({L("State"), CubaseTabJobs::scriptSummary(status), {}});
    if (const auto& hello = status.script.loaded) {
        form.scriptRows.push_back(
            {L("Loaded script"), L("Protocol %ld · revision %ld", hello->proto.value_or(0), hello->scriptRev.value_or(0)), {}});
        // The note appears only when at least one command was refused; `plural` picks the wording
        // by the count, so 1 takes the singular sentence.
        if (const std::size_t refused = hello->bindErrors.size(); refused > 0)
            form.bindErrorsNote = L(plural(refused, "Cubase refused %ld command of the script.",
                                           "Cubase refused %ld commands of the script."),
                                    refused);
    }
    form.scriptRows.push_back({L("Documents folder"), cubaseDocumentsText(status.documents), {}});
    form.scriptRows.push_back({L("MIDI ports"), cubasePortsText(status.ports), {}});
    form.installTitle = status.script.isInstalled ? L("Reinstall Script") : L("Install Script…");
    // Only a running install disables Install; a running optimization leaves it enabled, though
    // the section still shows as busy.
    form.installEnabled = !running(SettingsModel::Job::installScript);
    // Optimizing needs an installed script as well as no optimization already running.
    form.optimizeEnabled = status.script.isInstalled && !running(SettingsModel::Job::optimizeHotCommands);
    form.showsOpenManager = reload == CubaseTabJobs::ScriptReload::fromApp;
    form.scriptBusy = running(SettingsModel::Job::installScript) || running(SettingsModel::Job::optimizeHotCommands);
    if (reload == CubaseTabJobs::ScriptReload::manual)
        form.manualReloadNote = L("In Cubase, choose Studio › MIDI Remote Manager and reload the scripts.");

    const CatalogStatus& catalog = status.catalog;
    form.catalogRows.push_back({L("State"), SettingsText::catalog(catalog.state), {}});
    form.catalogRows.push_back({L("Commands"), count(catalog.commandCount, locale), {}});
    form.catalogRows.push_back({L("Plug-ins"), count(catalog.pluginCount, locale), {}});
    form.catalogRows.push_back({L("Plug-in source"), cubasePluginSourceText(catalog.plugins), {}});
    // An absent fingerprint shows a dash instead of an empty value.
    form.catalogRows.push_back({L("Fingerprint"), catalog.fingerprint.value_or("—"), {}});
    // The Read row exists only once the catalog has a build time, so the section has four or five
    // rows.
    if (catalog.builtAt) form.catalogRows.push_back({L("Read"), cubaseTabDate(*catalog.builtAt, locale), {}});

    if (const auto& map = status.menuMap) {
        form.menuMapRows.push_back({L("Coverage"), SettingsModel::menuMapCoverage(*map), {}});
        form.menuMapRows.push_back({L("Built"), cubaseTabDate(map->builtAt, locale), {}});
    } else {
        form.noMenuMapText = L("No menu map yet.");
    }
    form.buildTitle = status.menuMap ? L("Rebuild Menu Map") : L("Build Menu Map");
    form.menuMapBusy = running(SettingsModel::Job::buildMenuMap);
    // A build needs a running Cubase and no build in progress; the title above changes only with
    // whether a map exists.
    form.buildEnabled = status.cubase.has_value() && !form.menuMapBusy;

    form.accessibilityText = cubaseAccessibilityText(status.accessibility);
    form.offersAccessibility = status.accessibility != AccessibilityStatus::unsupported;
    // Request Access shows for a status of not granted or revoked: one that is supported but not
    // granted.
    form.showsRequestAccess = form.offersAccessibility && status.accessibility != AccessibilityStatus::granted;
    // This must come after the menu-map section. It replaces that section's text even when a map
    // exists, so on such a desktop the text is set alongside any map rows.
    if (!form.offersAccessibility) form.noMenuMapText = SettingsText::noMenuMap();
    if (status.accessibility == AccessibilityStatus::revoked)
        form.revokedNote = L("If it still fails, remove Vexmoor from the list in System Settings and add it again.");
    return form;
}

}  // namespace vexmoor
