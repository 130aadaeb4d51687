/*
 * Builds a self-drawing panel out of two nested Qt widgets: an outer frame that paints the edge
 * and an inner native window whose paint, resize and mouse events go to the panel's virtual
 * methods and event handlers. The first show or the first call of Handle creates the window
 * handle, applies the styles, and sends WM_CREATE. Size changes enter at the frame, whose resize
 * event places the window inside the edge. The widgets point back to the panel and the panel holds
 * them by QPointer, because either side can be destroyed first; hence the null checks.
 */
#include "vcl/ExtCtrls.h"

#include "vcl/Application.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

#include <X11/Xlib.h>

namespace {

// Qt's buttons() holds the state after the event: a left press with Shift gives ssShift | ssLeft =
// 9, its release only ssShift = 1.
TShiftState ShiftOf(const QMouseEvent& event) {
  TShiftState shift = 0;
  const Qt::KeyboardModifiers keys = event.modifiers();
  if (keys & Qt::ShiftModifier) shift |= ssShift;
  if (keys & Qt::AltModifier) shift |= ssAlt;
  if (keys & Qt::ControlModifier) shift |= ssCtrl;
  const Qt::MouseButtons buttons = event.buttons();
  if (buttons & Qt::LeftButton) shift |= ssLeft;
  if (buttons & Qt::RightButton) shift |= ssRight;
  if (buttons & Qt::MiddleButton) shift |= ssMiddle;
  if (event.type() == QEvent::MouseButtonDblClick) shift |= ssDouble;
  return shift;
}

// On false, button stays unset, so callers must test the result before they read it.
bool ButtonOf(const QMouseEvent& event, TMouseButton& button) {
  switch (event.button()) {
    case Qt::LeftButton: button = mbLeft; return true;
    case Qt::RightButton: button = mbRight; return true;
    case Qt::MiddleButton: button = mbMiddle; return true;
    default: return false;
  }
}

// Makes sure the X server knows the windows that Qt created and where they
// are, so that other connections can use them at once.
void SyncWithServer() {
  // The interface is null when Qt does not run on X11; then there is nothing to wait for. False
  // keeps the events already queued.
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 != nullptr && x11->display() != nullptr) XSync(x11->display(), False);
}

// Must equal the number of one-pixel rings that DrawClientEdge paints.
constexpr int kClientEdge = 2;

// One ring of an edge, one pixel wide: the top and left lines stop short of
// the far corners, which belong to the bottom and right lines.
void DrawEdgeRing(QPainter& painter, const QRect& ring, const QColor& topLeft, const QColor& bottomRight) {
  // In a ring 10 pixels wide this line covers columns 0 to 8; column 9 belongs to the right line.
  painter.fillRect(ring.left(), ring.top(), ring.width() - 1, 1, topLeft);
  painter.fillRect(ring.left(), ring.top(), 1, ring.height() - 1, topLeft);
  painter.fillRect(ring.left(), ring.bottom(), ring.width(), 1, bottomRight);
  painter.fillRect(ring.right(), ring.top(), 1, ring.height(), bottomRight);
}

// The sunken client edge in the system's 3D colours: shadow over highlight
// outside, dark shadow over light inside.
void DrawClientEdge(QPainter& painter, const QRect& outer) {
  DrawEdgeRing(painter, outer, ColorOf(clBtnShadow), ColorOf(clBtnHighlight));
  DrawEdgeRing(painter, outer.adjusted(1, 1, -1, -1), ColorOf(cl3DDkShadow), ColorOf(cl3DLight));
}

}  // namespace

// The panel's outer widget: it draws the edge and holds the window.
class PanelFrame : public QWidget {
public:
  PanelFrame(TCustomPanel* panel, QWidget* parent) : QWidget(parent), panel_(panel) {}

  void Detach() { panel_ = nullptr; }

protected:
  void paintEvent(QPaintEvent*) override {
    if (panel_ == nullptr || panel_->edge_ == 0) return;
    QPainter painter(this);
    DrawClientEdge(painter, rect());
  }
  void resizeEvent(QResizeEvent*) override {
    if (panel_ != nullptr) panel_->PlaceWindow();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Returning false afterwards lets the parent still handle its own resize.
    if (panel_ != nullptr && watched == parent() && event->type() == QEvent::Resize) panel_->FollowParent();
    return false;
  }

private:
  TCustomPanel* panel_;
};

// The panel's window, inside the edge: a native window, made when the panel
// creates its handle, that Qt paints nothing on.
class PanelWindow : public QWidget {
public:
  PanelWindow(TCustomPanel* panel, QWidget* frame) : QWidget(frame), panel_(panel) {
    // Together with the null paintEngine this keeps Qt's painting off the window.
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, OnMouseMove would run only while a button is held.
    setMouseTracking(true);
  }
  // Runs when Qt deletes the widgets before the panel, so that the panel still gets its
  // WM_DESTROY.
  ~PanelWindow() override {
    if (panel_ != nullptr) panel_->WindowGone();
  }

  void Detach() { panel_ = nullptr; }
  void DestroyWindow() { destroy(); }
  QPaintEngine* paintEngine() const override { return nullptr; }

protected:
  void showEvent(QShowEvent*) override {
    // CallHandler shows an exception here, as it must not travel up through Qt's event code.
    CallHandler([this] {
      if (!panel_->HandleAllocated()) panel_->CreateHandle();
    });
  }
  void paintEvent(QPaintEvent*) override {
    CallHandler([this] { panel_->Paint(); });
  }
  void resizeEvent(QResizeEvent*) override {
    CallHandler([this] {
      // Sizes set before the handle exists are not lost: CreateHandle ends with a Resize of its
      // own.
      if (panel_->HandleAllocated()) panel_->Resize();
    });
  }
  // QWidget passes a double click on to this method by default, so OnMouseDown gets it with
  // ssDouble set.
  void mousePressEvent(QMouseEvent* event) override { Button(*event, panel_->OnMouseDown); }
  void mouseReleaseEvent(QMouseEvent* event) override { Button(*event, panel_->OnMouseUp); }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint at = event->position().toPoint();
    if (panel_->OnMouseMove)
      CallHandler([&] { panel_->OnMouseMove(panel_, ShiftOf(*event), at.x(), at.y()); });
  }

private:
  void Button(const QMouseEvent& event, const TMouseEvent& handler) {
    TMouseButton button;
    const QPoint at = event.position().toPoint();
    if (handler && ButtonOf(event, button))
      CallHandler([&] { handler(panel_, button, ShiftOf(event), at.x(), at.y()); });
  }

  TCustomPanel* panel_;
};

// The window is the frame's child, so frame_ has to be initialised first, and deleting the frame
// deletes both.
TCustomPanel::TCustomPanel(QWidget* Owner)
    : frame_(new PanelFrame(this, Owner)), window_(new PanelWindow(this, frame_)) {}

// Detaching first stops the dying widgets from calling back. No WM_DESTROY is sent from here,
// where a subclass's Dispatch is already out of reach; a subclass that needs it calls
// DestroyHandle in its own destructor.
TCustomPanel::~TCustomPanel() {
  if (window_ != nullptr) window_->Detach();
  if (frame_ != nullptr) {
    frame_->Detach();
    delete frame_;
  }
}

// Gives 0 when Qt has already deleted the window.
HWND TCustomPanel::Handle() {
  if (!HandleAllocated()) CreateHandle();
  return handle_;
}

void TCustomPanel::CreateParams(TCreateParams&) {}

// The order matters: winId makes the native window, the styles need its handle, and PlaceWindow
// reads the extended style back to find the edge. A subclass thus sees WM_CREATE with styles and
// placement done.
void TCustomPanel::CreateHandle() {
  if (window_ == nullptr) return;
  TCreateParams params;
  CreateParams(params);
  handle_ = static_cast<HWND>(window_->winId());
  SetWindowLongA(handle_, GWL_STYLE, params.Style);
  SetWindowLongA(handle_, GWL_EXSTYLE, params.ExStyle);
  PlaceWindow();
  TMessage created{WM_CREATE};
  Dispatch(created);
  Resize();
}

// The widget itself stays, so a later Handle call can create a new window.
void TCustomPanel::DestroyHandle() {
  if (!HandleAllocated()) return;
  WindowGone();
  if (window_ != nullptr) window_->DestroyWindow();
}

// The handle is cleared only after the dispatch, so a subclass can still use it while handling
// WM_DESTROY. The check above keeps a second call from sending the message again.
void TCustomPanel::WindowGone() {
  if (!HandleAllocated()) return;
  TMessage destroyed{WM_DESTROY};
  Dispatch(destroyed);
  handle_ = 0;
}

void TCustomPanel::Dispatch(TMessage&) {}

void TCustomPanel::PlaceWindow() {
  if (frame_ == nullptr || window_ == nullptr) return;
  // Read anew at each placement, which is how a changed style takes effect.
  const bool edged = HandleAllocated() && (GetWindowLongA(handle_, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0;
  edge_ = edged ? kClientEdge : 0;
  const QRect client = frame_->rect().adjusted(edge_, edge_, -edge_, -edge_);
  // A 100 by 80 frame with an edge of 2 gives a 96 by 76 window at (2, 2). A frame 3 wide would
  // give -1, which is raised to 0.
  window_->setGeometry(client.left(), client.top(), std::max(client.width(), 0), std::max(client.height(), 0));
  frame_->update();
  // GLX finds the window's size over a connection of its own.
  if (HandleAllocated()) SyncWithServer();
}

int TCustomPanel::Width() const { return frame_ != nullptr ? frame_->width() : 0; }
int TCustomPanel::Height() const { return frame_ != nullptr ? frame_->height() : 0; }
int TCustomPanel::ClientWidth() const { return window_ != nullptr ? window_->width() : 0; }
int TCustomPanel::ClientHeight() const { return window_ != nullptr ? window_->height() : 0; }

// At a scale of 1.5, 101 logical pixels make 151.5, rounded to 152.
int TCustomPanel::DevicePixels(int logical) const {
  return window_ != nullptr ? qRound(logical * window_->devicePixelRatioF()) : logical;
}

// The window inside follows through the frame's resize event, which Qt holds back while the frame
// is hidden.
void TCustomPanel::SetWidth(int width) {
  if (frame_ != nullptr) frame_->resize(width, frame_->height());
}

void TCustomPanel::SetHeight(int height) {
  if (frame_ != nullptr) frame_->resize(frame_->width(), height);
}

void TCustomPanel::SetBounds(int left, int top, int width, int height) {
  if (frame_ != nullptr) frame_->setGeometry(left, top, width, height);
}

void TCustomPanel::SetAlign(TAlign align) {
  align_ = align;
  if (frame_ == nullptr || frame_->parentWidget() == nullptr) return;
  // Removed for every alignment, so a panel that leaves alClient stops following its parent. Other
  // alignments are only stored.
  frame_->parentWidget()->removeEventFilter(frame_);
  if (align_ == alClient) {
    frame_->parentWidget()->installEventFilter(frame_);
    FollowParent();
  }
}

void TCustomPanel::FollowParent() {
  if (align_ == alClient && frame_ != nullptr && frame_->parentWidget() != nullptr)
    frame_->setGeometry(frame_->parentWidget()->rect());
}

// Tells the panel's own state: it stays true when only an ancestor is hidden.
bool TCustomPanel::Visible() const { return frame_ != nullptr && !frame_->isHidden(); }

void TCustomPanel::SetVisible(bool visible) {
  if (frame_ != nullptr) frame_->setVisible(visible);
}

void TCustomPanel::Invalidate() {
  if (window_ != nullptr) window_->update();
}

void TCustomPanel::Repaint() {
  if (window_ != nullptr) window_->repaint();
}

QWidget* TCustomPanel::Widget() const { return frame_; }
