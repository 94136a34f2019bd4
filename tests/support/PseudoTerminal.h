#pragma once

#include <QByteArray>
#include <QString>

struct termios;

// The port number the tests give a pseudo-terminal in a port catalog.
inline constexpr int PtyPort = 12;

// A pseudo-terminal pair for serial tests: the code under test opens
// slavePath() as its port, and the test plays the module on the master side.
class PseudoTerminal
{
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    // The module's side, for a simulator that reads it itself.
    int masterFd() const { return m_master; }

    // What the module sends.
    bool write(const QByteArray &bytes);
    // Every byte the program has sent so far, without waiting.
    QByteArray readAvailable();
    // Reads until `count` bytes have arrived or `timeoutMs` passed, while the
    // Qt event loop keeps running (the program sends from it).
    QByteArray readAtLeast(qsizetype count, int timeoutMs);
    // The line stops taking bytes from the program, as a wedged adapter or a
    // module that no longer reads does: nothing the program writes can leave.
    bool stallProgramSide();
    // The line settings a program has set on the terminal (tcgetattr).
    bool lineSettings(termios *settings) const;
    // Unplugs the adapter: the program's side then fails with I/O errors.
    void closeMaster();

private:
    int m_master = -1;
    int m_slave = -1; // kept open so the program's close never hangs up the pair
    QString m_slavePath;
};
