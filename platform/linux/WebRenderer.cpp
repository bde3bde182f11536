/*
 * Gathers facts about the machine's graphics and applies a chosen WebKitGTK renderer.
 * ReadGraphicsFacts records whether the dmabuf variable is already set, the driver of each render
 * node, and whether the NVIDIA proprietary driver is loaded. ApplyWebRenderer sets the variable
 * when the decision asks for drawing without dmabuf.
 */
#include "platform/WebRenderer.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Os.h"

namespace kv::platform {

namespace {

// The variable through which WebKitGTK is told to draw without dmabuf.
constexpr char kDisableDmabufVariable[] = "WEBKIT_DISABLE_DMABUF_RENDERER";

}  // namespace

GraphicsFacts ReadGraphicsFacts() {
  GraphicsFacts facts;
  // Only presence is tested, so even an empty value counts as the user's choice.
  facts.rendererChosenByUser = std::getenv(kDisableDmabufVariable) != nullptr;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    // A prefix test: renderD128 passes, card0 does not.
    if (name.rfind("renderD", 0) != 0) {
      continue;
    }
    // The driver's name is the last part of /sys/class/drm/<node>/device/driver.
    std::error_code linkError;
    const auto driver = std::filesystem::read_symlink(
        std::filesystem::path("/sys/class/drm") / name / "device" / "driver", linkError);
    // An unreadable link still adds one entry, "unknown", for the node.
    facts.renderNodeDrivers.push_back(linkError ? std::string("unknown")
                                                : driver.filename().string());
  }
  facts.nvidiaProprietaryLoaded = std::filesystem::exists("/proc/driver/nvidia/version", error);
  return facts;
}

void ApplyWebRenderer(const WebRendererDecision& decision) {
  if (decision.renderer == WebRenderer::kWithoutDmabuf) {
    ::setenv(kDisableDmabufVariable, "1", 0);
    DebugTrace(std::string("Web renderer without dmabuf: ") + decision.reason);
  } else {
    DebugTrace(std::string("Web renderer left to the engine: ") + decision.reason);
  }
}

}  // namespace kv::platform
