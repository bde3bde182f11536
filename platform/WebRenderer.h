#pragma once
// What the machine reports about its graphics, and the web engine's renderer
// the process can be told to use. The choice between them is the browser
// room's (browser/WebRendererChoice.h).

#include <string>
#include <vector>

namespace kv::platform {

struct GraphicsFacts {
  // The user (or whoever started the launcher) chose the renderer already.
  bool rendererChosenByUser = false;
  // The kernel driver behind each GPU render node ("i915", "amdgpu", "nvidia",
  // "vgem", ...); empty when the machine has no render node at all.
  std::vector<std::string> renderNodeDrivers;
  // NVIDIA's proprietary kernel module is loaded.
  bool nvidiaProprietaryLoaded = false;
};

enum class WebRenderer {
  kEngineDefault,  // the engine's own choice: the dmabuf renderer
  kWithoutDmabuf,  // the engine's fallback that draws without sharing GPU buffers
};

struct WebRendererDecision {
  WebRenderer renderer;
  const char* reason;  // for the debug trace
};

// Reads the graphics facts of this machine (environment, /dev/dri, /sys).
GraphicsFacts ReadGraphicsFacts();

// Tells the web engine of this process, and the processes it starts, which
// renderer to use; must run before the first web view exists.
void ApplyWebRenderer(const WebRendererDecision& decision);

}  // namespace kv::platform
