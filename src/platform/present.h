// Inside the platform layer: what the window and the full-screen service share to put a small picture on
// the screen: the renderer they draw with and the pacing of presents where the display gives no vertical
// sync.
#pragma once
#include <SDL.h>

#include <chrono>

// A renderer for a window. The system's accelerated renderer with vertical sync when there is a real
// one; when the accelerated renderer is OpenGL drawn by the processor (a virtual display, a machine
// without a graphics driver), SDL's own software renderer instead: it scales the small picture straight
// into the window's memory, where software OpenGL costs many times more for the same picture.
// SDL_RENDER_DRIVER, when set, is taken as it is. *vsync tells whether presents wait for the display's refresh.
SDL_Renderer* present_renderer(SDL_Window* window, bool* vsync);

// Keeps presents to one per refresh period where the display gives no vertical sync, on a fixed
// schedule of refreshes: a present that comes early waits (sleeping, not spinning) for its refresh; one
// that comes late keeps the schedule when it is less than a period behind, else the schedule starts again
// from it. A renderer that reports vertical sync is trusted until its first presents show otherwise by
// coming back in well under a period.
class present_pacer {
public:
    using clock = std::chrono::steady_clock;
    // Forgets the schedule; the display refreshes hz times a second; vsync: presents are said to wait for it.
    void start(double hz, bool vsync);
    // When pacing, sleeps until the next refresh is due (no wait before the first present); the sleep is
    // added to plat_present_pacing_totals.
    void wait();
    // After each present.
    void presented();

private:
    clock::duration period_{};
    clock::time_point next_{};
    bool pacing_ = false;
    // Checking a renderer that reports vertical sync: the last present, how many were seen and how many
    // came early.
    clock::time_point last_{};
    int presents_ = 0, early_ = 0;
};

// The refresh rate of the window's display in Hz (60 when the system does not say).
double present_refresh_hz(SDL_Window* window);
