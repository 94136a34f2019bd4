#pragma once

#include "Controls.h"
#include "PseudoTerminal.h"
#include "TemporaryMemory.h"
#include "ufrmPrincipale.h"

#include <memory>

class QPushButton;
class QTreeWidget;

// The main window shown, what it keeps between runs in a temporary folder,
// and a pseudo-terminal as its only port (PtyPort): the test plays the module
// on the pseudo-terminal's other side. A test class derives from it, shows
// the window in init() and closes it in cleanup().
class WindowOnPty
{
protected:
    // Shows `window` (a new plain window when none is given) in place of the
    // one before, with a new temporary memory; the pseudo-terminal is made
    // once and kept across windows. False, with a warning, when it failed.
    bool showWindow(std::unique_ptr<TfrmPrincipale> window = nullptr);
    // The window goes first (it may hold the port), then the pseudo-terminal.
    void closeWindow();

    template <typename T> T *child(const QString &name) const
    {
        return ::child<T>(m_window.get(), name);
    }
    QTreeWidget *list() const;
    QPushButton *quit() const;
    void selectEntry(int entry);

    std::unique_ptr<PseudoTerminal> m_pty;
    std::unique_ptr<TemporaryMemory> m_memory; // the window's journal and ports
    std::unique_ptr<TfrmPrincipale> m_window;
};
