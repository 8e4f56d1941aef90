#include "Vexmoor/App/AppCore.hpp"

#include "PaletteCore/Async/Clock.hpp"
#include "PaletteCore/Model/AppBuild.hpp"
#include "PaletteCore/Persistence/StagedFileSweep.hpp"
#include "PaletteCore/Presentation/PalettePresenting.hpp"
#include "PaletteServices/CLIHandlers/CLICommandRouter.hpp"
#include "PaletteServices/Diagnostics/CLIDiagnosticsBackend.hpp"
#include "PaletteServices/Engine/EngineDependencies.hpp"
#include "PaletteServices/Engine/ErrorText.hpp"
#include "PaletteServices/Engine/PaletteEngine.hpp"
#include "PaletteServices/IPC/CLIServer.hpp"
#include "PaletteServices/System/CLISocketError.hpp"
#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/System/SerialQueue.hpp"
#include "Vexmoor/App/QuitSignals.hpp"

#include <cstring>
#include <exception>

namespace vexmoor {

namespace {

const Clock& appCoreClock() {
    static const SystemClock clock;
    return clock;
}

// The error's own form, and the system's words for a failed call.
std::string socketFailure(const std::exception& error) {
    std::string reason = error.what();
    if (const auto* socket = dynamic_cast<const CLISocketError*>(&error))
        if (const auto* posix = socket->as<CLISocketError::Posix>())
            reason += std::string(" (") + std::strerror(posix->errorNumber) + ")";
    return reason;
}

}  // namespace

AppCore::AppCore(Executor& main, AppVariant variant, AppPaths paths, std::function<void()> terminate)
    : main_(main), variant_(variant), paths_(std::move(paths)), terminate_(std::move(terminate)) {}

AppCore::~AppCore() { shutdown(); }

void AppCore::create(std::shared_ptr<X11Connection> x11, std::function<std::vector<Rect>()> screens,
                     std::function<Rect(const Rect&)> fromWindowList) {
    engine_ = PaletteEngine::make(EngineDependencies::production(main_, std::move(x11), variant_, paths_,
                                                                 std::move(screens), std::move(fromWindowList)));
    // The engine's own Quit ends here too, after it stopped.
    engine_->setAppHooks({.terminate = [this] {
        if (terminate_) terminate_();
    }});
    // The rows of `find` are ranked there, away from the windows.
    finder_ = std::make_unique<SerialQueue>("ad.tesk.Vexmoor.find");
    // `status` reports the version and build the About window shows.
    router_ = CLICommandRouter::make(engine_, paths_, CLIDiagnosticsBackend::live(), main_, *finder_, appCoreClock(),
                                     {.version = std::string(builtVersion()), .build = std::string(builtBuildNumber())});
    // One build string for the hello and the tool's comparison.
    server_ = std::make_unique<CLIServer>(main_, paths_.socket().string(), std::string(builtBuildNumber()),
                                          router_->requestHandler());
    router_->setQuitFlush([server = server_.get()] { server->writePendingOutput(CLICommandRouter::quitFlushLimit); });
    quitSignals_ = std::make_unique<QuitSignals>(main_, [this] { quit(); });
}

void AppCore::start(const std::weak_ptr<PalettePresenting>& toasts) {
    try {
        paths_.createRoot();
        removeLeftoverStagedFiles();
        server_->start();
    } catch (const std::exception& error) {
        socketProblem_ =
            "Vexmoor: the CLI socket at " + paths_.socket().string() + " is not available: " + socketFailure(error);
        Log("app").error(*socketProblem_);
        socketNotice_ = ErrorText::unservedControlSocket(error);
    }
    engine_->start();
    // As the documents refused at start are: the app runs on, and says why
    // the tool cannot reach it.
    if (auto presenter = toasts.lock(); presenter && socketNotice_)
        presenter->show(
            Toast{.id = std::string(Toast::controlSocketID), .kind = Toast::Kind::error, .text = *socketNotice_});
}

void AppCore::removeLeftoverStagedFiles() {
    logStagedSweep(StagedFileSweep::inDataFolder(paths_, appCoreClock().wallNow()), Log("app"));
}

void AppCore::quit() {
    if (engine_) engine_->quit();
}

void AppCore::shutdown() {
    quitSignals_.reset();
    if (server_) server_->stop();
    if (engine_) engine_->stop();
}

bool AppCore::isServing() const { return server_ && server_->isRunning(); }

}  // namespace vexmoor
