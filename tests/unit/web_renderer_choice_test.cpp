/*
 * Checks ChooseWebRenderer against a table of graphics facts. In this table the engine's default
 * is kept on any real GPU render node, including one whose driver reads as unknown, and in every
 * case where the user chose the renderer. Dmabuf is turned off when there is no render node, when
 * every node is virtual, or when the NVIDIA proprietary module is loaded, even beside an Intel
 * GPU.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/WebRendererChoice.h"

namespace {

using kv::browser::ChooseWebRenderer;
using kv::browser::GraphicsFacts;
using kv::browser::WebRenderer;

TEST(WebRendererChoice, DmabufStaysOnRealGpusAndGivesWayToSoftwareGlAndNvidia) {
  constexpr auto kDefault = WebRenderer::kEngineDefault;
  constexpr auto kWithout = WebRenderer::kWithoutDmabuf;
  struct Case {
    const char* what;
    bool chosenByUser;
    std::vector<std::string> drivers;
    bool nvidiaLoaded;
    WebRenderer expected;
  } const cases[] = {
      {"Intel GPU", false, {"i915"}, false, kDefault},
      {"AMD GPU", false, {"amdgpu"}, false, kDefault},
      {"nouveau", false, {"nouveau"}, false, kDefault},
      {"virtual machine GPU", false, {"virtio-pci"}, false, kDefault},
      {"a node whose driver cannot be read", false, {"unknown"}, false, kDefault},
      {"no render node: software GL (Xvfb, llvmpipe)", false, {}, false, kWithout},
      {"only a virtual GEM node", false, {"vgem"}, false, kWithout},
      {"virtual nodes only", false, {"vkms", "simpledrm"}, false, kWithout},
      {"a virtual node beside a real GPU", false, {"vgem", "amdgpu"}, false, kDefault},
      {"NVIDIA proprietary render node", false, {"nvidia"}, true, kWithout},
      {"NVIDIA module loaded without a render node", false, {}, true, kWithout},
      {"hybrid: Intel beside NVIDIA proprietary", false, {"i915", "nvidia"}, true, kWithout},
      {"user's choice on software GL", true, {}, false, kDefault},
      {"user's choice on NVIDIA", true, {"nvidia"}, true, kDefault},
      {"user's choice on a real GPU", true, {"i915"}, false, kDefault},
  };
  for (const auto& c : cases) {
    GraphicsFacts facts;
    facts.rendererChosenByUser = c.chosenByUser;
    facts.renderNodeDrivers = c.drivers;
    facts.nvidiaProprietaryLoaded = c.nvidiaLoaded;
    const auto decision = ChooseWebRenderer(facts);
    EXPECT_EQ(decision.renderer, c.expected) << c.what;
    // Every decision, whichever renderer it picks, carries a non-empty reason.
    EXPECT_NE(std::string(decision.reason), "") << c.what;
  }
}

}  // namespace
