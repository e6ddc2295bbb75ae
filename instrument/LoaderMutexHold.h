#pragma once
// Holds "LoaderMutex" for a scope, so that this program's traffic on the loader never cuts into
// the other program's cycle. The wait for it is bounded (longer than a cycle of the other
// program takes) and keeps the windows alive; one wait per loader at a time, so a command given
// again meanwhile finds the loader busy. A mutex that cannot be had within the bound disables
// the loader: model 0 and "Loader will be Disabled". The mutex is re-entrant: a cycle that holds
// it may call the loader's commands, which take it again. User-interface thread only.
#include "framework/CloseGuard.h"

class CLoader;

class LoaderMutexHold {
public:
    enum class Outcome { Held, Busy, Unavailable };

    explicit LoaderMutexHold(CLoader& loader);
    ~LoaderMutexHold();
    LoaderMutexHold(const LoaderMutexHold&) = delete;
    LoaderMutexHold& operator=(const LoaderMutexHold&) = delete;

    Outcome Result() const { return m_outcome; }
    bool Held() const { return m_holding; }
    // Lets go before the scope ends: a box the operator must answer is never shown while the
    // other program waits for the loader.
    void Release();

private:
    // The wait serves messages and the caller goes on using the loader: a close of the main
    // window, which deletes the loader, waits for the end of the scope.
    rvk::framework::CloseGuard m_closeLater;
    CLoader& m_loader;
    Outcome m_outcome = Outcome::Unavailable;
    bool m_holding = false;
};
