#pragma once

#include <QImage>

#include <future>

class QApplication;
class QIcon;
class QPalette;
class QPixmap;

// The window's look, set in this one place: Qt's Fusion style with a
// restrained palette, the same on every desktop.
void applyLook(QApplication &app);

// The palette applyLook() sets: light neutral greys, a muted blue selection.
QPalette lookPalette();

// The program's icon for its windows, in the sizes a title bar, a taskbar or
// a window switcher shows (16 to 64 pixels). Larger presentations take the
// installed icon theme's files, found through the desktop file.
QIcon programIcon();

// A PNG picture of the program's resources shown at `size` (in
// device-independent pixels), read from its @2x file on a screen scaled above
// 100 % so that it stays sharp. The file is read and decoded on another
// thread from construction on, while the caller goes on building; pixmap()
// waits for it. Made and used on the GUI thread.
class Picture
{
public:
    Picture(const QString &path, QSize size);
    ~Picture();
    Picture(const Picture &) = delete;
    Picture &operator=(const Picture &) = delete;

    QPixmap pixmap();

private:
    std::future<QImage> m_image;
};
