/*
 * Builds every fake over the single virtual-time executor and points the logging fakes at the
 * shared event log, then packs them into the engine's dependency record.
 */
#include "kit/FakeEngineServices.hpp"

namespace vexmoor::test {

// Members are initialised in declaration order, so transport exists before script hooks its
// onSent.
FakeEngineServices::FakeEngineServices(AppVariant variant)
    : home(variant),
      transport(std::make_shared<FakeTransport>(time.executor)),
      script(*transport),
      hotKeys(std::make_shared<FakeHotKeys>(time.executor)),
      accessibility(std::make_shared<FakeAXReader>()),
      monitor(std::make_shared<FakeMonitor>(time.executor)),
      watchers(time.executor),
      system(std::make_shared<FakeSystemServices>()),
      loadTemplate(sourceTemplateLoader()),
      worker(std::make_shared<HeldWorker>(time.executor)),
      variant_(variant) {
    transport->events = events;
    hotKeys->events = events;
    accessibility->events = events;
    monitor->events = events;
    system->events = events;
}

// Each call makes a new FileSystemDirectoryListing, which lists the real file system. The executor
// and clock entries point into this object, so the record must not outlive it.
EngineDependencies FakeEngineServices::dependencies() {
    return EngineDependencies{
        .variant = variant_,
        .paths = home.paths(),
        .home = home.home(),
        .transport = transport,
        .hotKeys = hotKeys,
        .accessibility = accessibility,
        .monitor = monitor,
        .makeFileWatcher = watchers.factory(),
        .scheduler = time.scheduler,
        .system = system,
        .loadTemplate = loadTemplate,
        .listing = std::make_shared<FileSystemDirectoryListing>(),
        .executor = &time.executor,
        .clock = &time.clock(),
        .writeFile = writer.writer(),
        .worker = worker,
    };
}

}  // namespace vexmoor::test
