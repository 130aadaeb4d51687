#pragma once
// The class library's form: a top-level window over a Qt widget. A form with
// an owner widget is deleted with it; one without is deleted by its creator.

#include <QWidget>
#include <string>

enum TFormBorderStyle { bsSizeable, bsToolWindow };

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;

enum TPosition { poDesigned, poScreenCenter };

class TForm : public QWidget {
public:
  explicit TForm(QWidget* owner);

  std::string Caption() const;
  void SetCaption(const std::string& caption);
  void SetBorderStyle(TFormBorderStyle style) { borderStyle_ = style; }
  void SetBorderIcons(TBorderIcons icons) { borderIcons_ = icons; }
  void SetPosition(TPosition position) { position_ = position; }
  void SetClientSize(int width, int height) { resize(width, height); }

  // Shows the window, not modal, with its border and position applied.
  void Show();

private:
  void ApplyBorder();

  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  TPosition position_ = poDesigned;
};
