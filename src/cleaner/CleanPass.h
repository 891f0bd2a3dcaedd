#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace zelvane {

// The part of a cache-cleaning pass that must not run on the user-interface
// thread, on a worker of its own: trim this process's memory, wait until the
// web engines have cleared their data (they run on the UI thread), empty the
// cache folder, and pause before the pass is reported done. The owner stops
// the pass before it goes; no report follows a stop.
class CleanPass {
public:
    struct Work {
        // Trims this process's memory; false when that cannot be done at all.
        std::function<bool()> trimMemory;
        // The folder to empty; an empty path empties nothing, and so does one
        // that is a link or not this user's own folder.
        std::string cacheFolder;
        std::chrono::milliseconds pause{1000};
        // The folder is emptied after the engines are done with it, but an
        // engine that never answers holds the pass up no longer than this.
        std::chrono::milliseconds enginesTimeout{10000};
    };
    // Both run on the worker thread.
    struct Reports {
        std::function<void()> trimFailed;
        std::function<void()> finished;
    };

    CleanPass() = default;
    ~CleanPass();
    CleanPass(const CleanPass&) = delete;
    CleanPass& operator=(const CleanPass&) = delete;

    // Starts a pass; false, and nothing started, while one runs.
    bool Start(Work work, Reports reports);
    // The web engines have cleared their data. Any thread.
    void EnginesCleared();
    // Stops a running pass and waits for its worker. Once this returns, no
    // report runs any more.
    void Stop();
    bool running() const;

private:
    void Run(std::stop_token stop, const Work& work, const Reports& reports);

    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    bool m_enginesCleared = false;
    bool m_running = false;
    std::jthread m_worker;
};

}  // namespace zelvane
