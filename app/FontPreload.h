#pragma once

#include <thread>

// Reads the system's font configuration on a second thread while the
// application object is being made. The window's first text needs it, and
// reading it (fontconfig parses every configuration file of the system and
// loads its font caches) takes as long as everything else before the first
// frame.
// Where the fonts are not found through fontconfig it does nothing.
class FontPreload
{
public:
    // Starts reading.
    FontPreload();
    // Waits for the reading to end.
    ~FontPreload();
    FontPreload(const FontPreload &) = delete;
    FontPreload &operator=(const FontPreload &) = delete;

    // Returns once the configuration has been read; Qt then finds it ready
    // instead of reading it a second time.
    void wait();

private:
    std::thread m_thread;
};
