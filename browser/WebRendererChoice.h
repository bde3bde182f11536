#pragma once

#include <string>
#include <vector>

namespace kv::browser {

// What the machine reports about its graphics, gathered by the platform
// backend before the web engine starts.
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

// The dmabuf renderer stays wherever a real GPU driver serves it. It is left
// out where it is known to fail or to cost memory and start-up time without a
// gain: with software GL (no render node, or only virtual ones such as vgem)
// and with NVIDIA's proprietary driver. A choice made by the user always wins.
WebRendererDecision ChooseWebRenderer(const GraphicsFacts& facts);

}  // namespace kv::browser
