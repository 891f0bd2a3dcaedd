#pragma once

#include <sigc++/signal.h>

#include <string>
#include <utility>

#include "seam/Launcher.h"

namespace zelvane {

// The sign-in state the windows share, held by the launcher. Every window
// reads it (`store->m_bPromoFlag`); a write goes through its named setter,
// which tells whoever follows the store which field changed, so no reader
// has to poll.
class SignInStore {
public:
    enum class Field {
        kUid,
        kSuid,
        kGameUrl,
        kServerName,
        kPayUrl,
        kImText,
        kPageLoading,
        kPromoFlag,
        kMaximizeGame,
        kHotkey,
        kHotkeyName,
    };

    SignInStore() = default;
    SignInStore(const SignInStore&) = delete;
    SignInStore& operator=(const SignInStore&) = delete;

    const SignInState& operator*() const { return m_state; }
    const SignInState* operator->() const { return &m_state; }

    void SetUid(std::string v) { Set(m_state.m_strUid, std::move(v), Field::kUid); }
    void SetSuid(std::string v) { Set(m_state.m_strSuid, std::move(v), Field::kSuid); }
    void SetGameUrl(std::string v) { Set(m_state.m_strGameUrl, std::move(v), Field::kGameUrl); }
    void SetServerName(std::string v) {
        Set(m_state.m_strServerName, std::move(v), Field::kServerName);
    }
    void SetPayUrl(std::string v) { Set(m_state.m_strPayUrl, std::move(v), Field::kPayUrl); }
    void SetImText(std::string v) { Set(m_state.m_strImText, std::move(v), Field::kImText); }
    void SetPageLoading(int v) { Set(m_state.m_bPageLoading, v, Field::kPageLoading); }
    void SetPromoFlag(int v) { Set(m_state.m_bPromoFlag, v, Field::kPromoFlag); }
    void SetMaximizeGame(int v) { Set(m_state.m_bMaximizeGame, v, Field::kMaximizeGame); }
    void SetHotkey(int v) { Set(m_state.m_nHotkey, v, Field::kHotkey); }
    void SetHotkeyName(std::string v) {
        Set(m_state.m_strHotkeyName, std::move(v), Field::kHotkeyName);
    }

    // Emitted after a field took a new value; a write of the same value is
    // no change.
    sigc::signal<void(Field)>& signal_changed() { return m_changed; }

private:
    template <typename T>
    void Set(T& field, T value, Field which) {
        if (field == value) return;
        field = std::move(value);
        m_changed.emit(which);
    }

    SignInState m_state;
    sigc::signal<void(Field)> m_changed;
};

}  // namespace zelvane
