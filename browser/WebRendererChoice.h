#pragma once

#include "platform/WebRenderer.h"

namespace kv::browser {

using platform::GraphicsFacts;
using platform::WebRenderer;
using platform::WebRendererDecision;

// The dmabuf renderer stays wherever a real GPU driver serves it. It is left
// out where it is known to fail or to cost memory and start-up time without a
// gain: with software GL (no render node, or only virtual ones such as vgem)
// and with NVIDIA's proprietary driver. A choice made by the user always wins.
WebRendererDecision ChooseWebRenderer(const GraphicsFacts& facts);

// Reads this machine's facts, chooses and tells the engine. Called by the
// process entry before the window system starts.
void SetUpWebRenderer();

}  // namespace kv::browser
