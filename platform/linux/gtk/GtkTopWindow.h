#pragma once
// A top-level window, pop-up or tooltip: an undecorated GtkWindow holding the
// client area, with the window manager's states and a shape of its own.

#include <optional>

#include "platform/linux/gtk/GtkPtr.h"
#include "platform/linux/gtk/GtkWindowImpl.h"
#include "platform/linux/gtk/WindowShape.h"

namespace kv::platform {

class GtkTopWindow : public GtkWindowImpl {
 public:
  GtkTopWindow(GtkGui& gui, const WindowOptions& options, WindowEvents& events);
  ~GtkTopWindow() override;

  NativeWindowId Handle() const override;
  void Place(const Rect& rect) override;
  Point ClientToScreen(Point client) const override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  void Activate() override;
  void Minimize() override;
  void Maximize() override;
  void Restore() override;
  void SetFullscreen(bool on) override;
  WindowState State() const override { return state_; }
  void SetTaskbarEntry(bool shown) override;
  void SetOpacity(std::uint8_t alpha) override { shape_.SetOpacity(alpha); }
  void SetColorKey(std::optional<Color> key) override { shape_.SetColorKey(key); }
  void SetAlphaImage(const Image* image) override { shape_.SetAlphaImage(image); }

  GtkWidget* TopWidget() const override { return window_.get(); }

 protected:
  // `placedOnScreen` false: the window is put elsewhere than the screen before
  // it is first mapped (GtkEmbeddedWindow), so it is not moved here.
  GtkTopWindow(GtkGui& gui, const WindowOptions& options, WindowEvents& events,
               bool placedOnScreen);
  GtkWidget* NativeWidget() const override { return window_.get(); }
  bool PaintOwnPicture(cairo_t* cr) override { return shape_.PaintAlphaImage(cr); }
  void SetModalHint(bool on) override;
  // The window's place from the window manager's report of a new geometry.
  virtual Point PlaceOf(const GdkEventConfigure* event) const;

 private:
  static gboolean OnKey(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean OnWindowState(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  static gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static void OnLayoutAllocated(GtkWidget* widget, GdkRectangle* allocation, gpointer self);
  void KeepRestoredSize();
  // XWayland: the window manager lists the window as maximised under fullscreen.
  bool IsMaximizedUnderFullscreen() const;

  // Destroyed before the base's reference to the layout: takes the layout
  // out of the window with it.
  OwnedWidgetPtr window_;
  WindowShape shape_;
  WindowState state_ = WindowState::kNormal;
  // Maximised or fullscreen as last asked (the answer may come later).
  bool zoomAsked_ = false;
  // Wayland: the size last asked for, the window's size whenever it is
  // neither maximised nor fullscreen; applied from an idle source.
  std::optional<Size> restoredSize_;
  guint restoreSizeSource_ = 0;
};

}  // namespace kv::platform
