// Work off the GUI thread: each job on a thread of its own, its completion
// posted back to the GUI thread. Jobs still running when the runner goes are
// asked to stop and waited for; their completions never run.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <thread>

#include <QObject>

namespace kelvaro::ui {

class BackgroundRunner {
public:
    BackgroundRunner();
    ~BackgroundRunner();
    BackgroundRunner(const BackgroundRunner&) = delete;
    BackgroundRunner& operator=(const BackgroundRunner&) = delete;

    // `done` runs on the GUI thread through `deliver`, which wraps it as a handler call.
    void run(std::function<void(std::stop_token)> work, std::function<void()> done,
             std::function<void(const std::function<void()>&)> deliver);

    // Asks every running job to stop and waits for them; no completion runs afterwards.
    void stop_all();

private:
    std::map<std::uint64_t, std::jthread> workers_;
    std::uint64_t next_job_ = 0;
    // Receives the completions on the GUI thread; deleting it drops those still posted.
    std::unique_ptr<QObject> inbox_;
};

}  // namespace kelvaro::ui
