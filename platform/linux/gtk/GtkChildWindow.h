#pragma once
// A child window: its client area (a GtkLayout) sits inside its parent's
// layout. It has no window-manager states, shape or opacity of its own.

#include "platform/linux/gtk/GtkWindowImpl.h"

namespace kv::platform {

class GtkChildWindow final : public GtkWindowImpl {
 public:
  // Null, with a warning in the log, when `options.owner` is not a window of
  // this backend.
  static std::unique_ptr<GtkWindowImpl> Create(GtkGui& gui, const WindowOptions& options,
                                               WindowEvents& events);
  GtkChildWindow(GtkGui& gui, GtkWindowImpl& parent, const WindowOptions& options,
                 WindowEvents& events);
  ~GtkChildWindow() override;

  NativeWindowId Handle() const override;
  void Place(const Rect& rect) override;
  Point ClientToScreen(Point client) const override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  void Activate() override {}
  void Minimize() override {}
  void Maximize() override {}
  void Restore() override {}
  void SetFullscreen(bool) override {}
  WindowState State() const override { return WindowState::kNormal; }
  void SetTaskbarEntry(bool) override {}
  void SetOpacity(std::uint8_t) override {}
  void SetColorKey(std::optional<Color>) override {}
  void SetAlphaImage(const Image*) override {}

  GtkWidget* TopWidget() const override;

 protected:
  GtkWidget* NativeWidget() const override { return ClientWidget(); }
};

}  // namespace kv::platform
