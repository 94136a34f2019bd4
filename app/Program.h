#pragma once

#include <memory>

class FontPreload;
class QApplication;
class TfrmPrincipale;

// The program as it starts: the application's names and icon, its language
// (installTranslations, from the desktop's), the window's look and font, then
// the main window, shown; its module pages are built just after its first
// frame and the journal is pruned a moment later, off the start-up path.
// main() runs one, and so does the start-up benchmark, so that what it
// measures is what the user gets.
class Program
{
public:
    // `fonts` was started before `app` was made; the window waits for it.
    Program(QApplication &app, FontPreload &fonts);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    TfrmPrincipale &window() const { return *m_window; }

private:
    std::unique_ptr<TfrmPrincipale> m_window;
};
