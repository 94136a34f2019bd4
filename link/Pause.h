#pragma once

// Waits `ms` milliseconds while the window keeps handling its events (repaints,
// timers, button presses, bytes arriving), as the pages do between frames.
//
// The wait sleeps in a nested event loop on a precise timer, so it costs no
// processor time. When the application has been asked to quit, the wait ends
// at once, and every later wait returns at once as well.
void Pause(int ms);
