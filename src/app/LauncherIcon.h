#pragma once

#include <glibmm/main.h>

#include <memory>

#include "app/LauncherTray.h"

namespace zelvane {

// The launcher's notification icon over the run. There is none at first: its
// bus calls and X requests would compete with the start-up, so it comes once
// the portal's page is up, or at the latest a while after the launcher's
// first frame. Then it stays until the launcher closes.
class LauncherIcon {
public:
    // `picture`, which outlives the icon, goes on the bus as the icon's
    // pixels; `options` says the rest.
    LauncherIcon(const SkinImage* picture, LauncherTray::Options options)
        : m_picture(picture), m_options(std::move(options)) {}
    ~LauncherIcon() { Remove(); }
    LauncherIcon(const LauncherIcon&) = delete;
    LauncherIcon& operator=(const LauncherIcon&) = delete;

    // The icon comes now, unless it is there already.
    void Add();
    // The icon comes `seconds` from now, unless it has come by then.
    void AddAtLatest(unsigned seconds);
    // The icon goes, and one on its way does not come.
    void Remove();

    // Which icon the desktop is offered: none while there is no icon.
    LauncherTray::Kind kind() const { return m_tray ? m_tray->kind() : LauncherTray::Kind::kNone; }
    // Whether the player can see the icon and click it now.
    bool shown() const { return m_tray && m_tray->shown(); }
    void SetNeedsAttention(bool ask) {
        if (m_tray) m_tray->SetNeedsAttention(ask);
    }

private:
    const SkinImage* m_picture;
    LauncherTray::Options m_options;
    std::unique_ptr<LauncherTray> m_tray;
    sigc::connection m_later;
};

}  // namespace zelvane
