// The program's own start-up (see Program), reporting its first frame for
// bench_startup.
#include "FontPreload.h"
#include "Program.h"
#include "StartupProbe.h"
#include "ufrmPrincipale.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    StartupProbe::clock().start();
    FontPreload fonts;
    QApplication app(argc, argv);
    StartupProbe::Reporter reporter(StartupProbe::elapsedMs());
    const Program program(app, fonts);
    reporter.windowShown([&program] { return program.window().pagesBuilt(); });
    return app.exec();
}
