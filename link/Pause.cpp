#include "Pause.h"

#include <QEventLoop>
#include <QTimer>

void Pause(int ms)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    // QCoreApplication::exit() ends every running loop and makes every loop
    // started after it return at once until the main loop has returned, so a
    // quit request ends this wait and stays pending for the next ones.
    loop.exec();
}
