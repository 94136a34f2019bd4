#pragma once

class QApplication;
class QIcon;
class QPalette;

// The window's look, set in this one place: Qt's Fusion style with a
// restrained palette, the same on every desktop.
void applyLook(QApplication &app);

// The palette applyLook() sets: light neutral greys, a muted blue selection.
QPalette lookPalette();

// The program's icon in every size it ships, for the window and the taskbar.
QIcon programIcon();
