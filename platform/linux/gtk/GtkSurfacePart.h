#pragma once
// A pop-up or tooltip with an owner, natively on Wayland. A Wayland client cannot place
// a top-level window, so the pop-up becomes part of its owner's own surface:
// its client area (a GtkLayout) sits in the owner's layout at the pop-up's
// offset from the owner, and moves, minimises and hides with the owner. Its
// screen rectangle is kept as given (the owner's place plus the offset), so
// the portable logic sees the same geometry as on X11.

#include <optional>

#include "platform/linux/gtk/GtkWindowImpl.h"

namespace kv::platform {

class GtkSurfacePart final : public GtkWindowImpl {
 public:
  GtkSurfacePart(GtkGui& gui, GtkWindowImpl& owner, const WindowOptions& options,
                 WindowEvents& events);
  ~GtkSurfacePart() override;

  // The part of `window` that sees a key first: the one holding the input
  // grab of a modal run, else the one holding the keyboard focus; or null.
  static GtkSurfacePart* KeyTargetIn(GtkWidget* window);
  // The key as the pop-up's own window would see it: true when taken.
  bool TakeKey(int key, int modifiers);

  NativeWindowId Handle() const override { return 0; }
  void Place(const Rect& rect) override;
  Point ClientToScreen(Point client) const override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  void Activate() override;
  void Minimize() override {}
  void Maximize() override {}
  void Restore() override {}
  void SetFullscreen(bool) override {}
  WindowState State() const override { return WindowState::kNormal; }
  void SetTaskbarEntry(bool) override {}
  void SetOpacity(std::uint8_t alpha) override;
  void SetColorKey(std::optional<Color> key) override;
  void SetAlphaImage(const Image*) override {}

  GtkWidget* TopWidget() const override;

 protected:
  GtkWidget* NativeWidget() const override { return ClientWidget(); }
  bool PaintOwnPicture(cairo_t* cr) override;
  void SetModalHint(bool on) override;

 private:
  // The owner's place on the screen as its window reports it (its layout is
  // the part's parent); the part's own rectangle is relative to it.
  Point OwnerOrigin() const;

  std::optional<Color> colorKey_;
  bool grabbed_ = false;
};

}  // namespace kv::platform
