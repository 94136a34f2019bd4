#pragma once

// What the start-up benchmark's two small programs share: each prints a line
// once its window has been painted for the first time, and another once it is
// complete, then quits:
//   shown application=<ms> window=<ms> painted=<ms> peak=<KiB>
//   complete=<ms>
// The times are counted from the start of main(): the application object
// made, the window built and shown, the first frame painted; peak is the
// process's peak resident memory then. complete is when the window had built
// everything it builds after its first frame (the same as painted for a window
// that builds nothing later).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace StartupProbe {

// Started first thing in main().
inline QElapsedTimer &clock()
{
    static QElapsedTimer timer;
    return timer;
}

inline double elapsedMs()
{
    return double(clock().nsecsElapsed()) / 1e6;
}

// Watches the first expose of a window of the application; the frame is
// painted while that event is handled (on some platforms within show()), so
// the line goes out from the next turn of the event loop.
class Reporter : public QObject
{
public:
    // Watches from now on; `applicationMs` is when the application object
    // was made.
    explicit Reporter(double applicationMs) : m_applicationMs(applicationMs)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    // The window is built and shown; `complete` (if given) tells when
    // everything it builds after its first frame is there too.
    void windowShown(std::function<bool()> complete = {})
    {
        m_windowMs = elapsedMs();
        m_complete = std::move(complete);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<QWindow *>(watched);
        if (!m_seen && window && event->type() == QEvent::Expose && window->isExposed()) {
            m_seen = true;
            // Posted: ahead of anything the window posts while it paints.
            QMetaObject::invokeMethod(this, &Reporter::report, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void report()
    {
        const double paintedMs = elapsedMs();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("shown application=%.3f window=%.3f painted=%.3f peak=%ld\n", m_applicationMs,
                    m_windowMs, paintedMs, usage.ru_maxrss);
        std::fflush(stdout);
        waitForCompletion();
    }

    void waitForCompletion()
    {
        if (m_complete && !m_complete()) {
            QTimer::singleShot(0, this, &Reporter::waitForCompletion);
            return;
        }
        std::printf("complete=%.3f\n", elapsedMs());
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    double m_applicationMs;
    double m_windowMs = 0;
    std::function<bool()> m_complete;
    bool m_seen = false;
};

} // namespace StartupProbe
