/*
 * Builds a fresh main window on temporary storage, with the pseudo-terminal as its only port, and
 * looks up its controls by object name.
 */
#include "WindowOnPty.h"

#include "PortCatalog.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

bool WindowOnPty::showWindow(std::unique_ptr<TfrmPrincipale> window)
{
    if (!m_pty)
        m_pty = std::make_unique<PseudoTerminal>();
    if (!m_pty->isValid()) {
        qWarning("no pseudo-terminal");
        return false;
    }
    // The old window is destroyed before its temporary folder is replaced, so it never outlives
    // its storage.
    m_window.reset();
    m_window = window ? std::move(window) : std::make_unique<TfrmPrincipale>();
    m_memory = std::make_unique<TemporaryMemory>();
    m_memory->attach(*m_window);
    // Storage and ports are set before show(), so the window appears with the test's own.
    m_window->setPortCatalog(PortCatalog({{PtyPort, m_pty->slavePath()}}));
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get())) {
        qWarning("the window is not exposed");
        return false;
    }
    return true;
}

void WindowOnPty::closeWindow()
{
    m_window.reset();
    m_pty.reset();
}

QTreeWidget *WindowOnPty::list() const
{
    return child<QTreeWidget>(QStringLiteral("tvListe"));
}

QPushButton *WindowOnPty::quit() const
{
    return child<QPushButton>(QStringLiteral("btnQuitter"));
}

void WindowOnPty::selectEntry(int entry)
{
    list()->setCurrentItem(list()->topLevelItem(entry));
}
