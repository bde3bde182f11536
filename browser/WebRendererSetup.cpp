#include "browser/WebRendererChoice.h"

namespace kv::browser {

// Apart from the choice itself, so that a program that only chooses (a test)
// does not need the platform's readers.
void SetUpWebRenderer() {
  platform::ApplyWebRenderer(ChooseWebRenderer(platform::ReadGraphicsFacts()));
}

}  // namespace kv::browser
