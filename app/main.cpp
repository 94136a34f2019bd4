#include "FontPreload.h"
#include "Program.h"
#include "SoundLoader.h"

#include <QApplication>

namespace {

int run(int argc, char *argv[])
{
    FontPreload fonts; // meanwhile
    QApplication app(argc, argv);
    const Program program(app, fonts);
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    // The window, its settings and the application are gone before the
    // process ends (through the sound loader, which knows whether Qt
    // Multimedia may be torn down safely).
    SoundLoader::exitProcess(run(argc, argv));
}
