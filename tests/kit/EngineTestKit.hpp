#pragma once

// The engine's test kit: fakes of every service the engine is built from,
// on virtual time, for the tests of the engine and what it drives. Services
// tests link it (library PaletteServicesTesting); no program of the product
// does.
//
// Most tests start from FakeEngineServices, which makes all of them in a
// temporary home and hands them out as one EngineDependencies record:
//
//   test::FakeEngineServices services;
//   services.home.installPreferences();            // a small Cubase 14
//   services.monitor->alreadyRunning(test::cubaseApplication(42), true);
//   EngineDependencies dependencies = services.dependencies();
//   ... build what is under test from them, then:
//   services.time.runUntilIdle();                    // answers arrive
//   services.time.advance(1500ms);                   // time-outs fire
//
// The pieces, each usable alone:
// - VirtualTime: a ManualExecutor (the main thread, turned by the test)
//   and a VirtualScheduler over it that records every delay asked for;
//   runUntil() waits for what another thread hands back.
// - EngineRig (kit/EngineRig.hpp): a real engine over FakeEngineServices,
//   its changes recorded, with a running Cubase and script messages a call
//   away.
// - FakeTransport: the MIDI ports in memory. Records what is sent, can
//   refuse to open or send, and delivers the peer's frames on a later turn,
//   dropping those still on their way when it closes or reopens.
// - FakeScript: the script on the far side; answers pings, cancels and
//   requests as the real one does, in chunked reply frames; can hold its
//   answers (hold, answerNext, release), ignore an op (time-outs) or answer
//   one the test's way (setAnswer); sends hello, bye and any message.
// - FakeHotKeys: the real hot-key center over grabs in memory; refuse a
//   key code, press a combination.
// - FakeAXReader: Accessibility as a table of answers, recording calls;
//   readerOver(FakeAccessibility) gives the real reader over a fake table.
// - FakeDiagnosticsBackend: the Accessibility diagnostics' backend as
//   answers that may throw, calls recorded with their thread's name; a lag
//   measurement can be held until released or stopped.
// - FakeMonitor: the real Cubase monitor over a workspace the test drives
//   (alreadyRunning, launch, quit, activate); changes come in the real order.
// - FakeWatcherFactory: folder watchers that watch nothing; deliver changes.
// - FakeSystemServices: trust, screens, key characters, footprint as set;
//   opened addresses and folders recorded; activities counted.
// - TemplateLoaders: the source tree's template, a given text, or missing.
// - EngineHome: temporary HOME and XDG folders, the data folder, and a
//   fixture Cubase preferences folder to install.
// - FailingWriter: the engine's file writer, refusing writes below chosen
//   folders with EACCES as the system would for a non-root user.
// - RecordingEventTarget: a control connection keeping the events a
//   handler streams; closing it stands for a client that went.
// - RecordingPresenter: the palette front end, recording what it is told.
// - LogLines: the lines a test::LogCapture caught, by category and level.
// - FakeDirectoryListing: folders listed as the test sets them.
// - EventLog: one ordered list of what the fakes were asked to do, shared
//   by those FakeEngineServices makes ("monitor.start", "transport.open").
// - HeldWorker: the engine's background worker on the main thread; it can
//   hold jobs and run them in any order.
// - BusyUsageFiles: the usage store's queue held by a file call until the
//   test releases it.
// - ObserverTrackingEngine (included on its own): an engine seen through
//   its interface, forwarding everything and keeping the observers added
//   through it until they are removed.
//
// For end-to-end tests (node.js on PATH), included on their own:
// - SimulatedCubase: the installed script in the host simulator, wired to
//   the app's MIDI socket bridge and announced to the monitor as a running
//   Cubase; its records of what the script did; quit() ends it.
// - BridgedEngine: an EngineRig's engine over the real bridge and the
//   monitor of announced hosts, and a simulated Cubase it connects to.
// - HeadlessHost: the app without windows on a run loop of its own (engine,
//   router, control server, bridge) on real time, for the built tool.

#include "kit/BusyUsageFiles.hpp"
#include "kit/EngineHome.hpp"
#include "kit/EventLog.hpp"
#include "kit/FailingWriter.hpp"
#include "kit/FakeDirectoryListing.hpp"
#include "kit/FakeDiagnosticsBackend.hpp"
#include "kit/FakeAXReader.hpp"
#include "kit/FakeEngineServices.hpp"
#include "kit/FakeHotKeys.hpp"
#include "kit/FakeMonitor.hpp"
#include "kit/FakeScript.hpp"
#include "kit/FakeSystemServices.hpp"
#include "kit/FakeTransport.hpp"
#include "kit/FakeWatcherFactory.hpp"
#include "kit/HeldWorker.hpp"
#include "kit/LogLines.hpp"
#include "kit/RecordingEventTarget.hpp"
#include "kit/RecordingPresenter.hpp"
#include "kit/TemplateLoaders.hpp"
#include "kit/VirtualTime.hpp"
