#pragma once

#include "browser/WebRendererChoice.h"

namespace kv::platform {

// The variable through which WebKitGTK is told to draw without dmabuf.
inline constexpr char kDisableDmabufVariable[] = "WEBKIT_DISABLE_DMABUF_RENDERER";

// Reads the graphics facts of this machine from the environment, /dev/dri
// and /sys.
browser::GraphicsFacts ReadGraphicsFacts();

// Chooses the web engine's renderer for this process (and the engine's
// processes it starts) before the first web view exists.
void SetUpWebRenderer();

}  // namespace kv::platform
