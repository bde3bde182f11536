#include "tests/fake/FakeGui.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace kv::fake {

using platform::MouseButton;
using platform::WindowState;

namespace {

// Formats "x,y,width,height": {1,2,3,4} becomes "1,2,3,4". This is the form that Place log entries
// use.
std::string RectText(const Rect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
         std::to_string(r.height);
}

// Uses erase-remove, so every occurrence is dropped, and an item that is absent leaves the list
// unchanged.
template <typename T>
void Erase(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

// --- FakePainter

void FakePainter::DrawImage(const platform::Image* image, Point at, platform::ImageEffect effect) {
  PaintOp op;
  op.kind = PaintOp::Kind::kImage;
  op.image = image;
  op.effect = effect;
  // Positions are stored after translation: drawing at (5,5) after Translate(10,0) records (15,5).
  op.at = {at.x + offset_.x, at.y + offset_.y};
  ops.push_back(op);
}

void FakePainter::FillTexture(const platform::Image* image, const Rect& area, Point origin) {
  PaintOp op;
  op.kind = PaintOp::Kind::kTexture;
  op.image = image;
  op.area = {area.x + offset_.x, area.y + offset_.y, area.width, area.height};
  // The texture origin is shifted along with the area, so the tiling stays aligned with the
  // translated target.
  op.at = {origin.x + offset_.x, origin.y + offset_.y};
  ops.push_back(op);
}

void FakePainter::FillRect(const Rect& area, Color color) {
  PaintOp op;
  op.kind = PaintOp::Kind::kFill;
  op.area = {area.x + offset_.x, area.y + offset_.y, area.width, area.height};
  op.color = color;
  ops.push_back(op);
}

void FakePainter::DrawString(const std::string& text, const platform::FontStyle& font, Color color,
                             const platform::RectF& layout, const platform::TextFormat& format) {
  PaintOp op;
  op.kind = PaintOp::Kind::kText;
  op.text = text;
  op.font = font;
  op.color = color;
  // The integer offset is converted so the float layout box moves by the same amount as integer
  // rectangles.
  op.layout = {layout.x + static_cast<float>(offset_.x), layout.y + static_cast<float>(offset_.y),
               layout.width, layout.height};
  op.format = format;
  ops.push_back(op);
}

// Approximates text size by giving each UTF-8 character one square cell of the rounded pixel size;
// continuation bytes (10xxxxxx) are not counted. Example: 5 characters at 12px give 60 wide; with
// maxWidth 30 that becomes 2 per line, 3 lines, so the result is {24,36}.
Size FakePainter::MeasureString(const std::string& text, const platform::FontStyle& font,
                                int maxWidth) {
  int cell = static_cast<int>(font.pixelSize + 0.5f);
  int characters = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) {
      ++characters;
    }
  }
  int width = characters * cell;
  int lines = 1;
  // A cell of 0, from a pixel size below 0.5, skips wrapping and avoids dividing by zero.
  if (maxWidth > 0 && width > maxWidth && cell > 0) {
    // At least one character is placed per line, even when maxWidth is narrower than one cell.
    int perLine = std::max(1, maxWidth / cell);
    lines = (characters + perLine - 1) / perLine;
    width = perLine * cell;
  }
  return {width, lines * cell};
}

void FakePainter::Save() {
  saved_.push_back(offset_);
}

// A Restore with no matching Save is ignored and keeps the current offset.
void FakePainter::Restore() {
  if (!saved_.empty()) {
    offset_ = saved_.back();
    saved_.pop_back();
  }
}

void FakePainter::Translate(int dx, int dy) {
  offset_.x += dx;
  offset_.y += dy;
}

// The clip is only recorded as an op; later ops keep their full, unclipped areas.
void FakePainter::Clip(const Rect& area) {
  PaintOp op;
  op.kind = PaintOp::Kind::kClip;
  op.area = {area.x + offset_.x, area.y + offset_.y, area.width, area.height};
  ops.push_back(op);
}

std::vector<PaintOp> FakePainter::OpsOf(PaintOp::Kind kind) const {
  std::vector<PaintOp> result;
  for (const auto& op : ops) {
    if (op.kind == kind) {
      result.push_back(op);
    }
  }
  return result;
}

// The snapshot carries the ops recorded so far as its content, so tests can inspect what was drawn
// onto the canvas.
std::unique_ptr<platform::Image> FakeCanvas::Snapshot() const {
  auto image = std::make_unique<FakeImage>(size_.width, size_.height, "snapshot");
  image->content = painter_.ops;
  return image;
}

// --- FakeWindow

FakeWindow::FakeWindow(FakeGui& gui, const platform::WindowOptions& options,
                       platform::WindowEvents& events, platform::NativeWindowId id)
    : gui_(gui),
      options_(options),
      events_(events),
      id_(id),
      title_(options.title),
      rect_(options.rect),
      taskbar_(options.kind == platform::WindowKind::kTopLevel) {
  // windows_ therefore holds exactly the live windows; FindWindow and FindWindowByTitle depend on
  // this.
  gui_.windows_.push_back(this);
}

FakeWindow::~FakeWindow() {
  Erase(gui_.windows_, this);
}

void FakeWindow::Log(std::string call) {
  calls_.push_back(std::move(call));
}

void FakeWindow::Place(const Rect& rect) {
  rect_ = rect;
  Log("Place " + RectText(rect));
}

// Adds this window's origin, and a child with an owner continues through the owner. Example: a
// child at (10,20) in a top-level window at (100,100) maps client (1,1) to (111,121).
Point FakeWindow::ClientToScreen(Point client) const {
  Point p{client.x + rect_.x, client.y + rect_.y};
  if (options_.kind == platform::WindowKind::kChild && options_.owner != nullptr) {
    return options_.owner->ClientToScreen(p);
  }
  return p;
}

void FakeWindow::Show() {
  visible_ = true;
  Log("Show");
}

void FakeWindow::Hide() {
  visible_ = false;
  Log("Hide");
}

void FakeWindow::Activate() {
  Log("Activate");
}

void FakeWindow::Minimize() {
  state_ = WindowState::kMinimized;
  Log("Minimize");
}

void FakeWindow::Maximize() {
  state_ = WindowState::kMaximized;
  Log("Maximize");
}

void FakeWindow::Restore() {
  state_ = WindowState::kNormal;
  Log("Restore");
}

void FakeWindow::SetFullscreen(bool on) {
  state_ = on ? WindowState::kFullscreen : WindowState::kNormal;
  Log(on ? "Fullscreen on" : "Fullscreen off");
}

void FakeWindow::BeginMoveDrag() {
  ++moveDrags_;
  Log("BeginMoveDrag");
}

void FakeWindow::SetTaskbarEntry(bool shown) {
  taskbar_ = shown;
  Log(shown ? "TaskbarEntry on" : "TaskbarEntry off");
}

void FakeWindow::SetOpacity(std::uint8_t alpha) {
  opacity_ = alpha;
  Log("Opacity " + std::to_string(alpha));
}

void FakeWindow::SetColorKey(std::optional<Color> key) {
  colorKey_ = key;
  Log("ColorKey");
}

// The window takes the image's size, as a shaped window would; a null image keeps the previous
// size.
void FakeWindow::SetAlphaImage(const platform::Image* image) {
  alphaImage_ = image;
  if (image != nullptr) {
    rect_.width = image->Width();
    rect_.height = image->Height();
  }
  Log("AlphaImage");
}

// The whole client area is recorded, starting at the origin.
void FakeWindow::Invalidate() {
  invalidations_.push_back({0, 0, rect_.width, rect_.height});
}

void FakeWindow::Invalidate(const Rect& area) {
  invalidations_.push_back(area);
}

// Setting an id again replaces its interval and repeat flag.
void FakeWindow::SetTimer(int id, int ms, bool repeat) {
  timers_[id] = Timer{ms, repeat};
  Log("SetTimer " + std::to_string(id) + " " + std::to_string(ms));
}

void FakeWindow::KillTimer(int id) {
  timers_.erase(id);
  Log("KillTimer " + std::to_string(id));
}

// Instead of running a loop, this consumes the front of modalScripts, one script per call, and
// expects the script to call EndModal. With no script, or no EndModal call, it returns
// kModalNotEnded. The reset prevents a result left from an earlier modal run from being reused.
int FakeWindow::RunModal() {
  Log("RunModal");
  visible_ = true;
  inModal_ = true;
  modalResult_.reset();
  if (!gui_.modalScripts.empty()) {
    auto script = std::move(gui_.modalScripts.front());
    gui_.modalScripts.pop_front();
    script(*this);
  }
  inModal_ = false;
  return modalResult_.value_or(FakeGui::kModalNotEnded);
}

// Only the first EndModal during RunModal sets the result; calls outside it are only logged.
void FakeWindow::EndModal(int result) {
  Log("EndModal " + std::to_string(result));
  if (inModal_ && !modalResult_) {
    modalResult_ = result;
  }
}

// The reported reach comes from gui_.hotkeyReach for this id and defaults to kGlobal, so tests can
// simulate keys that cannot be registered.
platform::HotkeyReach FakeWindow::RegisterHotkey(int id, int modifiers, int key,
                                                 const platform::HotkeyLabel& label) {
  hotkeys_[id] = HotkeyBinding{modifiers, key};
  hotkeyLabels_[id] = label;
  Log("RegisterHotkey " + std::to_string(id));
  const auto reach = gui_.hotkeyReach.find(id);
  return reach != gui_.hotkeyReach.end() ? reach->second : platform::HotkeyReach::kGlobal;
}

void FakeWindow::UnregisterHotkey(int id) {
  hotkeys_.erase(id);
  hotkeyLabels_.erase(id);
  Log("UnregisterHotkey " + std::to_string(id));
}

void FakeWindow::MouseDown(Point p, MouseButton b) {
  events_.OnMouseDown(b, p);
}
void FakeWindow::MouseUp(Point p, MouseButton b) {
  events_.OnMouseUp(b, p);
}
void FakeWindow::MouseMove(Point p) {
  events_.OnMouseMove(p);
}
void FakeWindow::MouseLeave() {
  events_.OnMouseLeave();
}

void FakeWindow::Click(Point p, MouseButton b) {
  events_.OnMouseDown(b, p);
  events_.OnMouseUp(b, p);
}

// Follows the event order of a real double click: down, up, down, double-click, up.
void FakeWindow::DoubleClick(Point p, MouseButton b) {
  events_.OnMouseDown(b, p);
  events_.OnMouseUp(b, p);
  events_.OnMouseDown(b, p);
  events_.OnDoubleClick(b, p);
  events_.OnMouseUp(b, p);
}

bool FakeWindow::KeyDown(int key, int modifiers) {
  return events_.OnKeyDown(key, modifiers);
}

// A one-shot timer is removed before OnTimer runs, so a handler that sets it again keeps the new
// timer. An unknown or killed id returns false and fires nothing.
bool FakeWindow::FireTimer(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) {
    return false;
  }
  if (!it->second.repeat) {
    timers_.erase(it);
  }
  events_.OnTimer(id);
  return true;
}

void FakeWindow::RequestClose() {
  events_.OnCloseRequest();
}

// These simulate the window manager by changing state and notifying the events object; Minimize,
// Maximize and the like only record the request.
void FakeWindow::WindowManagerSetState(WindowState state) {
  state_ = state;
  events_.OnStateChanged(state);
}

void FakeWindow::WindowManagerPlace(const Rect& rect) {
  rect_ = rect;
  events_.OnGeometryChanged(rect);
}

void FakeWindow::ParentResized(Size size) {
  events_.OnParentSizeChanged(size);
}

void FakeWindow::Message(int message, std::int64_t param) {
  events_.OnMessage(message, param);
}

void FakeWindow::PressHotkey(int id) {
  events_.OnHotkey(id);
}

void FakeWindow::ChangeHotkeyReach(int id, platform::HotkeyReach reach) {
  events_.OnHotkeyReach(id, reach);
}

// Each call paints onto a fresh painter, so ops from earlier paints are not mixed in.
FakePainter FakeWindow::Paint() {
  FakePainter painter;
  events_.OnPaint(painter);
  return painter;
}

// --- FakeWebView

FakeWebView::FakeWebView(FakeGui& gui, FakeWindow& host, platform::WebViewEvents& events,
                         const platform::WebViewOptions& options)
    : gui_(gui), host_(host), events_(events), options_(options) {
  gui_.webViews_.push_back(this);
}

FakeWebView::~FakeWebView() {
  Erase(gui_.webViews_, this);
}

void FakeWebView::Navigate(const std::string& url) {
  url_ = url;
  navigations_.push_back(url);
}

void FakeWebView::Place(const Rect& rect) {
  placement_ = rect;
  placements_.push_back(rect);
}

// Returns true when the handler cancels the navigation.
bool FakeWebView::PageNavigates(const std::string& url) {
  bool cancel = false;
  events_.OnBeforeNavigate(url, cancel);
  return cancel;
}

// A successful load clears the error-page flag, then reports navigation complete and main-frame
// document complete, in that order.
void FakeWebView::PageLoads(const std::string& url) {
  url_ = url;
  showsErrorPage_ = false;
  events_.OnNavigateComplete(url);
  events_.OnDocumentComplete(url, true);
}

void FakeWebView::ShowErrorPage(const std::string& html, const std::string& url) {
  errorPages_.push_back({html, url});
  showsErrorPage_ = true;
  url_ = url;
}

// A failed load is still followed by main-frame document complete, as with a successful load.
void FakeWebView::PageFails(const platform::LoadFailure& failure) {
  events_.OnLoadFailed(failure);
  events_.OnDocumentComplete(failure.url, true);
}

void FakeWebView::WebProcessEnds(platform::WebProcessEnd reason) {
  events_.OnWebProcessEnded(reason);
}

// Retry is reachable only while an error page is shown.
bool FakeWebView::ClickErrorPageRetry() {
  if (!showsErrorPage_) {
    return false;
  }
  events_.OnErrorPageRetry();
  return true;
}

// A negative recoveryTimerMs_ means no timer is armed. The timer is disarmed before the handler
// runs, so the handler can arm it again.
bool FakeWebView::FireRecoveryTimer() {
  if (recoveryTimerMs_ < 0) {
    return false;
  }
  recoveryTimerMs_ = -1;
  events_.OnRecoveryTimer();
  return true;
}

// A subframe load reports document complete with the main-frame flag false.
void FakeWebView::FrameLoads(const std::string& url) {
  events_.OnDocumentComplete(url, false);
}

bool FakeWebView::PageMouseDown(MouseButton button, bool doubleClick) {
  return events_.OnMouseDown(button, doubleClick);
}

bool FakeWebView::PageContextMenu() {
  return events_.OnContextMenu();
}

// Clicks are delivered only when the view was created with reportClicks.
void FakeWebView::PageClick(const std::string& href, bool insideLink, bool mainFrame) {
  if (options_.reportClicks) {
    events_.OnDocumentClick(href, insideLink, mainFrame);
  }
}

// --- FakeGui

FakeGui::FakeGui() = default;
FakeGui::~FakeGui() = default;

std::unique_ptr<platform::Window> FakeGui::MakeWindow(const platform::WindowOptions& options,
                                                      platform::WindowEvents& events) {
  // Ids come from an increasing counter, so each window of this FakeGui gets its own id.
  return std::make_unique<FakeWindow>(*this, options, events, nextId_++);
}

std::unique_ptr<platform::WebView> FakeGui::MakeWebView(platform::Window& host,
                                                        platform::WebViewEvents& events,
                                                        const platform::WebViewOptions& options) {
  // The host is expected to be a FakeWindow created by a FakeGui; the cast does not check this.
  return std::make_unique<FakeWebView>(*this, static_cast<FakeWindow&>(host), events, options);
}

// Reads only the header and decodes no pixels. Bytes 0-7 must be the signature and bytes 12-15
// must read IHDR; bytes 16-19 hold the width and bytes 20-23 the height. Every call is counted,
// including ones that fail.
std::unique_ptr<platform::Image> FakeGui::DecodePng(std::span<const std::uint8_t> bytes) {
  ++decodePngCalls;
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Signature, IHDR length and type, then width and height, big-endian.
  if (bytes.size() < 24 || !std::equal(kSignature, kSignature + 8, bytes.begin()) ||
      bytes[12] != 'I' || bytes[13] != 'H' || bytes[14] != 'D' || bytes[15] != 'R') {
    return nullptr;
  }
  // Reads big-endian: the bytes 00 00 01 00 give 256.
  auto be32 = [&](std::size_t at) {
    return static_cast<int>((std::uint32_t{bytes[at]} << 24) |
                            (std::uint32_t{bytes[at + 1]} << 16) |
                            (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3]);
  };
  int width = be32(16);
  int height = be32(20);
  // A stored size with the top bit set becomes negative after the cast and is rejected here.
  if (width <= 0 || height <= 0) {
    return nullptr;
  }
  return std::make_unique<FakeImage>(width, height, "png");
}

std::unique_ptr<platform::Image> FakeGui::CreateImage(int width, int height,
                                                      std::span<const std::uint32_t> argb) {
  // The pixel count must equal width times height, computed in size_t so large sizes do not
  // overflow int.
  if (width <= 0 || height <= 0 ||
      argb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return nullptr;
  }
  return std::make_unique<FakeImage>(width, height, "pixels");
}

// canvasesLeft is a budget: a negative value means unlimited, 0 makes creation fail, and a
// positive value counts down. Starting from 2, two canvases are made and then null is returned.
std::unique_ptr<platform::Canvas> FakeGui::CreateCanvas(Size size) {
  if (canvasesLeft == 0) {
    return nullptr;
  }
  if (canvasesLeft > 0) {
    --canvasesLeft;
  }
  return std::make_unique<FakeCanvas>(size);
}

// Any existing target, whether fake or foreign, records the message and returns true, but only
// fake windows receive it, and only later through the task queue. The task looks the window up
// again, so a window destroyed before the task runs gets nothing.
bool FakeGui::SendWindowMessage(platform::NativeWindowId target, int message, std::int64_t param) {
  if (!WindowExists(target)) {
    return false;
  }
  sentMessages.push_back({target, message, param});
  if (FindWindow(target) != nullptr) {
    RunOnUiThread([this, target, message, param] {
      if (FakeWindow* window = FindWindow(target)) {
        window->Message(message, param);
      }
    });
  }
  return true;
}

bool FakeGui::WindowExists(platform::NativeWindowId target) {
  return FindWindow(target) != nullptr || foreignWindows.count(target) != 0;
}

// A foreign window with no recorded size reports an empty Size rather than nullopt.
std::optional<Size> FakeGui::WindowClientSize(platform::NativeWindowId target) {
  if (FakeWindow* window = FindWindow(target)) {
    return window->ClientSize();
  }
  if (foreignWindows.count(target) == 0) {
    return std::nullopt;
  }
  auto size = foreignWindowSizes.find(target);
  return size != foreignWindowSizes.end() ? size->second : Size{};
}

namespace {

// The probe keeps a reference to the FakeGui, so it sees later changes to foreignWindows and must
// not outlive the gui.
class FakeWindowProbe final : public platform::WindowProbe {
 public:
  explicit FakeWindowProbe(FakeGui& gui) : gui_(gui) {}
  bool WindowExists(platform::NativeWindowId target) override { return gui_.WindowExists(target); }

 private:
  FakeGui& gui_;
};

}  // namespace

std::unique_ptr<platform::WindowProbe> FakeGui::MakeWindowProbe() {
  ++windowProbesMade;
  return std::make_unique<FakeWindowProbe>(*this);
}

// No loop runs here: the script runs once, and without a script the call returns at once.
void FakeGui::RunMainLoop() {
  ++mainLoopRuns;
  if (mainLoopScript) {
    mainLoopScript();
  }
}

// Can be called from any thread. The queue is guarded by tasksMutex_, and the notify wakes a
// RunTasksUntil that is waiting.
void FakeGui::RunOnUiThread(std::function<void()> task) {
  {
    std::lock_guard lock(tasksMutex_);
    tasks_.push_back(std::move(task));
  }
  taskQueued_.notify_all();
}

// Alternates draining the queue with checking done, so tasks queued by other tasks also run.
// Returns false once the deadline passes while the queue is empty and done is still false.
bool FakeGui::RunTasksUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    RunPendingTasks();
    if (done()) {
      return true;
    }
    std::unique_lock lock(tasksMutex_);
    // The predicate also sees tasks queued before the wait began, and it ignores spurious wakeups.
    if (!taskQueued_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) {
      return false;
    }
  }
}

void FakeGui::ClearWebData(std::function<void(bool)> done) {
  // Counts the calls made from a thread other than uiThread.
  clearWebDataOffUiThread += std::this_thread::get_id() != uiThread ? 1 : 0;
  ++clearWebDataCalls;
  // Each callback waits here until the test calls FinishClearWebData.
  pendingClears.push_back(std::move(done));
}

void FakeGui::FinishClearWebData(bool success) {
  // Moving the callbacks out first means a callback that calls ClearWebData again is kept for the
  // next FinishClearWebData, not run in this loop.
  auto pending = std::move(pendingClears);
  pendingClears.clear();
  for (auto& done : pending) {
    done(success);
  }
}

FakeWindow* FakeGui::FindWindow(platform::NativeWindowId id) const {
  for (FakeWindow* window : windows_) {
    if (window->Handle() == id) {
      return window;
    }
  }
  return nullptr;
}

FakeWindow* FakeGui::FindWindowByTitle(const std::string& title) const {
  for (FakeWindow* window : windows_) {
    if (window->Title() == title) {
      return window;
    }
  }
  return nullptr;
}

// Takes one task at a time and releases the lock while it runs, so a task can queue more tasks,
// which run in the same call. Returns how many tasks ran.
int FakeGui::RunPendingTasks() {
  int count = 0;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(tasksMutex_);
      if (tasks_.empty()) {
        break;
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    ++count;
  }
  return count;
}

}  // namespace kv::fake
