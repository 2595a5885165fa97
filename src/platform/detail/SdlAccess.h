#pragma once
// Reaching the SDL objects behind a window, for the presentation test.
#include <SDL.h>

namespace platform {
class Window;
namespace detail {

// The renderer that shows the window's frames; null before the first frame or
// without SDL video.
SDL_Renderer* sdl_renderer_of(Window* window);
// Resizes the on-screen window (the client size the program sees stays).
bool sdl_resize_output(Window* window, int width, int height);

}  // namespace detail
}  // namespace platform
