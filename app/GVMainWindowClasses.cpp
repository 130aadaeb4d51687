#include "app/GVMainWindowClasses.h"

#include "car/CarDetails.h"
#include "car/MechanicalTuning.h"
#include "rtl/Text.h"

#include <cmath>

namespace {

constexpr int kRowHeight = 70;
constexpr int kControlsPerRow = 5;

// The number of digits after the separator that the step needs.
int DecimalsOf(float step) {
  int decimals = 0;
  for (float scaled = step; scaled < 0.99f; scaled = static_cast<float>(scaled * 10.0f)) ++decimals;
  return decimals;
}

int Truncated(long double value) { return static_cast<int>(std::trunc(value)); }

std::string Formatted(float value, int decimals) { return FloatToStrF(value, ffFixed, 8, decimals); }

// A label not yet in a parent, sized to its caption.
std::shared_ptr<TLabel> NewLabel(const std::string& caption, int top) {
  auto label = std::make_shared<TLabel>(nullptr);
  label->SetCaption(caption);
  label->SetTop(top);
  return label;
}

}  // namespace

unsigned PowerPlusOne(unsigned base, unsigned n) {
  unsigned result = base;
  for (unsigned i = 0; i < n; ++i) result *= base;
  return result;
}

std::shared_ptr<MechanicalTuneControls> MechanicalTuneControls::Create(TWinControl* parent,
                                                                       std::shared_ptr<MechanicalTuning>& tuning,
                                                                       TControl* notifyTarget) {
  const int y = kRowHeight * (parent->ControlCount() / kControlsPerRow);
  auto group = std::make_shared<MechanicalTuneControls>();
  group->notifyTarget = notifyTarget;
  group->tuning = tuning;
  group->decimals = DecimalsOf(tuning->step);
  const long double scale = group->Scale();

  group->minLabel = NewLabel(Formatted(tuning->minValue, group->decimals), y + 20);
  group->minLabel->SetLeft(10);
  group->minLabel->SetParent(parent);

  group->maxLabel = NewLabel(Formatted(tuning->maxValue, group->decimals), y + 20);
  group->maxLabel->SetLeft(parent->ClientWidth() - 10 - group->maxLabel->Width());
  group->maxLabel->SetAnchors(akTop | akRight);
  group->maxLabel->SetParent(parent);

  TTrackBar* bar = new TTrackBar(nullptr);
  group->trackBar.reset(bar);
  bar->SetLeft(group->minLabel->Left() + group->minLabel->Width() + 10);
  bar->SetWidth(group->maxLabel->Left() - 10 - bar->Left());
  bar->SetAnchors(akLeft | akTop | akRight);
  bar->SetHeight(20);
  bar->SetThumbLength(15);
  bar->SetTop(y + 20);
  bar->SetParent(parent);
  bar->SetLineSize(Truncated(scale * tuning->step));
  bar->SetPageSize(10 * bar->LineSize());
  bar->SetFrequency(bar->LineSize());
  // A new track bar goes from 0 to 10: the maximum first, so that a minimum
  // above 10 is not ignored.
  bar->SetMax(Truncated(scale * tuning->maxValue));
  bar->SetMin(Truncated(scale * tuning->minValue));

  const auto underBar = [&](const std::string& caption, int top) {
    auto label = NewLabel(caption, top);
    label->SetAlignment(taCenter);
    label->SetFontStyle(fsBold);
    label->SetAutoSize(false);
    label->SetBounds(bar->Left(), top, bar->Width(), label->Height());
    label->SetAnchors(akLeft | akTop | akRight);
    label->SetParent(parent);
    return label;
  };
  group->valueLabel = underBar("-", y + 45);
  group->valueLabel->SetFontColor(clGreen);
  group->descriptionLabel = underBar(tuning->description, y + 5);

  MechanicalTuneControls* self = group.get();
  bar->OnChange = [self](TObject*) { self->TrackBarChange(); };
  group->TrackBarChange();
  return group;
}

float MechanicalTuneControls::Value() const {
  return static_cast<float>(trackBar->Position() * 1.0 / Scale());
}

void MechanicalTuneControls::TrackBarChange() {
  valueLabel->SetCaption(Formatted(Value(), decimals));
  notifyTarget->SetEnabled(true);
}

void MechanicalTuneControls::LoadFromCar(CarDetails* details) {
  float value = tuning->minValue;
  // A parameter without its line in the car's tune files cannot be saved.
  trackBar->SetEnabled(details->FindParameter(tuning, &value) >= 0);
  const long double position = static_cast<long double>(Scale()) * value;
  // The nearest position, so that a value on the step is saved as it was
  // loaded; a value far outside the range (or no number at all) loads as
  // the nearest end.
  if (std::isnan(position) || position < trackBar->Min())
    trackBar->SetPosition(trackBar->Min());
  else if (position > trackBar->Max())
    trackBar->SetPosition(trackBar->Max());
  else
    trackBar->SetPosition(static_cast<int>(std::lround(position)));
}

void MechanicalTuneControls::SaveToCar(CarDetails* details) { details->SetParameterValue(tuning, Value()); }
