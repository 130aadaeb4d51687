/*
 * Fills the camera and tuning controls, turns mouse drags into view changes and draws the car. The
 * tuning groups must be created before they are loaded, because creation stores the button that
 * loading disables. Drags and drawing share one view state: a drag changes it and invalidates the
 * panel, and painting then reads it.
 */
#include "app/GVMainWindowTools.h"

#include "app/FlagScope.h"
#include "app/GVSystem.h"
#include "view/TOpenGLQXPanel.h"
#include "win32/Windows.h"

void GVMainWindowTools::FillCameraComboBox(TComboBox* comboBox, std::shared_ptr<TStringList>& names) {
  comboBox->ClearItems();
  comboBox->AddItem("installed");
  for (int i = 0; i < names->Count(); ++i) comboBox->AddItem((*names)[i]);
  // Preset i sits at item i + 1, so the item index less one is the preset index and "installed"
  // gives -1, which GVSystem::SaveCameraSettings takes as keeping the installed file.
  comboBox->SetItemIndex(0);
}

void GVMainWindowTools::CreateMechanicalTuneControls(TWinControl* parent,
                                                     std::vector<std::shared_ptr<MechanicalTuning>>& tunings,
                                                     TButton* button) {
  saveButton = button;
  // Groups are appended, so a second call would add another set beside the first.
  for (auto& tuning : tunings) tuneControls.push_back(MechanicalTuneControls::Create(parent, tuning, button));
}

void GVMainWindowTools::LoadMechanicalTuneControls(CarDetails* details) {
  for (const auto& group : tuneControls) group->LoadFromCar(details);
  saveButton->SetEnabled(false);
}

void GVMainWindowTools::StoreMechanicalTuneControls(CarDetails* details) {
  for (const auto& group : tuneControls) group->SaveToCar(details);
}

void GVMainWindowTools::InitOpenGL(TOpenGLQXPanel* panel) {
  openGL.InitGL(panel);
  glPanel = panel;
  openGL.ResetView();
  openGL.rotX = 20.0f;
  openGL.rotY = 145.0f;
  openGL.trZ = -10.0f;
  openGL.trX = 0.3f;
  openGL.trY = -0.4f;
}

void GVMainWindowTools::MouseDown(int X, int Y) {
  mouseDown = true;
  lastMouseX = X;
  lastMouseY = Y;
}

void GVMainWindowTools::MouseMove(int X, int Y, TShiftState Shift) {
  if (!mouseDown || glPanel == nullptr) return;
  const auto held = [Shift](TShiftState wanted) { return (Shift & wanted) == wanted; };
  // The pixels moved, scaled by the view's scale.
  const auto scaled = [this](int pixels, double factor) { return static_cast<double>(pixels) * openGL.scale * factor; };
  bool moved = true;
  // Combinations are tested before single buttons, since held(ssLeft) is also true with Ctrl or
  // the right button down.
  if (held(ssCtrl | ssLeft)) {
    openGL.offZ += scaled(lastMouseY - Y, 0.01);
    openGL.offX += scaled(lastMouseX - X, 0.01);
  } else if (held(ssCtrl | ssRight)) {
    openGL.offY += scaled(lastMouseY - Y, 0.01);
  } else if (held(ssLeft | ssRight)) {
    openGL.trY += scaled(lastMouseY - Y, 0.01);
    openGL.trX += scaled(X - lastMouseX, 0.01);
  } else if (held(ssLeft)) {
    openGL.rotY += X - lastMouseX;
    // Integer division: 5 pixels down add 2, a single pixel adds nothing.
    openGL.rotX += (Y - lastMouseY) / 2;
  } else if (held(ssRight)) {
    openGL.trZ += scaled(Y - lastMouseY, 0.1);
  } else {
    moved = false;
  }
  if (moved) glPanel->Invalidate();
  // Updated even when nothing moved, so the next drag starts from here without a jump.
  lastMouseX = X;
  lastMouseY = Y;
}

void GVMainWindowTools::PaintModel(C3DModel* model) {
  if (updating) return;
  static const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  openGL.SetupView(false);
  openGL.DrawModel(model, 0, red, nullptr, nullptr, true);
}

void GVMainWindowTools::SelectPaintjob(GVSystem* system, int paintjob) {
  // Keeps PaintModel from drawing while textures are being replaced.
  const FlagScope scope(updating);
  // A paintjob of -1 becomes the largest unsigned value, beyond every variant list, so the
  // materials keep their current texture names.
  system->ExtractTextures(static_cast<unsigned>(paintjob), &openGL);
}

float GVMainWindowTools::GetUpDownStep(TUpDown* upDown) {
  const auto down = [](int key) { return GetKeyState(key) < 0; };
  float step = upDown->Position() > 0 ? 0.1f : upDown->Position() < 0 ? -0.1f : 0.0f;
  // The factors multiply: Shift and Ctrl together turn 0.1 into 20, and left Alt as well makes
  // that 2.
  if (down(VK_SHIFT)) step = step * 10.0f;
  if (down(VK_CONTROL)) step = step * 20.0f;
  if (down(VK_LMENU)) step = static_cast<float>(step * 0.1);
  // Back at 0, the sign of the next position again shows only that click's direction.
  upDown->SetPosition(0);
  return step;
}
