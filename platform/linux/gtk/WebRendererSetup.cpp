/*
 * ReadGraphicsFacts gathers three facts: whether the user already set the dmabuf variable, the
 * driver name of each DRM render node, and whether the proprietary NVIDIA driver is loaded.
 * SetUpWebRenderer hands these facts to ChooseWebRenderer and sets the variable only when the
 * decision is to render without dmabuf.
 */
#include "platform/linux/gtk/WebRendererSetup.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Os.h"

namespace kv::platform {

browser::GraphicsFacts ReadGraphicsFacts() {
  browser::GraphicsFacts facts;
  facts.rendererChosenByUser = std::getenv(kDisableDmabufVariable) != nullptr;
  std::error_code error;
  // With the error_code overload, a missing /dev/dri yields an empty loop instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    // Only render nodes such as renderD128 count; card and other nodes are skipped.
    if (name.rfind("renderD", 0) != 0) {
      continue;
    }
    // The driver's name is the last part of /sys/class/drm/<node>/device/driver.
    std::error_code linkError;
    const auto driver = std::filesystem::read_symlink(
        std::filesystem::path("/sys/class/drm") / name / "device" / "driver", linkError);
    facts.renderNodeDrivers.push_back(linkError ? std::string("unknown")
                                                : driver.filename().string());
  }
  // On error, exists reports false.
  facts.nvidiaProprietaryLoaded = std::filesystem::exists("/proc/driver/nvidia/version", error);
  return facts;
}

void SetUpWebRenderer() {
  const browser::WebRendererDecision decision = browser::ChooseWebRenderer(ReadGraphicsFacts());
  if (decision.renderer == browser::WebRenderer::kWithoutDmabuf) {
    ::setenv(kDisableDmabufVariable, "1", 0);
    DebugTrace(std::string("Web renderer without dmabuf: ") + decision.reason);
  } else {
    DebugTrace(std::string("Web renderer left to the engine: ") + decision.reason);
  }
}

}  // namespace kv::platform
