#include "app/LauncherTray.h"

#include <gtkmm/icontheme.h>
#include <gtkmm/menuitem.h>

namespace zelvane {
namespace {

constexpr const char* kWindowText = "VantoroVelmira";
// The program's name as desktops list it beside its notification icon.
constexpr const char* kTrayTitle = "Vantoro Velmira";
// The program's icon where the package installed it in the icon theme: the
// desktop entry's id.
constexpr const char* kTrayIconName = "org.zelvane.Zelvane";
// The notification menu's one command.
constexpr int kTrayExitCommand = 32772;

}  // namespace

std::vector<TrayPixmap> LauncherTray::PixmapsOf(const SkinImage* icon) {
    if (!icon || !icon->decoded()) return {};
    const Cairo::RefPtr<Cairo::ImageSurface>& pixels = icon->surface();
    pixels->flush();
    return {TrayPixmapFromCairo(pixels->get_data(), icon->width(), icon->height(),
                                pixels->get_stride())};
}

LauncherTray::LauncherTray(Options options) : m_options(std::move(options)) {
    m_menu = std::make_unique<Gtk::Menu>();
    auto* exit_item = Gtk::make_managed<Gtk::MenuItem>("退出");
    exit_item->signal_activate().connect([this] { m_options.on_exit(); });
    m_menu->append(*exit_item);
    m_menu->show_all();

    // Today's desktops show icons on the session bus; the XEmbed icon comes up
    // only where none of them takes this one, so a desktop that shows both never
    // shows two.
    StatusNotifierItem::Options item;
    item.id = "zelvane";
    item.title = kTrayTitle;
    item.tooltip = kWindowText;
    if (Gtk::IconTheme::get_default()->has_icon(kTrayIconName)) item.icon_name = kTrayIconName;
    item.pixmaps = m_options.pixmaps;
    item.menu = {{kTrayExitCommand, "退出"}};
    // A single click on such an icon is what the double click is here.
    item.on_activate = [this] { m_options.on_show(); };
    item.on_context_menu = [this](int x, int y) { ShowMenuAt(x, y); };
    item.on_menu_item = [this](int id) {
        if (id == kTrayExitCommand) m_options.on_exit();
    };
    item.on_hosted = [this](bool hosted) {
        ShowStatusIcon(!hosted);
        if (m_options.on_shown_changed) m_options.on_shown_changed();
    };
    m_item = std::make_unique<StatusNotifierItem>(std::move(item));
}

LauncherTray::~LauncherTray() {
    m_item.reset();
    ShowStatusIcon(false);
    m_menu.reset();
}

void LauncherTray::ShowStatusIcon(bool show) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!show) {
        // The owner hears of the change from whoever took the icon away.
        m_embeddedChanged.disconnect();
        if (m_icon) m_icon->set_visible(false);
        m_icon.reset();
        return;
    }
    if (m_icon) return;
    m_icon = m_options.icon ? Gtk::StatusIcon::create(m_options.icon)
                            : Gtk::StatusIcon::create("application-x-executable");
    m_icon->set_tooltip_text(kWindowText);
    m_icon->set_title(kWindowText);
    m_icon->signal_button_press_event().connect(sigc::mem_fun(*this, &LauncherTray::OnButton));
    // A tray that starts, or ends (its process killed, its panel closed),
    // changes whether the player has this icon to click.
    m_embeddedChanged = m_icon->property_embedded().signal_changed().connect([this] {
        if (m_options.on_shown_changed) m_options.on_shown_changed();
    });
#pragma GCC diagnostic pop
}

LauncherTray::Kind LauncherTray::kind() const {
    if (m_icon) return Kind::kXEmbed;
    if (m_item && m_item->hosted() == StatusNotifierItem::Hosted::kYes) {
        return Kind::kStatusNotifier;
    }
    return Kind::kNone;
}

bool LauncherTray::shown() const {
    if (m_item && m_item->hosted() == StatusNotifierItem::Hosted::kYes) return true;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return m_icon && m_icon->is_embedded();
#pragma GCC diagnostic pop
}

void LauncherTray::SetNeedsAttention(bool ask) {
    // The XEmbed icon has no such state: there the blinking button waits in
    // the game window.
    if (m_item) m_item->SetNeedsAttention(ask);
}

void LauncherTray::ShowMenuAt(int x, int y) {
    if (!m_menu) return;
    m_options.on_menu();
    // A menu wants the press that asked for it; a host's request over the bus
    // brings none, so a right press at that point stands in for it.
    Glib::RefPtr<Gdk::Window> root = Gdk::Screen::get_default()->get_root_window();
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    press->button.window = GDK_WINDOW(g_object_ref(root->gobj()));
    press->button.button = 3;
    press->button.time = GDK_CURRENT_TIME;
    press->button.x = press->button.x_root = x;
    press->button.y = press->button.y_root = y;
    gdk_event_set_device(
        press, gdk_seat_get_pointer(gdk_display_get_default_seat(root->get_display()->gobj())));
    m_menu->popup_at_rect(root, Gdk::Rectangle(x, y, 1, 1), Gdk::GRAVITY_NORTH_WEST,
                          Gdk::GRAVITY_NORTH_WEST, press);
    gdk_event_free(press);
}

bool LauncherTray::OnButton(GdkEventButton* event) {
    if (event->type == GDK_2BUTTON_PRESS && event->button == 1) {
        m_options.on_show();
        return true;
    }
    if (event->type == GDK_BUTTON_PRESS && event->button == 3 && m_menu) {
        // The menu comes up on its own: a launcher hidden during a game or
        // after a hidden start stays hidden.
        m_options.on_menu();
        m_menu->popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
        return true;
    }
    return false;
}

}  // namespace zelvane
