/*
 * Builds the paged, list, stepping and sliding controls on Qt widgets and turns Qt signals into
 * the library's event handlers, run through CallHandler. The list keeps its own items beside Qt's
 * rows, with the same index in both, and remembers the selection it last reported, so one Qt
 * signal becomes a loss followed by a gain. The stepping control holds its position itself, while
 * the slider leaves range and position to Qt.
 */
#include "vcl/ComCtrls.h"

#include "vcl/Application.h"
#include "vcl/QtText.h"

#include <QToolButton>
#include <QVBoxLayout>

TPageControl::TPageControl(TWinControl* parent) : TQtControl(parent) {}

TTabSheet* TPageControl::Pages(int index) const { return dynamic_cast<TTabSheet*>(widget(index)); }

TTabSheet* TPageControl::ActivePage() const { return dynamic_cast<TTabSheet*>(currentWidget()); }

void TPageControl::SetActivePage(TTabSheet* page) { setCurrentWidget(page->Widget()); }

TTabSheet::TTabSheet(TPageControl* pageControl, const std::string& caption) : TQtControl(nullptr) {
  // The sheet starts without a parent because the page control is no TWinControl; addTab hands the
  // widget over to Qt's tab widget.
  pageControl->addTab(this, ToQString(caption));
  // Until the page control lays its sheets out, a sheet has its client size.
  const int tabHeight = pageControl->tabBar()->sizeHint().height();
  // A page control of 300 x 200 with a tab bar 25 high gives a sheet of 292 x 167.
  resize(pageControl->Width() - 8, pageControl->Height() - tabHeight - 8);
}

TListView::TListView(TWinControl* parent) : TQtControl(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(this, &QListWidget::itemSelectionChanged, [this] { SelectionChanged(); });
}

void TListView::SetViewStyle(TViewStyle) {
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
}

void TListView::Clear() {
  // With signals blocked, no handler runs between the removal of the rows and that of the items.
  // SelectionChanged does not run either, so reported_ is reset by hand. Pointers from AddItem end
  // here.
  const QSignalBlocker quiet(this);
  clear();
  items_.clear();
  reported_ = -1;
}

TListItem* TListView::AddItem(const std::string& caption) {
  items_.push_back(std::make_unique<TListItem>(caption));
  const QSignalBlocker quiet(this);
  addItem(ToQString(caption));
  return items_.back().get();
}

void TListView::SetItemIndex(int index) {
  if (index >= 0 && index < ItemCount())
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  else
    clearSelection();
}

void TListView::SelectionChanged() {
  const QList<QListWidgetItem*> chosen = selectedItems();
  const int now = chosen.isEmpty() ? -1 : row(chosen.front());
  if (now == reported_) return;
  if (reported_ >= 0) {
    // Going from row 2 to row 5 reports (2, false) while ItemIndex() is -1, then (5, true) while
    // it is 5.
    const int lost = reported_;
    reported_ = -1;
    Report(lost, false);
  }
  if (now >= 0) {
    reported_ = now;
    Report(now, true);
  }
}

void TListView::Report(int index, bool selected) {
  // The handler for the loss may clear the list; the gained index then has no item, and Item would
  // throw.
  if (OnSelectItem && index < ItemCount())
    CallHandler([&] { OnSelectItem(this, Item(index), selected); });
}

TUpDown::TUpDown(TWinControl* parent) : TQtControl(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (const TUDBtnType type : {btNext, btPrev}) {
    auto* button = new QToolButton(this);
    button->setArrowType(type == btNext ? Qt::UpArrow : Qt::DownArrow);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A press steps at once; a held button steps again after a delay, then at a steady pace.
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(400);
    button->setAutoRepeatInterval(100);
    layout->addWidget(button);
    connect(button, &QToolButton::pressed, [this, type] { Click(type); });
    (type == btNext ? up_ : down_) = button;
  }
}

void TUpDown::Click(TUDBtnType button) {
  int position = position_ + (button == btNext ? 1 : -1);
  // With Max 100, a step up from 100 gives 101, which becomes Min with Wrap and 100 without;
  // OnClick runs in both cases. SetPosition does not clamp, so a position outside the range is
  // pulled in by the next click.
  if (position > Max) position = Wrap ? Min : Max;
  if (position < Min) position = Wrap ? Max : Min;
  position_ = position;
  if (OnClick) CallHandler([&] { OnClick(this, button); });
}

TTrackBar::TTrackBar(TWinControl* parent) : TQtControl(parent) {
  setOrientation(Qt::Horizontal);
  setTickPosition(QSlider::TicksBelow);
  setRange(0, 10);
  connect(this, &QSlider::valueChanged, [this] {
    if (OnChange) CallHandler([this] { OnChange(this); });
  });
}

void TTrackBar::SetMin(int value) {
  // Qt would push the maximum up along with a larger minimum, hence the check. In the range 0 to
  // 10 with position 3, SetMin(5) moves the position to 5 and so runs OnChange; SetMin(11) does
  // nothing.
  if (value <= maximum()) setMinimum(value);
}

void TTrackBar::SetMax(int value) {
  if (value >= minimum()) setMaximum(value);
}
