/*
 * Turns a stop request from the system into a Qt signal handled on the instance's thread. The
 * system's handler gets no object pointer, so what it shares with the instance lives in globals,
 * which the constructor fills before it installs the handler. On Unix a byte goes through a pipe
 * to a socket notifier; on Windows a queued call crosses from the console's thread. The received
 * flag, once set, stays set even after the instance is gone.
 */
#include "StopSignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_received = 0;
volatile std::sig_atomic_t g_endsAtOnce = 0;
void (*g_inHandler)() = nullptr;

void onSignal(int sig)
{
    // write() may change errno, and the interrupted code must find it as it left it.
    const int savedErrno = errno;
    if (g_inHandler)
        g_inHandler();
    // With EndsAtOnce, a first SIGINT finds g_received at 0 and goes on to the pipe; a second
    // finds it at 1. The signal raised here stays pending while the handler runs and ends the
    // process when it returns.
    if (g_received && g_endsAtOnce) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
    g_received = 1;
    const char byte = 1;
    // The pipe does not block: when it is full the byte is dropped, but the unread ones already
    // wake the loop.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace
#elif defined(Q_OS_WIN)
#include <QMetaObject>

#include <atomic>
#include <mutex>
#include <windows.h>

namespace {

// The console calls the handler on a thread of its own: it hands the news to
// the instance's thread through a queued call.
std::atomic<bool> g_received{false};
std::atomic<bool> g_endsAtOnce{false};
void (*g_inHandler)() = nullptr;
std::mutex g_instanceMutex;
StopSignals *g_instance = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    if (g_inHandler)
        g_inHandler();
    // FALSE passes the event on to the default handler, which ends the process.
    if (g_received && g_endsAtOnce)
        return FALSE;
    g_received = true;
    // Held across the call, so that the destructor cannot clear g_instance between the test and
    // its use.
    const std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (g_instance)
        QMetaObject::invokeMethod(g_instance, &StopSignals::stopped, Qt::QueuedConnection);
    return TRUE;
}

} // namespace
#endif

StopSignals::StopSignals(Second second, void (*inHandler)(), QObject *parent) : QObject(parent)
{
#ifdef Q_OS_UNIX
    // The pipe is made once and outlives the instance, so a later one reuses it.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_endsAtOnce = second == Second::EndsAtOnce;
    g_inHandler = inHandler;
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        while (::read(g_pipe[0], &byte, 1) > 0) {
        }
        emit stopped();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocked call returns EINTR and the program can stop.
    action.sa_flags = 0;
    for (const int sig : {SIGINT, SIGTERM})
        ::sigaction(sig, &action, nullptr);
    m_installed = true;
#elif defined(Q_OS_WIN)
    g_endsAtOnce = second == Second::EndsAtOnce;
    g_inHandler = inHandler;
    {
        const std::lock_guard<std::mutex> lock(g_instanceMutex);
        g_instance = this;
    }
    m_installed = ::SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
#else
    Q_UNUSED(second);
    Q_UNUSED(inHandler);
#endif
}

StopSignals::~StopSignals()
{
#ifdef Q_OS_UNIX
    if (!m_installed)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int sig : {SIGINT, SIGTERM})
        ::sigaction(sig, &action, nullptr);
    g_inHandler = nullptr;
#elif defined(Q_OS_WIN)
    if (m_installed)
        ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    const std::lock_guard<std::mutex> lock(g_instanceMutex);
    g_instance = nullptr;
    g_inHandler = nullptr;
#endif
}

bool StopSignals::received()
{
#if defined(Q_OS_UNIX) || defined(Q_OS_WIN)
    return g_received != 0;
#else
    return false;
#endif
}
