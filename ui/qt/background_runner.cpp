#include "ui/qt/background_runner.h"

namespace kelvaro::ui {

BackgroundRunner::BackgroundRunner() : inbox_(std::make_unique<QObject>()) {}

BackgroundRunner::~BackgroundRunner() { stop_all(); }

void BackgroundRunner::run(std::function<void(std::stop_token)> work, std::function<void()> done,
                           std::function<void(const std::function<void()>&)> deliver)
{
    if (!inbox_) return;
    const std::uint64_t job = ++next_job_;
    QObject* inbox = inbox_.get();
    auto complete = [this, job, done = std::move(done), deliver = std::move(deliver)] {
        workers_.erase(job);  // joins the thread, which has nothing left to do
        if (done) deliver(done);
    };
    workers_.emplace(job, std::jthread([work = std::move(work), inbox, complete = std::move(complete)](
                                           std::stop_token stop) mutable {
        work(stop);
        if (!stop.stop_requested()) QMetaObject::invokeMethod(inbox, std::move(complete), Qt::QueuedConnection);
    }));
}

void BackgroundRunner::stop_all()
{
    for (auto& [job, worker] : workers_) worker.request_stop();
    workers_.clear();  // joins: after this no thread can post any more
    // Completions posted meanwhile are dropped with the inbox.
    inbox_.reset();
}

}  // namespace kelvaro::ui
