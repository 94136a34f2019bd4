/*
 * Runs the system's blocking drain call on a thread and publishes its outcome through a state that
 * the thread co-owns, so the state outlives a destroyed LineDrain. Failure details are written
 * before done is stored with release order; finished() reads done with acquire order, which makes
 * those details visible to the caller.
 */
#include "LineDrain.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

LineDrain::LineDrain(QSerialPort &port)
{
#if defined(Q_OS_UNIX)
    const int fd = ::fcntl(port.handle(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        m_state->fail(errno, qt_error_string(errno));
        // Without a descriptor no thread starts, so done is set here; otherwise a caller polling
        // finished() would wait for ever.
        m_state->done.store(true, std::memory_order_release);
        return;
    }
    m_thread = std::thread([state = m_state, fd] {
        int rc;
        // A signal can interrupt tcdrain() before the line is empty, so EINTR starts the wait
        // again.
        do {
            rc = ::tcdrain(fd);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0)
            state->fail(errno, qt_error_string(errno));
        ::close(fd);
        state->done.store(true, std::memory_order_release);
    });
#elif defined(Q_OS_WIN)
    HANDLE handle = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), port.handle(), ::GetCurrentProcess(), &handle, 0,
                           FALSE, DUPLICATE_SAME_ACCESS)) {
        m_state->fail(int(::GetLastError()), qt_error_string(-1));
        m_state->done.store(true, std::memory_order_release);
        return;
    }
    m_thread = std::thread([state = m_state, handle] {
        if (!::FlushFileBuffers(handle))
            state->fail(int(::GetLastError()), qt_error_string(-1));
        ::CloseHandle(handle);
        state->done.store(true, std::memory_order_release);
    });
#else
    Q_UNUSED(port);
    m_state->done.store(true, std::memory_order_release);
#endif
}

LineDrain::~LineDrain()
{
    if (!m_thread.joinable())
        return;
    // Destroying a joinable std::thread terminates the program. Joining is brief once done is set,
    // as that is the thread's last step.
    if (finished())
        m_thread.join();
    else
        m_thread.detach();
}

qint64 LineDrain::queuedInSystem(QSerialPort &port)
{
#if defined(Q_OS_UNIX) && defined(TIOCOUTQ)
    int count = 0;
    if (::ioctl(port.handle(), TIOCOUTQ, &count) == 0 && count > 0)
        return count;
#else
    Q_UNUSED(port);
#endif
    return 0;
}
