#pragma once

#include <sigc++/signal.h>

#include <string>
#include <utility>

#include "seam/Launcher.h"

namespace zelvane {

// The sign-in state the windows share, held by the launcher. Every window
// reads it (`store->m_bPromoFlag`) through a const reference; only the
// launcher holds it writable, and each write goes through a named setter,
// which tells whoever follows the store which field changed, so no reader
// has to poll.
class SignInStore {
public:
    enum class Field {
        kUid,
        kSuid,
        kServerName,
        kPayUrl,
        kPageLoading,
        kPromoFlag,
    };

    SignInStore() = default;
    SignInStore(const SignInStore&) = delete;
    SignInStore& operator=(const SignInStore&) = delete;

    const SignInState& operator*() const { return m_state; }
    const SignInState* operator->() const { return &m_state; }

    void SetUid(std::string v) { Set(m_state.m_strUid, std::move(v), Field::kUid); }
    void SetSuid(std::string v) { Set(m_state.m_strSuid, std::move(v), Field::kSuid); }
    void SetServerName(std::string v) {
        Set(m_state.m_strServerName, std::move(v), Field::kServerName);
    }
    void SetPayUrl(std::string v) { Set(m_state.m_strPayUrl, std::move(v), Field::kPayUrl); }
    void SetPageLoading(int v) { Set(m_state.m_bPageLoading, v, Field::kPageLoading); }
    void SetPromoFlag(int v) { Set(m_state.m_bPromoFlag, v, Field::kPromoFlag); }

    // Emitted after a field took a new value; a write of the same value is
    // no change.
    sigc::signal<void(Field)>& signal_changed() const { return m_changed; }

private:
    template <typename T>
    void Set(T& field, T value, Field which) {
        if (field == value) return;
        field = std::move(value);
        m_changed.emit(which);
    }

    SignInState m_state;
    // Following the store changes nothing in it.
    mutable sigc::signal<void(Field)> m_changed;
};

}  // namespace zelvane
