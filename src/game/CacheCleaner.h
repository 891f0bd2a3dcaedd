#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/LifeToken.h"
#include "cleaner/CacheFolder.h"
#include "cleaner/CleanPass.h"
#include "platform/UiPost.h"

namespace zelvane {

// The clear-cache button's pass as the game window runs it. Memory first:
// this process's on the pass's worker, the game view host's over the
// channel. Both web engines then clear everything they keep but cookies, the
// launcher's through its web session and the host's over the channel. Once both
// are done the worker empties the cache folder and pauses for a second; then
// `finished` runs and "清除缓存成功" shows, modal to no window. Everything
// but the worker's part runs on the UI thread.
class CacheCleaner {
public:
    struct Peers {
        // Sends a command to the game view host; false when no host hears it.
        std::function<bool(uint32_t code, const std::string& text)> sendToHost;
        // Clears the launcher's web engine; `done` runs on the UI thread.
        std::function<void(std::function<void()> done)> clearLauncherWebData;
        std::function<void()> finished;
    };

    CacheCleaner(Peers peers, std::string cacheFolder);
    ~CacheCleaner();
    CacheCleaner(const CacheCleaner&) = delete;
    CacheCleaner& operator=(const CacheCleaner&) = delete;

    // Starts a pass; false while one runs or once stopped.
    bool Start();
    // A report of the game view host's.
    void OnHostReport(uint32_t code, const std::string& text);
    // Stops for good, waiting for the worker: nothing is shown after.
    void Stop();

private:
    enum Engine { kHostEngine = 1, kLauncherEngine = 2 };
    void OnEngineCleared(unsigned round, Engine engine);
    void OnPassDone();

    Peers m_peers;
    std::string m_cacheFolder;
    PostTarget m_post;
    // Each pass's number tells its engines' answers from a late one's.
    unsigned m_round = 0;
    // The engines this pass still waits for.
    int m_enginesPending = 0;
    bool m_stopped = false;
    CleanPass m_pass;
    LifeToken m_life;
};

}  // namespace zelvane
