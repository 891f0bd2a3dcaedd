#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "common/Patience.h"
#include "tray/PortalShortcut.h"
#include "tray/TestPortal.h"
#include "tray/TestWatcher.h"

namespace zelvane {
namespace {

using testing::PumpUntil;
using testing::TestPortal;
using State = PortalShortcut::State;

TEST(PortalTrigger, JoinsTheModifiersAndTheKeyAsTheShortcutsFormHasThem) {
    EXPECT_EQ(PortalShortcut::Trigger(true, false, false, "F10"), "CTRL+F10");
    EXPECT_EQ(PortalShortcut::Trigger(false, false, false, "F10"), "F10");
    EXPECT_EQ(PortalShortcut::Trigger(true, true, true, "a"), "CTRL+ALT+SHIFT+a");
    EXPECT_EQ(PortalShortcut::Trigger(false, true, false, "Pause"), "ALT+Pause");
    EXPECT_EQ(PortalShortcut::Trigger(true, false, false, ""), "");
}

class Portal : public ::testing::Test {
protected:
    std::unique_ptr<PortalShortcut> Make(const std::string& trigger = "CTRL+F10") {
        PortalShortcut::Options o;
        o.trigger = trigger;
        o.on_activated = [this](const std::string& token) {
            ++activations;
            tokens.push_back(token);
        };
        o.on_ready = [this](bool ok) { reports.push_back(ok); };
        return std::make_unique<PortalShortcut>(std::move(o));
    }

    // Waits for the next report of the registration's outcome.
    bool NextReport() {
        const size_t seen = m_seen;
        m_seen = seen + 1;
        return PumpUntil([&] { return reports.size() > seen; });
    }

    // Waits until everything the portal has sent so far has reached the
    // client, on the client's own connection.
    bool Fence() {
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!bus) return false;
        bool seen = false;
        const guint sub = g_dbus_connection_signal_subscribe(
            bus, nullptr, TestPortal::kFenceInterface, "Fence", TestPortal::kFencePath, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
               gpointer flag) { *static_cast<bool*>(flag) = true; },
            &seen, nullptr);
        portal.Fence(g_dbus_connection_get_unique_name(bus));
        const bool ok = PumpUntil([&] { return seen; });
        g_dbus_connection_signal_unsubscribe(bus, sub);
        g_object_unref(bus);
        return ok;
    }

    // Presses the boss key of a session; the number of presses the client
    // passed on.
    int Press(const std::string& session) {
        const int before = activations;
        portal.Activate(session, PortalShortcut::kShortcutId);
        if (!Fence()) return -1;
        return activations - before;
    }

    TestPortal portal;
    int activations = 0;
    // The activation token of each press.
    std::vector<std::string> tokens;
    std::vector<bool> reports;

private:
    size_t m_seen = 0;
};

TEST_F(Portal, RegistersTheBossKeyAndPassesOnItsPresses) {
    ASSERT_TRUE(portal.Start());
    auto shortcut = Make();
    EXPECT_EQ(shortcut->state(), State::kChecking);
    ASSERT_TRUE(NextReport());
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_EQ(shortcut->state(), State::kReady);
    EXPECT_EQ(shortcut->trigger_description(), "Press CTRL+F10");

    ASSERT_EQ(portal.binds().size(), 1u);
    const TestPortal::Bound bound = portal.binds()[0];
    EXPECT_EQ(bound.id, "boss-key");
    EXPECT_EQ(bound.description, "老板键");
    EXPECT_EQ(bound.trigger, "CTRL+F10");
    EXPECT_EQ(portal.open_sessions(), std::vector<std::string>{bound.session});

    // Another shortcut, and ours in another session, are not the boss key.
    portal.Activate(bound.session, "other");
    portal.Activate("/org/freedesktop/portal/desktop/session/1_2/other", "boss-key");
    ASSERT_TRUE(Fence());
    EXPECT_EQ(activations, 0);
    EXPECT_EQ(Press(bound.session), 1);
    EXPECT_EQ(Press(bound.session), 1);
    // The desktop's token goes with a press that has one.
    portal.Activate(bound.session, PortalShortcut::kShortcutId, "kwin-token-7");
    ASSERT_TRUE(Fence());
    EXPECT_EQ(tokens, (std::vector<std::string>{"", "", "kwin-token-7"}));

    // Gone, it closes its session: the desktop drops the shortcut.
    shortcut.reset();
    EXPECT_TRUE(PumpUntil([&] { return portal.open_sessions().empty(); }));
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(Portal, RebindingMakesANewSessionWithTheNewTrigger) {
    ASSERT_TRUE(portal.Start());
    auto shortcut = Make();
    ASSERT_TRUE(NextReport());
    const std::string first = portal.binds().at(0).session;

    // The same trigger asks nothing of the desktop.
    shortcut->Rebind("CTRL+F10");
    shortcut->Rebind("SHIFT+F9");
    EXPECT_EQ(shortcut->state(), State::kRegistering);
    ASSERT_TRUE(NextReport());
    EXPECT_EQ(reports, (std::vector<bool>{true, true}));
    EXPECT_EQ(portal.creates(), 2);
    ASSERT_EQ(portal.binds().size(), 2u);
    const TestPortal::Bound second = portal.binds()[1];
    EXPECT_EQ(second.trigger, "SHIFT+F9");
    EXPECT_NE(second.session, first);
    EXPECT_EQ(shortcut->trigger_description(), "Press SHIFT+F9");
    EXPECT_TRUE(PumpUntil([&] { return portal.open_sessions().size() == 1; }));
    EXPECT_EQ(portal.open_sessions(), std::vector<std::string>{second.session});

    // Presses of the old session are not the boss key any more.
    EXPECT_EQ(Press(first), 0);
    EXPECT_EQ(Press(second.session), 1);

    // A rebind before the desktop has answered closes that request.
    portal.answers.hold = true;
    shortcut->Rebind("F8");
    ASSERT_TRUE(PumpUntil([&] { return portal.held() == 1; }));
    shortcut->Rebind("F7");
    ASSERT_TRUE(PumpUntil([&] { return portal.closed_requests() == 1 && portal.held() == 1; }));
    portal.answers.hold = false;
    portal.Release();
    ASSERT_TRUE(NextReport());
    EXPECT_EQ(reports, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(portal.binds().back().trigger, "F7");
    EXPECT_TRUE(PumpUntil([&] { return portal.open_sessions().size() == 1; }));
}

TEST_F(Portal, ARefusalIsReportedAndTheSessionClosed) {
    struct Case {
        const char* what;
        uint32_t create;
        uint32_t bind;
        bool bind_none;
    } cases[] = {
        {"session refused", 2, 0, false},
        {"the player cancelled", 0, 1, false},
        {"the bind ended otherwise", 0, 2, false},
        {"the player assigned no key", 0, 0, true},
    };
    ASSERT_TRUE(portal.Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        portal.answers = {c.create, c.bind, c.bind_none, false};
        PortalShortcut::Options o;
        o.trigger = "CTRL+F10";
        o.on_ready = [&](bool ok) { reports.push_back(ok); };
        PortalShortcut shortcut(std::move(o));
        ASSERT_TRUE(PumpUntil([&] { return !reports.empty(); }));
        EXPECT_EQ(reports, std::vector<bool>{false});
        EXPECT_EQ(shortcut.state(), State::kFailed);
        EXPECT_TRUE(PumpUntil([&] { return portal.open_sessions().empty(); }));

        // Once the desktop agrees, a new trigger registers.
        portal.answers = {};
        shortcut.Rebind("ALT+F10");
        ASSERT_TRUE(PumpUntil([&] { return reports.size() == 2; }));
        EXPECT_TRUE(reports[1]);
        EXPECT_EQ(shortcut.state(), State::kReady);
    }
}

TEST_F(Portal, WithoutGlobalShortcutsItIsUnavailable) {
    // No portal on the bus at all, then one that offers other interfaces only.
    for (bool portal_runs : {false, true}) {
        SCOPED_TRACE(portal_runs ? "portal without global shortcuts" : "no portal");
        TestPortal other(false);
        if (portal_runs) {
            ASSERT_TRUE(other.Start());
        }
        std::vector<bool> seen;
        PortalShortcut::Options o;
        o.trigger = "CTRL+F10";
        o.on_ready = [&](bool ok) { seen.push_back(ok); };
        PortalShortcut shortcut(std::move(o));
        ASSERT_TRUE(PumpUntil([&] { return !seen.empty(); }));
        EXPECT_EQ(seen, std::vector<bool>{false});
        EXPECT_EQ(shortcut.state(), State::kUnavailable);
        // Final: a new trigger changes nothing.
        shortcut.Rebind("F9");
        EXPECT_EQ(shortcut.state(), State::kUnavailable);
    }
}

TEST_F(Portal, ALostRegistrationIsReportedAndTheReturningPortalAskedAgain) {
    ASSERT_TRUE(portal.Start());
    auto shortcut = Make();
    ASSERT_TRUE(NextReport());

    // The desktop ends the session.
    portal.CloseSession(portal.binds().at(0).session);
    ASSERT_TRUE(NextReport());
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
    EXPECT_EQ(shortcut->state(), State::kFailed);
    shortcut->Rebind("CTRL+F11");
    ASSERT_TRUE(NextReport());
    EXPECT_TRUE(reports.back());

    // The portal leaves the bus and comes back.
    portal.Stop();
    ASSERT_TRUE(NextReport());
    EXPECT_FALSE(reports.back());
    EXPECT_EQ(shortcut->state(), State::kFailed);
    ASSERT_TRUE(portal.Start());
    ASSERT_TRUE(NextReport());
    EXPECT_TRUE(reports.back());
    EXPECT_EQ(portal.binds().back().trigger, "CTRL+F11");
    EXPECT_EQ(Press(portal.binds().back().session), 1);
}

TEST_F(Portal, DestroyedMidRegistrationItCallsNothingAndClosesWhatItOpened) {
    ASSERT_TRUE(portal.Start());
    // Gone before the bus answered.
    Make().reset();

    portal.answers.hold = true;
    // Gone while the session is being made, then while the desktop asks the
    // player about the key.
    for (int creates : {1, 2}) {
        auto shortcut = Make();
        ASSERT_TRUE(PumpUntil([&] { return portal.held() == 1; }));
        if (creates == 2) {
            portal.Release();
            ASSERT_TRUE(PumpUntil([&] { return portal.held() == 1; }));
            EXPECT_EQ(portal.binds().size(), 1u);
        }
        shortcut.reset();
        // The request and the session are closed; the answer never comes.
        EXPECT_TRUE(
            PumpUntil([&] { return portal.held() == 0 && portal.open_sessions().empty(); }));
        portal.Release();
    }
    EXPECT_EQ(portal.closed_requests(), 2);

    // The answers a late portal would still send reach no one.
    portal.answers = {};
    auto last = Make();
    ASSERT_TRUE(NextReport());
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_EQ(activations, 0);
}

TEST_F(Portal, HandlersMayDestroyTheObject) {
    ASSERT_TRUE(portal.Start());
    std::unique_ptr<PortalShortcut> shortcut;
    PortalShortcut::Options o;
    o.trigger = "CTRL+F10";
    o.on_ready = [&](bool) { shortcut.reset(); };
    shortcut = std::make_unique<PortalShortcut>(o);
    ASSERT_TRUE(PumpUntil([&] { return !shortcut; }));
    EXPECT_TRUE(PumpUntil([&] { return portal.open_sessions().empty(); }));

    bool ready = false;
    o.on_ready = [&](bool ok) { ready = ok; };
    o.on_activated = [&](const std::string&) { shortcut.reset(); };
    shortcut = std::make_unique<PortalShortcut>(o);
    ASSERT_TRUE(PumpUntil([&] { return ready; }));
    portal.Activate(portal.binds().back().session, PortalShortcut::kShortcutId);
    ASSERT_TRUE(PumpUntil([&] { return !shortcut; }));
    EXPECT_TRUE(PumpUntil([&] { return portal.open_sessions().empty(); }));
}

TEST_F(Portal, EverythingRunsOnTheContextItWasMadeOn) {
    ASSERT_TRUE(portal.Start());
    GMainContext* own = g_main_context_new();
    std::vector<GMainContext*> seen;
    auto where = [&seen] {
        GSource* source = g_main_current_source();
        seen.push_back(source ? g_source_get_context(source) : nullptr);
    };
    PortalShortcut::Options o;
    o.trigger = "CTRL+F10";
    o.on_ready = [&](bool) { where(); };
    o.on_activated = [&](const std::string&) { where(); };
    g_main_context_push_thread_default(own);
    auto shortcut = std::make_unique<PortalShortcut>(std::move(o));
    g_main_context_pop_thread_default(own);

    // The portal answers from the default context, the object from its own.
    auto pump = [&](const std::function<bool()>& done) {
        const auto deadline =
            std::chrono::steady_clock::now() + zelvane::testing::Patient(std::chrono::seconds(5));
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            g_main_context_iteration(nullptr, FALSE);
            g_main_context_iteration(own, FALSE);
            g_usleep(1000);
        }
        return done();
    };
    ASSERT_TRUE(pump([&] { return seen.size() == 1; }));
    EXPECT_EQ(shortcut->state(), State::kReady);
    // A rebind made while the default context is the thread's default.
    shortcut->Rebind("F9");
    ASSERT_TRUE(pump([&] { return seen.size() == 2; }));
    portal.Activate(portal.binds().back().session, PortalShortcut::kShortcutId);
    ASSERT_TRUE(pump([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (std::vector<GMainContext*>{own, own, own}));

    shortcut.reset();
    EXPECT_TRUE(pump([&] { return portal.open_sessions().empty(); }));
    // Whatever the object left queued on its context is let go.
    while (g_main_context_iteration(own, FALSE)) {
    }
    g_main_context_unref(own);
}

// Run without a session bus (see tests/tray/CMakeLists.txt).
TEST(NoSessionBus, ThePortalIsUnavailable) {
    std::vector<bool> reports;
    PortalShortcut::Options o;
    o.on_ready = [&](bool ok) { reports.push_back(ok); };
    PortalShortcut shortcut(std::move(o));
    EXPECT_TRUE(PumpUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, std::vector<bool>{false});
    EXPECT_EQ(shortcut.state(), PortalShortcut::State::kUnavailable);
}

}  // namespace
}  // namespace zelvane
