/*
 * Runs one cache-cleaning pass at a time on a jthread. Start claims the running flag under the
 * mutex. Run trims memory, waits for EnginesCleared or a timeout, empties the folder and pauses,
 * and only then clears the flag and reports finished. Stop requests a stop and joins the worker,
 * so Run skips the folder and the report.
 */
#include "cleaner/CleanPass.h"

#include "cleaner/CacheFolder.h"

namespace zelvane {

CleanPass::~CleanPass() {
    Stop();
}

bool CleanPass::Start(Work work, Reports reports) {
    {
        std::lock_guard lock(m_mutex);
        if (m_running) return false;
        m_running = true;
        m_enginesCleared = false;
    }
    // The worker of the last pass has reported and is on its way out.
    if (m_worker.joinable()) m_worker.join();
    m_worker = std::jthread([this, work = std::move(work), reports = std::move(reports)](
                                std::stop_token stop) { Run(stop, work, reports); });
    return true;
}

void CleanPass::EnginesCleared() {
    {
        std::lock_guard lock(m_mutex);
        m_enginesCleared = true;
    }
    m_changed.notify_all();
}

void CleanPass::Stop() {
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
    std::lock_guard lock(m_mutex);
    m_running = false;
}

bool CleanPass::running() const {
    std::lock_guard lock(m_mutex);
    return m_running;
}

void CleanPass::Run(std::stop_token stop, const Work& work, const Reports& reports) {
    if (work.trimMemory && !work.trimMemory() && reports.trimFailed) reports.trimFailed();
    {
        std::unique_lock lock(m_mutex);
        // The wait ends on EnginesCleared, on a stop, or after enginesTimeout (10000 ms by
        // default). A timeout still goes on to empty the folder.
        m_changed.wait_for(lock, stop, work.enginesTimeout, [this] { return m_enginesCleared; });
    }
    if (!stop.stop_requested() && !work.cacheFolder.empty()) {
        EmptyOwnFolder(work.cacheFolder, DeleteFolderOptions{.stop = stop});
    }
    {
        std::unique_lock lock(m_mutex);
        // The predicate is never true, so this is a plain pause that a stop cuts short.
        m_changed.wait_for(lock, stop, work.pause, [] { return false; });
        if (stop.stop_requested()) return;
        m_running = false;
    }
    if (reports.finished) reports.finished();
}

}  // namespace zelvane
