#pragma once
// A Window on GTK 3, as much of it as every kind shares: its client area is a
// GtkLayout, which carries the painting, the mouse input and any children or
// web views. The kinds are classes of their own, made by Create:
// GtkTopWindow (top-level windows, pop-ups, tooltips), GtkEmbeddedWindow (a
// top-level window moved into another program's window) and GtkChildWindow
// (an area inside its parent's layout).

#include <gtk/gtk.h>

#include <memory>

#include "platform/Window.h"
#include "platform/linux/GlibPtr.h"
#include "platform/linux/gtk/ModalLoop.h"
#include "platform/linux/gtk/WindowTimers.h"

namespace kv::platform {

class GtkGui;

class GtkWindowImpl : public Window {
 public:
  // The window of `options.kind`; null, with a warning in the log, when it
  // cannot be made (a child without a parent of this backend, a foreign
  // parent that does not exist).
  static std::unique_ptr<GtkWindowImpl> Create(GtkGui& gui, const WindowOptions& options,
                                               WindowEvents& events);
  ~GtkWindowImpl() override;

  Rect Geometry() const override { return rect_; }
  Size ClientSize() const override { return {rect_.width, rect_.height}; }
  void BeginMoveDrag() override;
  void Invalidate() override;
  void Invalidate(const Rect& area) override;
  void RenderInto(Painter& painter) override { events_.OnPaint(painter); }
  void SetTimer(int id, int ms, bool repeat) override { timers_.Set(id, ms, repeat); }
  void KillTimer(int id) override { timers_.Kill(id); }
  int RunModal() override;
  void EndModal(int result) override { modal_.End(result); }
  HotkeyReach RegisterHotkey(int id, int modifiers, int key, const HotkeyLabel& label) override;
  void UnregisterHotkey(int id) override;

  // --- backend
  GtkWidget* ClientWidget() const { return layout_.get(); }
  // The GtkWindow the window is (or is inside); null for a child not yet in one.
  virtual GtkWidget* TopWidget() const = 0;
  // The X id if the native window exists already (no realisation forced).
  unsigned long ExistingXid() const;
  WindowEvents& Events() { return events_; }

 protected:
  GtkWindowImpl(GtkGui& gui, const WindowOptions& options, WindowEvents& events);
  // The window whose client area `layout` is; null for any other widget.
  static const GtkWindowImpl* OfClientWidget(GtkWidget* layout);
  // The widget that has this window's native window.
  virtual GtkWidget* NativeWidget() const = 0;
  // Paints the whole picture when it is not OnPaint's (a per-pixel-alpha
  // image); false lets OnPaint draw.
  virtual bool PaintOwnPicture(cairo_t*) { return false; }
  // Blocks or unblocks input to the program's other windows while RunModal runs.
  virtual void SetModalHint(bool) {}

  GtkGui& gui_;
  WindowEvents& events_;
  // Updated by Place and by the window system's reports.
  Rect rect_;

 private:
  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean OnButton(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer self);
  static gboolean OnEnter(GtkWidget* widget, GdkEventCrossing* event, gpointer self);
  static gboolean OnLeave(GtkWidget* widget, GdkEventCrossing* event, gpointer self);

  bool OwnsEvent(GdkWindow* window) const;

  // The client area; a reference of this code's own, so it outlives its
  // removal from a parent until this object ends.
  GObjectPtr<GtkWidget> layout_;
  WindowTimers timers_;
  ModalLoop modal_;
  // The last press, which a move drag starts from.
  struct Press {
    guint button = 0;
    double rootX = 0;
    double rootY = 0;
    guint32 time = 0;
  } lastPress_;
};

}  // namespace kv::platform
