#pragma once

#include "PaletteCore/Async/Executor.hpp"
#include "PaletteServices/Cubase/Workspace.hpp"

#include <algorithm>
#include <memory>

namespace vexmoor {

// A workspace whose applications the test sets. Notices go out through the
// executor, like the system's, to the observers registered when they are
// sent; an observation that ended before delivery hears nothing.
class FakeWorkspace final : public Workspace {
public:
    explicit FakeWorkspace(Executor& executor) : executor_(executor) {}

    std::vector<RunningApplication> runningApplications() override { return applications; }
    std::optional<std::int32_t> frontmostApplicationPID() override { return frontmostPID; }

    Observation observe(Observer observer) override {
        auto entry = std::make_shared<Entry>(Entry{std::move(observer)});
        entries_.push_back(entry);
        ++observeCount;
        return Observation([this, weak = std::weak_ptr<Entry>(entry)] {
            if (auto e = weak.lock()) {
                e->active = false;
                std::erase(entries_, e);
            }
        });
    }

    // Adds the application (optionally making it front-most) and sends the
    // launch notice, with or without the application.
    void launch(RunningApplication application, bool frontmost = false, bool withApplication = true) {
        applications.push_back(application);
        if (frontmost) frontmostPID = application.pid;
        send([application, withApplication](Entry& e) {
            e.observer.launched(withApplication ? std::optional(application) : std::nullopt);
        });
    }
    // Removes the application; the front-most pid is left as the test set
    // it, as the system may still name a process that just quit.
    void terminate(std::int32_t pid, bool withApplication = true) {
        std::optional<RunningApplication> gone;
        for (const auto& a : applications)
            if (a.pid == pid) gone = a;
        std::erase_if(applications, [&](const auto& a) { return a.pid == pid; });
        if (!gone) gone = RunningApplication{.pid = pid};
        send([gone, withApplication](Entry& e) { e.observer.terminated(withApplication ? gone : std::nullopt); });
    }
    // Makes `pid` front-most and sends the activation notice, carrying the
    // pid unless `withPID` is false.
    void activate(std::optional<std::int32_t> pid, bool withPID = true) {
        frontmostPID = pid;
        send([pid, withPID](Entry& e) { e.observer.activated(withPID ? pid : std::nullopt); });
    }

    std::vector<RunningApplication> applications;
    std::optional<std::int32_t> frontmostPID;
    int observeCount = 0;
    std::size_t observerCount() const { return entries_.size(); }

private:
    struct Entry {
        Observer observer;
        bool active = true;
    };

    template <class F>
    void send(F deliver) {
        for (const auto& entry : entries_)
            executor_.post([weak = std::weak_ptr<Entry>(entry), deliver] {
                auto e = weak.lock();
                if (e && e->active) deliver(*e);
            });
    }

    Executor& executor_;
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace vexmoor
