#pragma once
// Page control with tab sheets, list view, up-down control and track bar.

#include "vcl/Controls.h"

#include <QListWidget>
#include <QSlider>
#include <QTabWidget>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTabSheet;

class TPageControl : public TQtControl<QTabWidget> {
public:
  explicit TPageControl(TWinControl* parent);

  int PageCount() const { return count(); }
  TTabSheet* Pages(int index) const;
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* page);
};

class TTabSheet : public TQtControl<QWidget, TWinControl> {
public:
  // The sheet takes the page control's client area as its size.
  TTabSheet(TPageControl* pageControl, const std::string& caption);
};

class TListItem {
public:
  explicit TListItem(const std::string& caption) : Caption(caption) {}
  const std::string Caption;
};

using TLVSelectItemEvent = std::function<void(TObject* Sender, TListItem* Item, bool Selected)>;

enum TViewStyle { vsSmallIcon };

// A list of captions with at most one selected. Every change of the selection
// runs OnSelectItem: first for the item that lost it (the list then has no
// selected item), then for the item that got it. Clearing runs nothing.
class TListView : public TQtControl<QListWidget> {
public:
  explicit TListView(TWinControl* parent);

  // Small icons in rows that wrap at the list's width.
  void SetViewStyle(TViewStyle style);
  void Clear();
  TListItem* AddItem(const std::string& caption);
  int ItemCount() const { return static_cast<int>(items_.size()); }
  TListItem* Item(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
  // The selected item's index, -1 without one.
  int ItemIndex() const { return reported_; }
  TListItem* Selected() const { return reported_ >= 0 ? Item(reported_) : nullptr; }
  void SetItemIndex(int index);

  TLVSelectItemEvent OnSelectItem;

private:
  void SelectionChanged();
  void Report(int index, bool selected);

  std::vector<std::unique_ptr<TListItem>> items_;
  int reported_ = -1;
};

enum TUDBtnType { btNext, btPrev };
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;

// Two arrow buttons: each press, and each repeat while a button is held,
// moves Position by one within Min and Max, then runs OnClick.
class TUpDown : public TQtControl<QWidget> {
public:
  explicit TUpDown(TWinControl* parent);

  int Min = 0;
  int Max = 100;
  bool Wrap = false;
  int Position() const { return position_; }
  void SetPosition(int position) { position_ = position; }
  // The button of the direction, for a click of the user.
  QWidget* Button(TUDBtnType button) const { return button == btNext ? up_ : down_; }

  TUDClickEvent OnClick;

private:
  void Click(TUDBtnType button);

  QWidget* up_;
  QWidget* down_;
  int position_ = 0;
};

// A slider. A range change that would put the minimum above the maximum is
// ignored; the position always stays inside the range, and every change of
// it runs OnChange.
class TTrackBar : public TQtControl<QSlider> {
public:
  explicit TTrackBar(TWinControl* parent);

  int Min() const { return minimum(); }
  int Max() const { return maximum(); }
  void SetMin(int value);
  void SetMax(int value);
  int Position() const { return value(); }
  void SetPosition(int position) { setValue(position); }
  int LineSize() const { return singleStep(); }
  void SetLineSize(int size) { setSingleStep(size); }
  int PageSize() const { return pageStep(); }
  void SetPageSize(int size) { setPageStep(size); }
  int Frequency() const { return tickInterval(); }
  void SetFrequency(int frequency) { setTickInterval(frequency); }
  // Accepted and ignored: the thumb keeps the style's size.
  void SetThumbLength(int) {}

  TNotifyEvent OnChange;
};
