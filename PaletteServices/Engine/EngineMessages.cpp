/*
 * Turns each error code and connection state into its localized text and optional fix, with one
 * switch per enum. message localizes an English key through L and passes the fix through
 * EngineFix::offered. Texts both switches use are shared constants, so one sentence is one
 * localization key. A value outside the enum skips the switch and is shown under its enum name.
 */
#include "PaletteServices/Engine/EngineMessages.hpp"

#include "PaletteCore/Support/Localization.hpp"

namespace vexmoor::EngineMessages {
namespace {

// Texts that the code and state tables share are one key each.
constexpr std::string_view cubaseNotRunningText = "Cubase is not running.";
// Both describe overloads show this for multipleInstances, whether it arrives as an error code or
// as a state.
constexpr std::string_view multipleInstancesText = "More than one Cubase or Nuendo is running. Quit all but one.";
constexpr std::string_view scriptOutdatedText =
    "Cubase runs an older script. Reload the scripts in Studio › MIDI Remote Manager.";

// The fix that opens the settings on the Cubase tab.
EngineFix cubaseSettings() { return EngineFix::openSettings(std::string(cubaseSettingsTab)); }

// `key` is both the English text and the localization key, so changing the wording changes the
// key.
EngineMessage message(std::string_view key, std::optional<EngineFix> fix = std::nullopt) {
    return {L(key), EngineFix::offered(std::move(fix))};
}

}  // namespace

EngineMessage describe(PaletteErrorCode code) {
    using C = PaletteErrorCode;
    switch (code) {
        case C::notConnected:
            return message("Vexmoor is not connected to the MIDI Remote script.");
        case C::scriptOutdated:
            // Same text and fix as the scriptOutdated connection state, so the toast and the
            // status item agree.
            return message(scriptOutdatedText, cubaseSettings());
        case C::hashMismatch:
            return message("The loaded script was generated from another catalog. Reload the MIDI Remote scripts.",
                           EngineFix::openMIDIRemoteManager());
        case C::unknownId:
            return message("Reload the MIDI Remote scripts to use it.", EngineFix::openMIDIRemoteManager());
        case C::obsoleteOp:
            return message("The loaded script does not understand this request. Reload the MIDI Remote scripts.",
                           EngineFix::openMIDIRemoteManager());
        case C::bindFailed:
            return message("Cubase refused to bind this command in the script.");
        case C::noTrack:
            return message("Select a track first.");
        case C::trackChanged:
            return message("The selected track changed. Nothing was done.");
        case C::noInserts:
            return message("This track has no audio inserts.");
        case C::noInstrumentSlot:
            return message("This track has no instrument slot.");
        case C::slotOccupied:
            return message("The slot is occupied. Use ⇧↩ to replace its plug-in.");
        case C::noFreeSlot:
            return message("There is no free insert slot left.");
        case C::pluginRejected:
            return message("Cubase did not accept the plug-in.");
        case C::pluginUnknown:
            return message("Cubase does not know this plug-in.");
        case C::apiUnavailable:
            return message("This version of Cubase does not offer this function.");
        case C::queueFull:
            return message("Too many actions are waiting in Cubase. Try again in a moment.");
        case C::timeout:
            return message("Cubase did not answer in time.");
        case C::cancelled:
            return message("Stopped.");
        case C::cubaseQuit:
            return message("Cubase quit.");
        case C::multipleInstances:
            return message(multipleInstancesText);
        case C::catalogMissing:
            return message("Open and quit Cubase once to create Key Commands.xml.");
        case C::documentsDenied:
            return message(
                "Vexmoor cannot write to Documents. Allow it in System Settings › Privacy & Security › Files and "
                "Folders.",
                EngineFix::allowDocuments());
        case C::portsBusy:
            // ErrorText's MIDI sentence takes this text, so a busy-ports failure reads the same
            // wherever it is shown.
            return message("Another process uses the Vexmoor MIDI ports.");
    }
    // Reached only by a value outside the enum's cases: its name goes through L as a key and no
    // fix is offered.
    return message(toString(code));
}

EngineMessage describe(ConnectionState state) {
    using S = ConnectionState;
    switch (state) {
        case S::cubaseNotRunning:
            return message(cubaseNotRunningText);
        case S::multipleInstances:
            return message(multipleInstancesText);
        case S::scriptNotInstalled:
            // Only scriptNotInstalled offers the install fix; waitingForScript and scriptOutdated
            // both point at the Cubase settings tab.
            return message("The MIDI Remote script is not installed.", EngineFix::installScript());
        case S::waitingForScript:
            return message("Cubase has not loaded the script. Reload the scripts in Studio › MIDI Remote Manager.",
                           cubaseSettings());
        case S::scriptOutdated:
            return message(scriptOutdatedText, cubaseSettings());
        case S::notResponding:
            return message("The MIDI Remote script is not responding.");
        case S::connected:
            return message("Connected.");
    }
    // As in the code switch: an out-of-range state shows its enum name, with no fix.
    return message(toString(state));
}

}  // namespace vexmoor::EngineMessages
