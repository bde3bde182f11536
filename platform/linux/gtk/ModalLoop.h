#pragma once
// A nested main loop that runs until End: the heart of Window::RunModal.

#include <glib.h>

#include <memory>
#include <optional>

namespace kv::platform {

class ModalLoop {
 public:
  ModalLoop() = default;
  // Ends a loop that runs; its Run reports that its owner is gone.
  ~ModalLoop();
  ModalLoop(const ModalLoop&) = delete;
  ModalLoop& operator=(const ModalLoop&) = delete;

  // Forgets the result of an earlier run; an End from here on ends the next Run.
  void Prepare() { result_.reset(); }
  // Runs the loop until End (not at all if End came since Prepare). nullopt
  // when this object was destroyed meanwhile: the caller must not touch its
  // own members then.
  std::optional<int> Run();
  // Ends the run with `result`; only the first End after Prepare counts.
  void End(int result);

 private:
  GMainLoop* loop_ = nullptr;  // while Run runs
  std::optional<int> result_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kv::platform
