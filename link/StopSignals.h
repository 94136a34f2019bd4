#pragma once

#include <QObject>

// Ctrl+C (SIGINT) and SIGTERM for a program with an event loop: the handler
// only wakes the loop through a pipe (the one thing a handler may safely do),
// and `stopped` is emitted there. The handlers are installed without
// SA_RESTART, so a call that blocks (a write to a pipe nobody reads) ends
// with EINTR instead of going on. On Windows, Ctrl+C and Ctrl+Break in the
// console do the same, through the console's control handler.
class StopSignals : public QObject
{
    Q_OBJECT
public:
    // What a second signal does while the program is stopping.
    enum class Second {
        Wakes,     // the same as the first: the program ends in its own time
        EndsAtOnce // the default action: the program ends straight away
    };

    // `inHandler`, when given, runs first in the handler itself: it must be
    // async-signal-safe. One instance per process.
    explicit StopSignals(Second second = Second::Wakes, void (*inHandler)() = nullptr,
                         QObject *parent = nullptr);
    ~StopSignals() override;

    // Whether a signal came. Safe to ask at any time.
    static bool received();
    // Whether the handlers could be installed (the pipe was made).
    bool installed() const { return m_installed; }

signals:
    void stopped();

private:
    bool m_installed = false;
};
