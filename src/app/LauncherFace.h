#pragma once

#include <cairo.h>

#include <memory>
#include <vector>

#include "skin/HoverButtons.h"
#include "skin/SkinImage.h"
#include "skin/SkinPreload.h"

namespace zelvane {

// The launcher's face: its picture, with the close and minimise buttons drawn
// on it, their hover and press, and the outline the window is cut to.
class LauncherFace {
public:
    static constexpr int kCloseButton = 0;
    static constexpr int kMinButton = 1;
    enum class Action { kNone, kClose, kMinimize };

    // The pictures come from `preload` when start-up decoded them ahead.
    explicit LauncherFace(SkinPreload* preload);

    int width() const { return m_width; }
    int height() const { return m_height; }
    // The program's icon.
    const SkinImage* icon() const { return m_icon.get(); }
    // The face's opaque outline, the caller's to destroy; null without a
    // picture.
    cairo_region_t* TakeShape(SkinPreload* preload) const;
    std::vector<SkinLayer> Layers() const;

    const HoverButtons& buttons() const { return m_buttons; }
    int state(int button) const { return m_buttons.state(button); }
    // The pointer moved: whether the face changed, and whether a button is
    // under it.
    HoverButtons::Move OnMove(int x, int y) { return m_buttons.OnMove(x, y); }
    // A left press; a button acts on the release of a press that went down
    // on it.
    void OnPress(int x, int y) { m_pressed = m_buttons.HitTest(x, y); }
    // A left release: what it asks for. The face changed when it asks for
    // anything.
    Action OnRelease(int x, int y);
    // Lets the pictures go with the window.
    void Reset();

private:
    std::unique_ptr<SkinImage> m_back, m_close, m_min, m_icon;
    int m_width = 0;
    int m_height = 0;
    SkinRect m_rcClose{1122, 204, 1142, 224};
    SkinRect m_rcMin{1082, 205, 1108, 220};
    HoverButtons m_buttons{{m_rcClose, m_rcMin}};
    // The button the last left press went down on, or -1.
    int m_pressed = -1;
};

}  // namespace zelvane
