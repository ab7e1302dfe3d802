// The program's icon as the window shows it in its title bar: PNG images of app/orvanta.svg at
// several sizes, rendered and joined into the program by the build (cmake/render_icon.cmake).
#pragma once

#include <cstddef>
#include <span>

namespace orvanta {

struct WindowIconImage {
  int size;  // width and height in pixels
  const unsigned char* png;
  size_t length;
};

// The images, smallest first.
std::span<const WindowIconImage> windowIcon();

}  // namespace orvanta
