// Threads that each read one file and end on their own, started as requests come. Finished
// threads are joined when the next one starts; joinAll waits for those still running, which
// their owner does before it lets go of what they use.
//
// Threads: start and joinAll from any thread; one lock guards the list and is never held while
// joining.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace prasket::djlink {

class LoaderThreads {
public:
    LoaderThreads() = default;
    ~LoaderThreads() { joinAll(); }
    LoaderThreads(const LoaderThreads&) = delete;
    LoaderThreads& operator=(const LoaderThreads&) = delete;

    void start(std::function<void()> work)
    {
        join(false);
        std::lock_guard<std::mutex> guard(_lock);
        Loader& loader = _loaders.emplace_back();
        loader.thread = std::thread([work = std::move(work), &loader] {
            work();
            loader.done.store(true);
        });
    }
    void joinAll() { join(true); }

private:
    struct Loader {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void join(bool all)
    {
        std::list<Loader> finished;
        {
            std::lock_guard<std::mutex> guard(_lock);
            for (auto it = _loaders.begin(); it != _loaders.end();) {
                const auto next = std::next(it);
                if (all || it->done.load()) finished.splice(finished.end(), _loaders, it);
                it = next;
            }
        }
        for (Loader& loader : finished)
            loader.thread.join();
    }

    std::mutex _lock;
    std::list<Loader> _loaders;
};

}  // namespace prasket::djlink
