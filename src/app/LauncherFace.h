#pragma once

#include <cairo.h>

#include <memory>
#include <vector>

#include "platform/Screen.h"
#include "skin/HoverButtons.h"
#include "skin/SkinImage.h"
#include "skin/SkinPreload.h"

namespace zelvane {

// Where the launcher goes on a monitor, and at what share of its face's size:
// all of the face where the work area has room for it, else the largest
// share of it that fits (one factor both ways, so the artwork keeps its
// proportions). It is centred on the monitor and then moved, no further than
// it must be, into the work area, so that no panel covers it. A work area of
// no size (no screen known) gives the face's size, centred on the monitor.
struct LauncherPlace {
    double scale = 1.0;
    ScreenRect rect;
};
LauncherPlace PlaceLauncher(int face_width, int face_height, const ScreenRect& monitor,
                            const ScreenRect& work_area);

// A rectangle of the face where a face drawn at `scale` has it: its corner
// and its size each rounded, so that every part keeps its size, give or
// take a pixel. `scale` 1 leaves it as it is.
SkinRect ScaleFaceRect(const SkinRect& r, double scale);

// The part of a face drawn at `scale` that `region` (in the face's pixels)
// covers: each window pixel takes the face pixel nearest its middle, as
// painting does. The caller owns the result; 1 gives a copy.
cairo_region_t* ScaleFaceRegion(const cairo_region_t* region, double scale);

// The launcher's face: its picture, with the close and minimise buttons drawn
// on it, their hover and press, and the outline the window is cut to. It is
// drawn at one scale, 1 unless the screen has no room for all of it; every
// point and rectangle it takes or gives is in the window's pixels.
class LauncherFace {
public:
    static constexpr int kCloseButton = 0;
    static constexpr int kMinButton = 1;
    enum class Action { kNone, kClose, kMinimize };

    // The pictures come from `preload` when start-up decoded them ahead.
    explicit LauncherFace(SkinPreload* preload);

    // The face's own size.
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Draws the face at `scale` of its own size from now on.
    void SetScale(double scale);
    double scale() const { return m_scale; }
    // Where a rectangle of the face lies in the window.
    SkinRect InWindow(const SkinRect& r) const { return ScaleFaceRect(r, m_scale); }
    // The program's icon.
    const SkinImage* icon() const { return m_icon.get(); }
    // The face's opaque outline as drawn, the caller's to destroy; null
    // without a picture.
    cairo_region_t* TakeShape(SkinPreload* preload) const;
    // The face's layers, in the face's own pixels.
    std::vector<SkinLayer> Layers() const;
    // Draws the face over the whole of `cr`, at its scale.
    void Paint(const Cairo::RefPtr<Cairo::Context>& cr) const;

    // The buttons, at their places in the window.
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
    double m_scale = 1.0;
    SkinRect m_rcClose{1122, 204, 1142, 224};
    SkinRect m_rcMin{1082, 205, 1108, 220};
    HoverButtons m_buttons{{m_rcClose, m_rcMin}};
    // The button the last left press went down on, or -1.
    int m_pressed = -1;
};

}  // namespace zelvane
