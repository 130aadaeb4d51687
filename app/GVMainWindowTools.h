#pragma once
// The main window's logic beyond single handlers: camera combo boxes, the
// mechanical tuning controls, mouse drags on the 3D view, drawing the car,
// loading a paintjob's textures and the step of an optical-tuning click.

#include "app/GVMainWindowClasses.h"
#include "rtl/StringList.h"
#include "vcl/ComCtrls.h"
#include "vcl/StdCtrls.h"
#include "view/OpenGL.h"

#include <memory>
#include <vector>

class C3DModel;
class CarDetails;
class GVSystem;
class TOpenGLQXPanel;
struct MechanicalTuning;

class GVMainWindowTools {
public:
  // "installed" (the car's own camera file), then the preset names; item 0 selected.
  void FillCameraComboBox(TComboBox* comboBox, std::shared_ptr<TStringList>& names);
  void CreateMechanicalTuneControls(TWinControl* parent, std::vector<std::shared_ptr<MechanicalTuning>>& tunings,
                                    TButton* button);
  // Loads every group, then disables the Save button that the loading enabled.
  void LoadMechanicalTuneControls(CarDetails* details);
  void StoreMechanicalTuneControls(CarDetails* details);

  // Needs the panel's rendering context; sets the default view.
  void InitOpenGL(TOpenGLQXPanel* panel);
  void MouseDown(int X, int Y);
  // Turns a drag into a change of the view.
  void MouseMove(int X, int Y, TShiftState Shift);
  // Draws nothing while updating.
  void PaintModel(C3DModel* model);
  void SelectPaintjob(GVSystem* system, int paintjob);

  // Plus or minus 0.1 by the click's direction, times the factors of the
  // modifier keys held; puts the up-down back to 0.
  float GetUpDownStep(TUpDown* upDown);

  bool updating = false;
  int lastMouseX = 0;
  int lastMouseY = 0;
  bool mouseDown = false;
  TButton* saveButton = nullptr;
  COpenGL openGL;
  TOpenGLQXPanel* glPanel = nullptr;
  std::vector<std::shared_ptr<MechanicalTuneControls>> tuneControls;
};
