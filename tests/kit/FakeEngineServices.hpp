#pragma once

#include "PaletteServices/Engine/EngineDependencies.hpp"
#include "kit/EngineHome.hpp"
#include "kit/EventLog.hpp"
#include "kit/FailingWriter.hpp"
#include "kit/FakeAXReader.hpp"
#include "kit/FakeHotKeys.hpp"
#include "kit/FakeMonitor.hpp"
#include "kit/FakeScript.hpp"
#include "kit/FakeSystemServices.hpp"
#include "kit/FakeTransport.hpp"
#include "kit/FakeWatcherFactory.hpp"
#include "kit/HeldWorker.hpp"
#include "kit/TemplateLoaders.hpp"
#include "kit/VirtualTime.hpp"

#include <memory>

namespace vexmoor::test {

// Every service the engine is built from, faked, on virtual time, in a
// temporary home. Members are public: change an answer, read a record,
// then hand the engine dependencies(). Declared in the order they must be
// made and destroyed: the time first, so it outlives the rest.
struct FakeEngineServices {
    explicit FakeEngineServices(AppVariant variant = AppVariant::development);

    VirtualTime time;
    // What the transport, hot keys, monitor, system and Accessibility
    // fakes were asked to do, in one order.
    std::shared_ptr<EventLog> events = std::make_shared<EventLog>();
    EngineHome home;
    std::shared_ptr<FakeTransport> transport;
    FakeScript script;
    std::shared_ptr<FakeHotKeys> hotKeys;
    std::shared_ptr<FakeAXReader> accessibility;
    std::shared_ptr<FakeMonitor> monitor;
    FakeWatcherFactory watchers;
    std::shared_ptr<FakeSystemServices> system;
    FailingWriter writer;
    EngineDependencies::TemplateLoader loadTemplate;
    std::shared_ptr<HeldWorker> worker;

    // The record over these services; each call gives the same services.
    EngineDependencies dependencies();

private:
    AppVariant variant_;
};

}  // namespace vexmoor::test
