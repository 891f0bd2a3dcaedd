#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/CMainWnd.h"
#include "app/PortalModule.h"
#include "base/DataSlot.h"
#include "gameview/GameViewLauncher.h"

namespace zelvane {

// The application: brings up the services every window needs, reads the one
// switch of the command line and runs the launcher until it closes.
class CZelvaneApp {
public:
    // Runs the client; the process's exit status. Non-zero when no window can
    // be made (no display), instead of idling without a window.
    int Run(int argc, char** argv);

private:
    // This copy's web data folders, held while it runs.
    std::unique_ptr<DataSlotClaim> m_slot;
    // What the application hands its windows: declared first, they go after
    // the windows.
    std::unique_ptr<PortalModule> m_web;
    std::unique_ptr<GameViewStandby> m_standby;
    std::string m_strCmdLine;
    std::unique_ptr<CMainWnd> m_pMainWnd;

    bool InitInstance(const std::vector<std::string>& args, SkinPreload* preload);
};

}  // namespace zelvane
