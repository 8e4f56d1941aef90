#pragma once

#include "kit/EngineRig.hpp"
#include "kit/SimulatedCubase.hpp"

#include <filesystem>
#include <memory>

namespace vexmoor::test {

// The rig's engine (not started) over the real MIDI socket bridge of its
// data folder, seeing Cubase through the real monitor of announced hosts;
// the other services stay the kit's fakes on virtual time.
PaletteEngine& makeBridgedEngine(EngineRig& rig);

// With the rig's engine started: installs the script, starts a Cubase
// playing `scenario` in the simulator with it, and turns the rig until the
// engine is connected to it. The test fails when it does not connect.
std::unique_ptr<SimulatedCubase> launchSimulatedCubase(EngineRig& rig, const std::filesystem::path& node,
                                                       Json scenario);

}  // namespace vexmoor::test
