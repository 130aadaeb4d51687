#pragma once
// Labels, buttons, combo boxes and group boxes.

#include "vcl/Controls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <string>

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// A text; while it sizes itself, a new caption gives it the caption's size.
class TLabel : public TQtControl<QLabel> {
public:
  explicit TLabel(TWinControl* parent);

  std::string Caption() const;
  void SetCaption(const std::string& caption);
  void SetAlignment(TAlignment alignment);
  void SetAutoSize(bool autoSize);

protected:
  void changeEvent(QEvent* event) override;

private:
  void FitCaption();

  bool autoSize_ = true;
};

class TButton : public TQtControl<QPushButton> {
public:
  explicit TButton(TWinControl* parent);

  std::string Caption() const;
  void SetCaption(const std::string& caption);

  TNotifyEvent OnClick;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

// A list to pick one text from; OnChange runs when the user picks one.
class TComboBox : public TQtControl<QComboBox> {
public:
  explicit TComboBox(TWinControl* parent);

  void SetStyle(TComboBoxStyle style) { setEditable(style == csDropDown); }
  void ClearItems() { clear(); }
  void AddItem(const std::string& text);
  int ItemCount() const { return count(); }
  std::string Item(int index) const;
  int ItemIndex() const { return currentIndex(); }
  // Runs no OnChange.
  void SetItemIndex(int index) { setCurrentIndex(index); }

  TNotifyEvent OnChange;
};

class TGroupBox : public TQtControl<QGroupBox, TWinControl> {
public:
  explicit TGroupBox(TWinControl* parent);

  void SetCaption(const std::string& caption);
};
