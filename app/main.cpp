#include "FontPreload.h"
#include "Program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    FontPreload fonts; // meanwhile
    QApplication app(argc, argv);
    const Program program(app, fonts);
    return app.exec();
}
