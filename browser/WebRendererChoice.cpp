#include "browser/WebRendererChoice.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kv::browser {

namespace {

// Kernel drivers that offer a render node without a GPU behind it: rendering
// through them is software GL all the same.
constexpr std::array<std::string_view, 3> kVirtualDrivers = {"vgem", "vkms", "simpledrm"};

bool IsVirtual(const std::string& driver) {
  return std::find(kVirtualDrivers.begin(), kVirtualDrivers.end(), driver) != kVirtualDrivers.end();
}

}  // namespace

WebRendererDecision ChooseWebRenderer(const GraphicsFacts& facts) {
  if (facts.rendererChosenByUser) {
    return {WebRenderer::kEngineDefault, "the renderer is chosen by the environment"};
  }
  const auto& drivers = facts.renderNodeDrivers;
  if (facts.nvidiaProprietaryLoaded ||
      std::find(drivers.begin(), drivers.end(), "nvidia") != drivers.end()) {
    return {WebRenderer::kWithoutDmabuf, "NVIDIA's proprietary driver"};
  }
  if (std::all_of(drivers.begin(), drivers.end(), IsVirtual)) {
    return {WebRenderer::kWithoutDmabuf, "software GL: no GPU render node"};
  }
  return {WebRenderer::kEngineDefault, "a GPU render node"};
}

}  // namespace kv::browser
