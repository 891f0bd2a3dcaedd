#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "seam/Launcher.h"

namespace zelvane {

// The one web context of the client, with its own data and cache folders under
// the user's XDG folders, shared by every page the client shows. The cache
// cleaner clears what it keeps.
class WebEngine {
public:
    static WebEngine& Get();

    WebKitWebContext* context() const { return m_context; }
    WebKitWebsiteDataManager* data_manager() const { return m_dataManager; }
    const std::string& data_dir() const { return m_dataDir; }
    const std::string& cache_dir() const { return m_cacheDir; }
    // The cookies the engine would send to `url` now, HTTP-only ones too;
    // `done` runs on the UI thread once they are read, with none on failure.
    void ReadCookies(const std::string& url, CookiesReady done);

    // Clears every kind of data the engine keeps except cookies, which keep
    // the player signed in. `done` runs on the UI thread once the engine is
    // finished, whether or not everything went.
    void ClearDataExceptCookies(std::function<void()> done);

private:
    WebEngine();
    ~WebEngine() = delete;

    std::string m_dataDir;
    std::string m_cacheDir;
    WebKitWebsiteDataManager* m_dataManager = nullptr;
    WebKitWebContext* m_context = nullptr;
};

}  // namespace zelvane
