/*
 * Builds a rig's engine over the real MIDI script transport and the monitor of announced Cubase
 * hosts, then connects a simulated Cubase to it. makeBridgedEngine only swaps those two
 * dependencies before making the engine. launchSimulatedCubase needs that engine started: it
 * installs the script, starts the simulator on the installed script and the bridge socket, and
 * turns the rig until the engine reports connected.
 */
#include "kit/BridgedEngine.hpp"

#include "PaletteServices/Cubase/AppAnnouncement.hpp"
#include "PaletteServices/Engine/MIDIScriptTransport.hpp"
#include "PaletteServices/MIDI/MIDIPortConfiguration.hpp"
#include "PaletteServices/MIDI/MIDISocketBridge.hpp"

#include <gtest/gtest.h>

namespace vexmoor::test {

PaletteEngine& makeBridgedEngine(EngineRig& rig) {
    auto dependencies = rig.services.dependencies();
    auto& main = rig.services.time.executor;
    // The transport and the monitor both run on the rig's main executor, so turnUntil, which turns
    // it and polls its descriptors, is what carries socket traffic.
    dependencies.transport = std::make_shared<MIDIScriptTransport>(
        main, MIDIScriptTransport::productionPorts(MIDIPortConfiguration::production(dependencies.variant),
                                                   rig.services.home.paths()));
    dependencies.monitor = announcedCubaseMonitor(main);
    return rig.make(std::move(dependencies));
}

std::unique_ptr<SimulatedCubase> launchSimulatedCubase(EngineRig& rig, const std::filesystem::path& node,
                                                       Json scenario) {
    // The script must be installed first, because the simulator is pointed at the installed file.
    rig.complete(rig.engine->installScript());
    auto cubase = std::make_unique<SimulatedCubase>(SimulatedCubase::Options{
        .node = node,
        .script = rig.services.home.scriptDirectory() / std::string(scriptFileName(AppVariant::development)),
        .scenario = std::move(scenario),
        .bridgeSocket = rig.services.home.paths().root / MIDISocketBridge::socketFileName,
        .announcements = AnnouncementFolder::defaultPath(),
    });
    // With no tick, virtual time stays put and the loop sleeps 1 ms between empty turns, for up to
    // 20 real seconds. On failure this records a nonfatal failure and the simulator is still
    // returned.
    EXPECT_TRUE(rig.turnUntil([&] { return rig.connection() == ConnectionState::connected; }))
        << "the script in the simulator never said hello; the engine is " << toString(rig.connection())
        << ", the simulator said:\n"
        << cubase->describe();
    return cubase;
}

}  // namespace vexmoor::test
