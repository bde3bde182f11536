#pragma once
// The game window mode: a page shown inside another program's frame window.

#include <cstdint>
#include <string>

namespace kv::platform {
class Gui;
}

namespace kv::gamewnd {

// Game window inside the frame window `frame` (an X11 window id) until the
// frame closes it or disappears. Returns the exit code.
int RunGameWindow(platform::Gui& gui, std::int64_t frame, const std::string& url);

}  // namespace kv::gamewnd
