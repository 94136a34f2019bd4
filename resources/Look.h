#pragma once

class QApplication;

// The window's look, set in this one place: Qt's Fusion style with a
// restrained palette, the same on every desktop.
void applyLook(QApplication &app);
