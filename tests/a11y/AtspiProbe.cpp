// Reads a program's accessibility tree over AT-SPI, as a screen reader does,
// from a process of its own: the program answers from its main loop, which a
// reader inside it would block.
//
//   atspi-probe tree PID             one line per object under the program:
//                                    depth, role, name, screen extents,
//                                    actions and whether it is showing
//   atspi-probe do PID ROLE NAME ACTION   runs that action of the first such object
#include <atspi/atspi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Copies a string the library handed over and frees it; a null result becomes empty, so comparing
// and printing need no null checks.
std::string Take(char* s) {
    std::string out = s ? s : "";
    g_free(s);
    return out;
}

// Scans the desktop's top-level applications for the one with this process id. The match is
// returned with its reference held for the caller to drop, and every other child is released at
// once; null when none matches.
AtspiAccessible* FindApp(int pid) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    // Errors are not collected here or in the calls below (null GError).
    const int n = atspi_accessible_get_child_count(desktop, nullptr);
    AtspiAccessible* found = nullptr;
    for (int i = 0; i < n && !found; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app) continue;
        if (static_cast<int>(atspi_accessible_get_process_id(app, nullptr)) == pid) {
            found = app;
        } else {
            g_object_unref(app);
        }
    }
    g_object_unref(desktop);
    return found;
}

// Prints one tab-separated line: depth, role, name, x,y,w,h in screen coordinates, comma-joined
// action names, and "showing" or a dash. An object without a component prints 0,0,0,0 extents; one
// without actions prints an empty field.
void Print(AtspiAccessible* a, int depth) {
    const std::string role = Take(atspi_accessible_get_role_name(a, nullptr));
    const std::string name = Take(atspi_accessible_get_name(a, nullptr));
    int x = 0, y = 0, w = 0, h = 0;
    if (AtspiComponent* c = atspi_accessible_get_component_iface(a)) {
        if (AtspiRect* r = atspi_component_get_extents(c, ATSPI_COORD_TYPE_SCREEN, nullptr)) {
            x = r->x, y = r->y, w = r->width, h = r->height;
            // The extents rect is freed with g_free, while the interfaces and the state set are
            // released with g_object_unref.
            g_free(r);
        }
        g_object_unref(c);
    }
    std::string actions;
    if (AtspiAction* act = atspi_accessible_get_action_iface(a)) {
        const int n = atspi_action_get_n_actions(act, nullptr);
        for (int i = 0; i < n; ++i) {
            if (!actions.empty()) actions += ',';
            actions += Take(atspi_action_get_action_name(act, i, nullptr));
        }
        g_object_unref(act);
    }
    bool showing = false;
    if (AtspiStateSet* states = atspi_accessible_get_state_set(a)) {
        showing = atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
        g_object_unref(states);
    }
    std::printf("%d\t%s\t%s\t%d,%d,%d,%d\t%s\t%s\n", depth, role.c_str(), name.c_str(), x, y, w, h,
                actions.c_str(), showing ? "showing" : "-");
}

// Depth-first with each parent before its children, so the depth column and the output order
// together give the tree's shape; each child's reference is dropped once its subtree is printed.
void Walk(AtspiAccessible* a, int depth) {
    Print(a, depth);
    const int n = atspi_accessible_get_child_count(a, nullptr);
    for (int i = 0; i < n; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(a, i, nullptr);
        if (!child) continue;
        Walk(child, depth + 1);
        g_object_unref(child);
    }
}

// Searches in the same order as the tree walk, so "do" acts on the first match the tree listing
// would show. Role and name must both match exactly.
AtspiAccessible* Find(AtspiAccessible* a, const char* role, const char* name) {
    if (Take(atspi_accessible_get_role_name(a, nullptr)) == role &&
        Take(atspi_accessible_get_name(a, nullptr)) == name) {
        // The extra reference makes the result the caller's to release, like a child fetched by
        // index, which the loop below drops after each search.
        return ATSPI_ACCESSIBLE(g_object_ref(a));
    }
    const int n = atspi_accessible_get_child_count(a, nullptr);
    AtspiAccessible* found = nullptr;
    for (int i = 0; i < n && !found; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(a, i, nullptr);
        if (!child) continue;
        found = Find(child, role, name);
        g_object_unref(child);
    }
    return found;
}

// Runs the first action whose name matches exactly; false when the object has no action interface,
// no such action, or the action reports failure.
bool Do(AtspiAccessible* a, const char* action) {
    AtspiAction* act = atspi_accessible_get_action_iface(a);
    if (!act) return false;
    bool done = false;
    const int n = atspi_action_get_n_actions(act, nullptr);
    for (int i = 0; i < n && !done; ++i) {
        if (Take(atspi_action_get_action_name(act, i, nullptr)) == action) {
            done = atspi_action_do_action(act, i, nullptr);
        }
    }
    g_object_unref(act);
    return done;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit 64 is the customary code for bad usage; "tree" needs at least a pid and "do" exactly
    // five arguments.
    if (argc < 3 || (std::strcmp(argv[1], "tree") && std::strcmp(argv[1], "do")) ||
        (!std::strcmp(argv[1], "do") && argc != 6)) {
        std::fprintf(stderr, "usage: atspi-probe tree PID | do PID ROLE NAME ACTION\n");
        return 64;
    }
    // A result of 1 only means the library was already initialised; anything higher is a failure
    // to reach the bus.
    if (atspi_init() > 1) {
        std::fprintf(stderr, "atspi-probe: no accessibility bus\n");
        return 1;
    }
    AtspiAccessible* app = FindApp(std::atoi(argv[2]));
    if (!app) {
        std::fprintf(stderr, "atspi-probe: program %s is not on the accessibility bus\n", argv[2]);
        return 2;
    }
    // Exit codes: 0 done, 2 program or object not found, 3 action missing or failed.
    int rc = 0;
    if (!std::strcmp(argv[1], "tree")) {
        Walk(app, 0);
    } else if (AtspiAccessible* target = Find(app, argv[3], argv[4])) {
        rc = Do(target, argv[5]) ? 0 : 3;
        g_object_unref(target);
    } else {
        rc = 2;
    }
    g_object_unref(app);
    atspi_exit();
    return rc;
}
