#pragma once

#include "PaletteCore/Async/Executor.hpp"
#include "PaletteCore/Async/FdWatch.hpp"
#include "PaletteCore/Support/FileDescriptor.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

// What every executor promises alike, checked the same way for each.
namespace vexmoor::test {

// Posts once more when destroyed, as a task being unwound may; what it
// posts logs "tail destroyed" when it goes.
struct PostsWhenDestroyed {
    PostsWhenDestroyed(Executor& executor, std::vector<std::string>& log) : executor(executor), log(log) {}
    PostsWhenDestroyed(const PostsWhenDestroyed&) = delete;
    PostsWhenDestroyed& operator=(const PostsWhenDestroyed&) = delete;
    ~PostsWhenDestroyed() {
        executor.post([&log = log, tail = std::shared_ptr<void>(nullptr, [&log = log](void*) {
                                       log.push_back("tail destroyed");
                                   })] { log.push_back("ran"); });
    }
    Executor& executor;
    std::vector<std::string>& log;
};

// An executor going away destroys the work it holds unrun (posted
// functions, timers, watches), including what that work posts while it
// goes; a watch handle outliving it is harmless.
template <class AnExecutor>
void expectHeldWorkDestroyedUnrun() {
    using namespace std::chrono_literals;
    std::vector<std::string> log;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const FileDescriptor reading(ends[0]), writing(ends[1]);
    FdWatch watch;
    {
        AnExecutor executor;
        executor.post([&log, guard = std::make_shared<PostsWhenDestroyed>(executor, log)] { log.push_back("ran"); });
        executor.postAfter(1s, [&] { log.push_back("ran"); });
        watch = executor.watch(writing.get(), FdEvent::writable, [&] { log.push_back("ran"); });
    }
    EXPECT_EQ(log, std::vector<std::string>{"tail destroyed"});
    EXPECT_FALSE(watch.isActive());
    watch.remove();
}

}  // namespace vexmoor::test
