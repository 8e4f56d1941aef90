#pragma once

#include "PaletteCore/Model/KeyCombo.hpp"
#include "Vexmoor/Controls/KeyComboFormatter.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vexmoor {

class PaletteEngineAPI;

// The recording state of one hot-key recorder. At most one model in the
// app records at a time, and the app's global hot keys stay suspended
// exactly while one does, so pressing the current palette combination
// reaches the recorder instead of opening the palette. Every way out of
// recording resumes them, destruction included. Main thread only.
class HotkeyRecorderModel {
public:
    // Mac key codes the recorder treats specially when pressed alone.
    static constexpr std::uint16_t escapeKeyCode = 53;
    static constexpr std::uint16_t deleteKeyCode = 51;
    static constexpr std::uint16_t forwardDeleteKeyCode = 117;

    // What a recorder's host decides.
    struct Host {
        bool allowsClearing = false;
        // A text refuses the combination and is shown as the refusal.
        std::function<std::optional<std::string>(const KeyCombo&)> isTaken;
        // The accepted combination, or none when the user cleared it.
        std::function<void(std::optional<KeyCombo>)> onChange;
    };

    HotkeyRecorderModel(std::shared_ptr<PaletteEngineAPI> engine, KeyComboFormatter formatter);
    ~HotkeyRecorderModel();
    HotkeyRecorderModel(const HotkeyRecorderModel&) = delete;
    HotkeyRecorderModel& operator=(const HotkeyRecorderModel&) = delete;

    // The model recording now, if any.
    static HotkeyRecorderModel* capturing();

    bool isRecording() const { return isRecording_; }
    KeyModifiers heldModifiers() const { return heldModifiers_; }
    const std::optional<std::string>& rejection() const { return rejection_; }
    const KeyComboFormatter& formatter() const { return formatter_; }

    // Called after an observed field took a different value.
    std::function<void()> didChange;

    // Stops any other recorder first; nothing while already recording.
    void start();
    // Keeps the rejection; nothing while not recording.
    void stop();
    void modifiersChanged(KeyModifiers modifiers);
    // A key pressed while recording; ignored otherwise.
    void keyPressed(const KeyCombo& key, const Host& host);

    // The Cubase commands on the combination's keystroke, as a warning.
    std::optional<std::string> conflictWarning(const KeyCombo& combo) const;
    // The recorder button's title for the combination shown.
    std::string buttonLabel(const std::optional<KeyCombo>& combo) const;

private:
    void setHeldModifiers(KeyModifiers modifiers);
    void setRejection(std::optional<std::string> rejection);
    void changed();

    std::shared_ptr<PaletteEngineAPI> engine_;
    KeyComboFormatter formatter_;
    bool isRecording_ = false;
    KeyModifiers heldModifiers_;
    std::optional<std::string> rejection_;
};

}  // namespace vexmoor
