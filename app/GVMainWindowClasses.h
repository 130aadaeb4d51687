#pragma once
// The controls of one mechanical tuning parameter: its description, its
// minimum and maximum, a track bar between them and the current value.

#include "vcl/ComCtrls.h"
#include "vcl/StdCtrls.h"

#include <memory>

class CarDetails;
struct MechanicalTuning;

// The base multiplied by itself n times more: n = 0 gives the base.
unsigned PowerPlusOne(unsigned base, unsigned n);

class MechanicalTuneControls {
public:
  // Places the group in the next free row of the parent (five controls a row).
  static std::shared_ptr<MechanicalTuneControls> Create(TWinControl* parent,
                                                        std::shared_ptr<MechanicalTuning>& tuning,
                                                        TControl* notifyTarget);

  // Shows the track bar's value and enables the notify target.
  void TrackBarChange();
  // Sets the track bar to the car's value; it can be moved only when the
  // car's tune files hold the parameter.
  void LoadFromCar(CarDetails* details);
  void SaveToCar(CarDetails* details);

  TControl* notifyTarget = nullptr;
  std::shared_ptr<TLabel> minLabel;
  std::shared_ptr<TLabel> maxLabel;
  std::shared_ptr<TLabel> valueLabel;
  std::shared_ptr<TLabel> descriptionLabel;
  std::shared_ptr<TTrackBar> trackBar;
  std::shared_ptr<MechanicalTuning> tuning;
  int decimals = 0;

private:
  // Track-bar positions per unit of the value: one digit finer than shown.
  unsigned Scale() const { return PowerPlusOne(10, static_cast<unsigned>(decimals)); }
  float Value() const;
};
