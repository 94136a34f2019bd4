// The floor for bench_startup: an empty Qt window of the main window's size,
// linked with Qt Widgets alone.
#include "StartupProbe.h"

#include <QApplication>
#include <QWidget>

namespace {
constexpr int Width = 892;
constexpr int Height = 471;
} // namespace

int main(int argc, char *argv[])
{
    StartupProbe::clock().start();
    QApplication app(argc, argv);
    StartupProbe::Reporter reporter(StartupProbe::elapsedMs());
    QWidget window;
    window.setFixedSize(Width, Height);
    window.show();
    reporter.windowShown();
    return app.exec();
}
