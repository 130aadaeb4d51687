#include "vcl/ExtCtrls.h"

#include "vcl/Application.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>

#include <X11/Xlib.h>

namespace {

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

bool ButtonOf(const QMouseEvent& event, TMouseButton& button) {
  switch (event.button()) {
    case Qt::LeftButton: button = mbLeft; return true;
    case Qt::RightButton: button = mbRight; return true;
    case Qt::MiddleButton: button = mbMiddle; return true;
    default: return false;
  }
}

// Makes sure the X server knows the windows that Qt created, so that other
// connections can use them at once.
void SyncWithServer() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 != nullptr && x11->display() != nullptr) XSync(x11->display(), False);
}

}  // namespace

class PanelWidget : public QWidget {
public:
  PanelWidget(TCustomPanel* panel, QWidget* parent) : QWidget(parent), panel_(panel) {
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
  }
  ~PanelWidget() override {
    if (panel_ != nullptr) panel_->WindowGone();
  }

  void Detach() { panel_ = nullptr; }
  void DestroyWindow() { destroy(); }
  QPaintEngine* paintEngine() const override { return nullptr; }

protected:
  void showEvent(QShowEvent*) override {
    CallHandler([this] {
      if (!panel_->HandleAllocated()) panel_->CreateHandle();
    });
  }
  void paintEvent(QPaintEvent*) override {
    CallHandler([this] { panel_->Paint(); });
  }
  void resizeEvent(QResizeEvent*) override {
    CallHandler([this] {
      if (panel_->HandleAllocated()) panel_->Resize();
    });
  }
  void mousePressEvent(QMouseEvent* event) override { Button(*event, panel_->OnMouseDown); }
  void mouseReleaseEvent(QMouseEvent* event) override { Button(*event, panel_->OnMouseUp); }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint at = event->position().toPoint();
    if (panel_->OnMouseMove)
      CallHandler([&] { panel_->OnMouseMove(panel_, ShiftOf(*event), at.x(), at.y()); });
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent() && event->type() == QEvent::Resize) panel_->FollowParent();
    return false;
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

TCustomPanel::TCustomPanel(QWidget* Owner) : widget_(new PanelWidget(this, Owner)) {}

TCustomPanel::~TCustomPanel() {
  if (widget_ != nullptr) {
    widget_->Detach();
    delete widget_;
  }
}

HWND TCustomPanel::Handle() {
  if (!HandleAllocated()) CreateHandle();
  return handle_;
}

void TCustomPanel::CreateParams(TCreateParams&) {}

void TCustomPanel::CreateHandle() {
  if (widget_ == nullptr) return;
  TCreateParams params;
  CreateParams(params);
  handle_ = static_cast<HWND>(widget_->winId());
  SyncWithServer();
  SetWindowLongA(handle_, GWL_STYLE, params.Style);
  SetWindowLongA(handle_, GWL_EXSTYLE, params.ExStyle);
  TMessage created{WM_CREATE};
  Dispatch(created);
  Resize();
}

void TCustomPanel::DestroyHandle() {
  if (!HandleAllocated()) return;
  WindowGone();
  if (widget_ != nullptr) widget_->DestroyWindow();
}

void TCustomPanel::WindowGone() {
  if (!HandleAllocated()) return;
  TMessage destroyed{WM_DESTROY};
  Dispatch(destroyed);
  handle_ = 0;
}

void TCustomPanel::Dispatch(TMessage&) {}

int TCustomPanel::Width() const { return widget_ != nullptr ? widget_->width() : 0; }
int TCustomPanel::Height() const { return widget_ != nullptr ? widget_->height() : 0; }

void TCustomPanel::SetWidth(int width) {
  if (widget_ != nullptr) widget_->resize(width, widget_->height());
}

void TCustomPanel::SetHeight(int height) {
  if (widget_ != nullptr) widget_->resize(widget_->width(), height);
}

void TCustomPanel::SetBounds(int left, int top, int width, int height) {
  if (widget_ != nullptr) widget_->setGeometry(left, top, width, height);
}

void TCustomPanel::SetAlign(TAlign align) {
  align_ = align;
  if (widget_ == nullptr || widget_->parentWidget() == nullptr) return;
  widget_->parentWidget()->removeEventFilter(widget_);
  if (align_ == alClient) {
    widget_->parentWidget()->installEventFilter(widget_);
    FollowParent();
  }
}

void TCustomPanel::FollowParent() {
  if (align_ == alClient && widget_ != nullptr && widget_->parentWidget() != nullptr)
    widget_->setGeometry(widget_->parentWidget()->rect());
}

bool TCustomPanel::Visible() const { return widget_ != nullptr && !widget_->isHidden(); }

void TCustomPanel::SetVisible(bool visible) {
  if (widget_ != nullptr) widget_->setVisible(visible);
}

void TCustomPanel::Invalidate() {
  if (widget_ != nullptr) widget_->update();
}

void TCustomPanel::Repaint() {
  if (widget_ != nullptr) widget_->repaint();
}

QWidget* TCustomPanel::Widget() const { return widget_; }
