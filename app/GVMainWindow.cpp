/*
 * Builds the main window in code and ties its controls to two members: system, which holds the
 * archive and the selected car, and tools, which serves the 3D view and the tuning controls.
 * Choosing a file fills the car list, choosing a car extracts it and refills the editors and the
 * paintjob list, and choosing a paintjob repaints the view. Edits stay in the controls or in
 * system.carDetails until a save handler writes them to the archive and passes the result to
 * ReportSave. The flag tools.updating marks the times when the code itself, not the user, fills
 * the controls. Selection handlers also set which buttons are enabled, so the order of their calls
 * matters.
 */
#include "app/GVMainWindow.h"

#include "app/FlagScope.h"
#include "rtl/Text.h"
#include "vcl/Dialogs.h"

#include <QFont>

TFormGVMain* FormGVMain = nullptr;
TProcessFrm* ProcessFrm = nullptr;

namespace {

// Returns the control it was given, with its own type, so that creating, placing and storing fit
// in one expression. The anchors keep the distances to the parent's edges, so the bounds must fit
// the parent's size at the time of the call.
template <class Control>
Control* Placed(Control* control, int left, int top, int width, int height, TAnchors anchors = akLeft | akTop) {
  control->SetBounds(left, top, width, height);
  control->SetAnchors(anchors);
  return control;
}

TLabel* NewLabel(TWinControl* parent, int left, int top, const std::string& caption,
                 TAnchors anchors = akLeft | akTop) {
  auto* label = new TLabel(parent);
  label->SetCaption(caption);
  label->SetLeft(left);
  label->SetTop(top);
  label->SetAnchors(anchors);
  return label;
}

TButton* NewButton(TWinControl* parent, const std::string& caption, TNotifyEvent onClick) {
  auto* button = new TButton(parent);
  button->SetCaption(caption);
  button->OnClick = std::move(onClick);
  return button;
}

// A height of 0 leaves the panel's own height, which suits alClient, where the alignment decides
// the size.
TPanel* NewPanel(TWinControl* parent, TAlign align, int height = 0) {
  auto* panel = new TPanel(parent);
  if (height > 0) panel->SetHeight(height);
  panel->SetAlign(align);
  return panel;
}

// Callers create the splitter right after the bottom panel that it resizes. Keep that order,
// because both are aligned to the bottom and have to stack one above the other.
TSplitter* NewSplitter(TWinControl* parent) {
  auto* splitter = new TSplitter(parent);
  splitter->SetHeight(8);
  splitter->SetAlign(alBottom);
  return splitter;
}

// A caption over a list that fills the rest of the panel.
template <class List>
List* NewTitledList(TWinControl* panel, TLabel*& label, const std::string& caption, int bottomSpace = 4) {
  // The label goes back through the reference because the return value is the list.
  label = NewLabel(panel, 8, 4, caption);
  // For a client height of 129 and a bottomSpace of 30 the list is 129 - 20 - 30 = 79 high and
  // ends 30 above the panel's bottom. From then on the four anchors stretch it with the panel.
  return Placed(new List(panel), 8, 20, panel->ClientWidth() - 16, panel->ClientHeight() - 20 - bottomSpace,
               akLeft | akTop | akRight | akBottom);
}

// The position starts in the middle of its range, so there is equal room both ways, and without
// wrapping it stops at an end instead of jumping to the other.
TUpDown* NewUpDown(TWinControl* parent, int left, int top, TUDClickEvent onClick) {
  auto* upDown = Placed(new TUpDown(parent), left, top, 17, 21);
  upDown->Min = -1000;
  upDown->Max = 1000;
  upDown->SetPosition(0);
  upDown->Wrap = false;
  upDown->OnClick = std::move(onClick);
  return upDown;
}

void Inform(const std::string& text) { MessageDlg(text, mtInformation, mbOK, 0); }
void Fail(const std::string& text) { MessageDlg(text, mtError, mbOK, 0); }

// A save's failure box, then, when the archive was refused for a reason the
// user can act on, what to do about it.
void FailSave(const std::string& text, const ARArchive& archive) {
  // The general message comes first, and a known reason follows in a second box. There is no
  // default case, so a refusal without a case here shows the first box alone.
  Fail(text);
  switch (archive.Refusal()) {
    case TRewriteRefusal::None:
      break;
    // Choosing the file again runs fileListChange, which analyzes the archive anew.
    case TRewriteRefusal::ChangedOnDisk:
      Fail("Another program changed the AR archive since it was opened, so nothing was saved.\n"
           "Choose the archive again in the file list to read it anew.");
      break;
    case TRewriteRefusal::SavingElsewhere:
      Fail("Another program is saving this AR archive, so nothing was saved.\n"
           "Try again when it has finished.");
      break;
    case TRewriteRefusal::OwnedByAnotherUser:
      Fail("This AR archive belongs to another user; saving it would make it yours. Nothing was saved.");
      break;
    case TRewriteRefusal::PackageRefused:
      Fail("A file of this save would get a name longer than the 255 bytes that an AR archive can hold, "
           "so nothing was saved.");
      break;
  }
}

constexpr int kSheetButtonRow = 28;  // distance of a sheet's Save button from the sheet's bottom

// A sheet's Save button at its bottom left, disabled until an edit.
TButton* NewSaveButton(TTabSheet* sheet, TNotifyEvent onClick) {
  // On a sheet 140 high the button's top is 140 - 28 = 112, and its 23 pixels end at 135, 5 above
  // the bottom. The bottom anchor keeps that gap when the splitter changes the sheet's height.
  auto* button = Placed(NewButton(sheet, "Save", std::move(onClick)), 8, sheet->ClientHeight() - kSheetButtonRow, 75,
                        23, akLeft | akBottom);
  button->SetEnabled(false);
  return button;
}

// A note in the row of the sheet's Save button: beside it, or at the left of a sheet without one.
TLabel* NewSheetNote(TTabSheet* sheet, const std::string& caption, int left = 92) {
  // The default left of 92 clears the Save button, which spans 8 to 83. The extra 5 pixels lower
  // the text towards the middle of the button's height.
  return NewLabel(sheet, left, sheet->ClientHeight() - kSheetButtonRow + 5, caption, akLeft | akBottom);
}

// The objects that the front and the rear suspension buttons move.
const std::vector<std::string> kFrontObjects = {"WHL0", "WHL1", "FNDR0", "FNDR1"};
// The order counts, because MoveWheels takes the side from the position in the list: WHL2 at 0 and
// TWHL0 at 4 go one way, WHL3 at 1 and TWHL1 at 5 the other. A name added in the middle would swap
// the sides of those after it.
const std::vector<std::string> kRearObjects = {"WHL2",  "WHL3",  "WHL4",  "WHL5",  "TWHL0",
                                               "TWHL1", "TWHL2", "TWHL3", "TWHL4", "TWHL5"};

// Whether a move of the objects reaches the archive: the optical save writes
// the car's matrices.
bool HasMatrixFor(const CarDetails& car, const std::vector<std::string>& objects) {
  // One matching object is enough. The names are lowered first, so WHL0 is looked up as whl0 and
  // the keys of matrices have to be lower case.
  for (const std::string& object : objects)
    if (car.matrices.count(AnsiLowerCase(object)) != 0) return true;
  return false;
}

}  // namespace

// Creates the controls first, since the later calls on system and tools fill them.
TFormGVMain::TFormGVMain(QWidget* Owner) : TForm(Owner) {
  // Stays set until the constructor returns or throws, so code that checks the flag can tell this
  // filling from a user's edit.
  const FlagScope constructing(tools.updating);
  SetCaption("Garvel 2007.4");
  setGeometry(130, 110, 790, 550);
  // The minimum equals the starting size, so the fixed positions given below never have to fit a
  // smaller window.
  setMinimumSize(790, 550);
  // The font is set before any control exists, since labels take their size from their text. A
  // pixel size keeps the text in step with positions that are also in pixels.
  QFont font("MS Sans Serif");
  font.setPixelSize(11);
  setFont(font);
  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
  BuildBrowserPanel();
  BuildViewAndEditors();

  pageControl->SetActivePage(sheetMechTuning);
  // Runs before the lines below, which read the last directory, the camera settings and the
  // tunings from system.
  system.Init();
  directoryList->SetDirectory(system.LoadLastDirectory());
  // All three boxes get the same names. The save handler subtracts 1 from the chosen index, so
  // entry 0 of a filled box must remain the one that stands for no camera.
  auto names = GetCameraNames(system.cameraSettings);
  for (TComboBox* comboBox : {comboBoxHoodCamera, comboBoxNearCamera, comboBoxFarCamera})
    tools.FillCameraComboBox(comboBox, names);
  // The Save button is passed along as the control to enable when a tuning value changes.
  tools.CreateMechanicalTuneControls(scrollBoxMechanicalTune, system.mechanicalTunings, buttonSaveMechanicalTuning);
}

// Members go in reverse order of declaration: tools, system, then pnlOpenGL. The view is thus
// destroyed before the base class takes down the child controls, among them the panel it sits in.
TFormGVMain::~TFormGVMain() = default;

// Nests panels so that splitters can share out the height: directories over files in panelUp, cars
// over paintjobs in panelDown.
void TFormGVMain::BuildBrowserPanel() {
  panelLeft = new TPanel(this);
  panelLeft->SetWidth(185);
  panelLeft->SetAlign(alLeft);
  const int width = panelLeft->ClientWidth(), height = panelLeft->ClientHeight();

  Label2 = NewLabel(panelLeft, 8, 8, "Drivers:");
  // Lies at the same place as the drive box and is hidden until the panel is collapsed, when the
  // drive box is hidden instead.
  labelInfo = NewLabel(panelLeft, 8, 24, "");
  labelInfo->SetAlignment(taCenter);
  labelInfo->SetFontStyle(fsBold);
  labelInfo->SetVisible(false);
  driveComboBox = Placed(new TDriveComboBox(panelLeft), 8, 24, 169, 21);
  // The right anchor keeps this button in reach when collapsing narrows the panel to little more
  // than the button's width.
  buttonHideLeftPanel = Placed(NewButton(panelLeft, "<", [this](TObject* s) { buttonHideLeftPanelClick(s); }),
                              158, 2, 25, 17, akTop | akRight);

  panelLeftMain = Placed(new TPanel(panelLeft), 2, 48, width - 4, height - 50, akLeft | akTop | akRight | akBottom);
  panelLeftMain->SetBevelOuter(bvNone);

  panelUp = NewPanel(panelLeftMain, alClient);
  panelUpDown = NewPanel(panelUp, alBottom, 129);
  Splitter1 = NewSplitter(panelUp);
  panelUpUp = NewPanel(panelUp, alClient);
  directoryList = NewTitledList<TDirectoryListBox>(panelUpUp, Label3, "Directories:");
  fileList = NewTitledList<TFileListBox>(panelUpDown, Label1, "AR files in directory:");
  fileList->SetMask("*.ar");
  // The two links form a chain: a new drive changes the directory list, and a new directory
  // changes the file list.
  directoryList->SetFileList(fileList);
  driveComboBox->SetDirList(directoryList);
  fileList->OnChange = [this](TObject* s) { fileListChange(s); };

  // Of the 233 pixels, 129 go to the paintjobs and 8 to the splitter, which leaves about 96 for
  // the cars.
  panelDown = NewPanel(panelLeftMain, alBottom, 233);
  Splitter3 = NewSplitter(panelLeftMain);
  panelDownDown = NewPanel(panelDown, alBottom, 129);
  Splitter2 = NewSplitter(panelDown);
  panelDownUp = NewPanel(panelDown, alClient);

  listViewCars = NewTitledList<TListView>(panelDownUp, Label4, "Cars in selected AR archive:");
  listViewCars->SetViewStyle(vsSmallIcon);
  listViewCars->OnSelectItem = [this](TObject* s, TListItem* i, bool on) { listViewCarsSelectItem(s, i, on); };

  // The bottom space of 30 leaves room for the button row, whose buttons start 26 above the bottom
  // and are 22 high.
  listViewPaintjobs = NewTitledList<TListView>(panelDownDown, Label5, "Paintjobs of the car:", 30);
  listViewPaintjobs->SetViewStyle(vsSmallIcon);
  listViewPaintjobs->OnSelectItem = [this](TObject* s, TListItem* i, bool on) { listViewPaintjobsSelectItem(s, i, on); };
  const int buttonTop = panelDownDown->ClientHeight() - 26;
  buttonAdd = Placed(NewButton(panelDownDown, "Add", [this](TObject* s) { buttonAddClick(s); }), 8, buttonTop, 50,
                    22, akLeft | akBottom);
  buttonReplace = Placed(NewButton(panelDownDown, "Replace", [this](TObject* s) { buttonReplaceClick(s); }), 62,
                        buttonTop, 56, 22, akLeft | akBottom);
  buttonDelete = Placed(NewButton(panelDownDown, "Delete", [this](TObject* s) { buttonDeleteClick(s); }), 122,
                       buttonTop, 50, 22, akLeft | akBottom);
  for (TButton* button : {buttonAdd, buttonReplace, buttonDelete}) button->SetEnabled(false);
}

// Puts the 3D view over the editor sheets with a splitter between them. The sheets are built here
// once and later only shown or hidden as cars come and go.
void TFormGVMain::BuildViewAndEditors() {
  panelMain = NewPanel(this, alClient);
  panelMain->SetBevelOuter(bvNone);
  panelBottom = NewPanel(panelMain, alBottom, 167);
  panelBottom->SetBevelOuter(bvNone);
  // This caption shows while the page control that covers the panel is hidden, that is, while no
  // car is loaded.
  panelBottom->SetCaption("Please select a car first");
  panelBottom->SetFontStyle(fsBold);
  splitterH = NewSplitter(panelMain);
  panelCenter = NewPanel(panelMain, alClient);

  Label21 = NewLabel(panelCenter, 8, 8, "3D View:");
  pnlView = Placed(new TPanel(panelCenter), 8, 24, panelCenter->ClientWidth() - 16, panelCenter->ClientHeight() - 28,
                  akLeft | akTop | akRight | akBottom);
  pnlView->SetBevelOuter(bvNone);
  pnlOpenGL = std::make_unique<TOpenGLQXPanel>(pnlView->Widget());
  pnlOpenGL->SetAlign(alClient);
  // The format is requested before the handlers are attached, since the buffers of an OpenGL
  // context are fixed when it is created.
  pnlOpenGL->SetPFDFlags({f_PFD_DRAW_TO_WINDOW, f_PFD_SUPPORT_OPENGL, f_PFD_GENERIC_ACCELERATED, f_PFD_DOUBLEBUFFER});
  pnlOpenGL->SetcColorBits(16);
  pnlOpenGL->SetcDepthBits(24);
  pnlOpenGL->SetcAccBits(0);
  pnlOpenGL->SetBorder(true);
  for (TFont* font : {pnlOpenGL->Font3D_Type(), pnlOpenGL->Font2D_Type()}) {
    font->Name = "Arial";
    font->Height = -9;
  }
  pnlOpenGL->Font3D_Enabled = false;
  pnlOpenGL->Font2D_Enabled = false;
  pnlOpenGL->OnInit = [this](TObject* s) { pnlOpenGLInit(s); };
  pnlOpenGL->OnPaint = [this](TObject* s) { pnlOpenGLPaint(s); };
  pnlOpenGL->OnResize = [this](TObject* s) { pnlOpenGLResize(s); };
  pnlOpenGL->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState k, int x, int y) {
    pnlOpenGLMouseDown(s, b, k, x, y);
  };
  pnlOpenGL->OnMouseMove = [this](TObject* s, TShiftState k, int x, int y) { pnlOpenGLMouseMove(s, k, x, y); };
  pnlOpenGL->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState k, int x, int y) {
    pnlOpenGLMouseUp(s, b, k, x, y);
  };

  pageControl = new TPageControl(panelBottom);
  pageControl->SetAlign(alClient);
  // Clears the bold style set on the parent panel for its caption, so that the sheets don't take
  // it over.
  pageControl->SetFontStyle(0);
  BuildMechanicalSheet();
  BuildOpticalSheet();
  BuildCamerasSheet();
  BuildMiscSheet();
  // The sheets stay off until listViewCarsSelectItem has extracted a car.
  pageControl->SetEnabled(false);
  pageControl->SetVisible(false);
}

void TFormGVMain::BuildMechanicalSheet() {
  sheetMechTuning = new TTabSheet(pageControl, "Mechanical tuning");
  const int width = sheetMechTuning->ClientWidth(), height = sheetMechTuning->ClientHeight();
  // On a sheet 140 high the box is 140 - 28 - 12 = 100 high and ends at 108, 4 above the Save
  // button.
  scrollBoxMechanicalTune = Placed(new TScrollBox(sheetMechTuning), 8, 8, width - 16, height - kSheetButtonRow - 12,
                                  akLeft | akTop | akRight | akBottom);
  scrollBoxMechanicalTune->SetColor(clScrollBar);
  buttonSaveMechanicalTuning =
      NewSaveButton(sheetMechTuning, [this](TObject* s) { buttonSaveMechanicalTuningClick(s); });
  Label20 = NewSheetNote(sheetMechTuning,
                         "It's impossible to restore original tune so please don't forget to make backup of the car.");
}

void TFormGVMain::BuildOpticalSheet() {
  sheetOptiTuning = new TTabSheet(pageControl, "Optical Tuning");
  // Builds one group of two up-down controls and hands the four inner controls back through
  // references, so that the front and rear groups share one layout. A group is 130 wide: the front
  // one ends at 138 and the rear one starts at 146.
  const auto suspension = [this](int left, const std::string& caption, TLabel*& heightLabel, TUpDown*& heightUpDown,
                                 TLabel*& widthLabel, TUpDown*& widthUpDown, TUDClickEvent onHeight,
                                 TUDClickEvent onWidth) {
    auto* box = Placed(new TGroupBox(sheetOptiTuning), left, 4, 130, 68);
    box->SetCaption(caption);
    heightLabel = NewLabel(box, 10, 22, "Height ");
    heightUpDown = NewUpDown(box, 60, 18, std::move(onHeight));
    widthLabel = NewLabel(box, 10, 44, "Width");
    widthUpDown = NewUpDown(box, 60, 40, std::move(onWidth));
    return box;
  };
  gbFront = suspension(8, "Front suspension", Label10, frontHeight, Label11, frontWidth,
                       [this](TObject* s, TUDBtnType b) { frontHeightClick(s, b); },
                       [this](TObject* s, TUDBtnType b) { frontWidthClick(s, b); });
  gbRear = suspension(146, "Rear suspension", Label12, rearHeight, Label13, rearWidth,
                      [this](TObject* s, TUDBtnType b) { rearHeightClick(s, b); },
                      [this](TObject* s, TUDBtnType b) { rearWidthClick(s, b); });
  buttonSaveOpticalTuning = NewSaveButton(sheetOptiTuning, [this](TObject* s) { buttonSaveOpticalTuningClick(s); });
  Label22 = NewLabel(sheetOptiTuning, 290, 8, "Shift = value * 10");
  Label23 = NewLabel(sheetOptiTuning, 290, 22, "Ctrl = value * 20");
  Label24 = NewLabel(sheetOptiTuning, 290, 36, "Shift + Control = value * 200");
  Label25 = NewLabel(sheetOptiTuning, 290, 50, "Alt = value / 10");
  Label19 = NewSheetNote(sheetOptiTuning,
                         "It's impossible to restore original wheels position, so please don't forget to make backup "
                         "of the car.");
  Label14 = NewLabel(sheetOptiTuning, 8, 78,
                     "Allow to change position of the wheels, it doesn't have any impact on car bahaviuor.");
}

void TFormGVMain::BuildCamerasSheet() {
  sheetCameras = new TTabSheet(pageControl, "Cameras");
  // The three boxes share one change handler, which looks at all of them and so needs no sender.
  // They are 145 wide and 153 apart, which gives the lefts 8, 161 and 314.
  const auto camera = [this](int left, const std::string& caption, TLabel*& label) {
    label = NewLabel(sheetCameras, left, 8, caption);
    auto* comboBox = Placed(new TComboBox(sheetCameras), left, 24, 145, 21);
    comboBox->SetStyle(csDropDownList);
    comboBox->OnChange = [this](TObject* s) { comboBoxHoodCameraChange(s); };
    return comboBox;
  };
  comboBoxHoodCamera = camera(8, "Front bumper:", Label15);
  comboBoxNearCamera = camera(161, "Near:", Label16);
  comboBoxFarCamera = camera(314, "Far:", Label17);
  buttonSaveCameras = NewSaveButton(sheetCameras, [this](TObject* s) { buttonSaveCamerasClick(s); });
  Label18 = NewSheetNote(sheetCameras,
                         "It's impossible to restore original car's cameras, so please don't forget to make backup of "
                         "the car.");
  Label7 = NewLabel(sheetCameras, 8, 54, "Front bumper camera hides 3D model.");
}

// The two buttons here write to the archive at once, so the sheet has no Save button and its note
// starts at the left edge.
void TFormGVMain::BuildMiscSheet() {
  sheetMisc = new TTabSheet(pageControl, "Misc.");
  buttonRemoveDamageTextures = Placed(
      NewButton(sheetMisc, "Remove damage textures", [this](TObject* s) { buttonRemoveDamageTexturesClick(s); }), 8,
      8, 150, 25);
  buttonMakeCarUnbreakable = Placed(
      NewButton(sheetMisc, "Make car unbreakable", [this](TObject* s) { buttonMakeCarUnbreakableClick(s); }), 166, 8,
      150, 25);
  Label6 = NewSheetNote(sheetMisc,
                        "It's impossible to restore original damage settings, so please don't forget to make backup "
                        "of the car.",
                        8);
}

// --- browsing and selection ---

void TFormGVMain::fileListChange(TObject*) {
  // The archive is read before the list is cleared, so the selection reset below already works
  // with the new archive's data.
  system.AnalyzeARFile(fileList->FileName());
  const auto names = system.GetCarNames();
  listViewCars->Clear();
  // Whatever the new archive holds, the form starts from the state without a
  // car, and the view from the emptied car data.
  listViewCarsSelectItem(listViewCars, nullptr, false);
  pnlOpenGL->Invalidate();
  for (int i = 0; i < names->Count(); ++i) listViewCars->AddItem((*names)[i]);
  // Selecting the first car raises the selection event, which extracts it. An archive without cars
  // leaves the form in the state set above.
  if (listViewCars->ItemCount() > 0) listViewCars->SetItemIndex(0);
}

// Serves both selecting and deselecting: it first puts the form in the state without a car, then
// returns or builds up from there. fileListChange also calls it directly for that reset.
void TFormGVMain::listViewCarsSelectItem(TObject*, TListItem*, bool Selected) {
  for (TButton* button : {buttonAdd, buttonReplace, buttonDelete, buttonSaveOpticalTuning, buttonSaveMechanicalTuning})
    button->SetEnabled(false);
  for (TComboBox* comboBox : {comboBoxHoodCamera, comboBoxNearCamera, comboBoxFarCamera}) comboBox->SetItemIndex(0);
  // Comes after the boxes are reset, so the button ends up disabled even if a reset runs their
  // change handler.
  buttonSaveCameras->SetEnabled(false);
  pageControl->SetEnabled(false);
  pageControl->SetVisible(false);

  if (!Selected || listViewCars->Selected() == nullptr) {
    // Remembers the paintjob's position before the list is emptied, so that RefreshPaintjobList
    // can choose the same position for the next car.
    if (listViewPaintjobs->Selected() != nullptr) listViewPaintjobs->Tag = listViewPaintjobs->ItemIndex();
    listViewPaintjobs->Clear();
    return;
  }

  // The inner scope ends the flag before the paintjob list is refilled, because the selection made
  // there is meant to take effect.
  bool extracted;
  {
    const FlagScope selecting(tools.updating);
    extracted = system.SelectCar(listViewCars->ItemIndex());
    if (extracted) tools.LoadMechanicalTuneControls(&system.carDetails);
  }
  if (!extracted) {
    // Nothing of the car is there to edit: the form stays without a car, and
    // choosing the car again tries the extraction again.
    system.currentCar = -1;
    pnlOpenGL->Invalidate();
    return;
  }
  RefreshPaintjobList();
  // A group without a matrix in this car is disabled, since moving its wheels would change nothing
  // that the save writes.
  gbFront->SetEnabled(HasMatrixFor(system.carDetails, kFrontObjects));
  gbRear->SetEnabled(HasMatrixFor(system.carDetails, kRearObjects));
  pageControl->SetEnabled(true);
  pageControl->SetVisible(true);
  pnlOpenGL->Invalidate();

  // The cars can still be viewed and tuned without valid suffixes; just the paintjob buttons are
  // off. listViewPaintjobsSelectItem tests the same flag, so a later selection keeps Replace and
  // Delete off too.
  if (!system.carDetails.paintjobSuffixesValid) {
    for (TButton* button : {buttonAdd, buttonReplace, buttonDelete}) button->SetEnabled(false);
    Inform("Paintjobs suffixs weren't discovered correctly, paintjobs management is disabled.");
  } else {
    // paintjobCount is the upper limit here: with a count of 4, Add is enabled at 3 listed
    // paintjobs and disabled at 4.
    buttonAdd->SetEnabled(listViewPaintjobs->ItemCount() < system.carDetails.paintjobCount);
  }
}

void TFormGVMain::RefreshPaintjobList() {
  // Read before the list is cleared, which loses the selection. When nothing is selected, the
  // position kept in Tag takes its place.
  int index = listViewPaintjobs->ItemIndex();
  {
    const FlagScope refilling(tools.updating);
    if (index == -1) index = listViewPaintjobs->Tag;
    listViewPaintjobs->Clear();
    const auto names = system.GetCarPaintjobs(static_cast<unsigned>(listViewCars->ItemIndex()));
    for (int i = 0; i < names->Count(); ++i) listViewPaintjobs->AddItem((*names)[i]);
  }
  // With no paintjobs nothing can be selected, and the loop below would bring the index under 0.
  if (listViewPaintjobs->ItemCount() == 0) return;
  while (index >= listViewPaintjobs->ItemCount()) --index;
  // Runs after the flag is restored, so the selection handler loads the paintjob as for a user's
  // choice. If the last of 4 was removed, index 3 has come down to 2.
  listViewPaintjobs->SetItemIndex(index);
}

void TFormGVMain::listViewPaintjobsSelectItem(TObject*, TListItem*, bool Selected) {
  // Invalid suffixes block replacing and deleting but not viewing, so the paintjob is still loaded
  // below.
  const bool manageable = listViewPaintjobs->Selected() != nullptr && system.carDetails.paintjobSuffixesValid;
  buttonReplace->SetEnabled(manageable);
  buttonDelete->SetEnabled(manageable);
  if (Selected && listViewPaintjobs->Selected() != nullptr) {
    tools.SelectPaintjob(&system, listViewPaintjobs->ItemIndex());
    pnlOpenGL->Invalidate();
  }
}

void TFormGVMain::buttonHideLeftPanelClick(TObject*) {
  // Tag holds both the state and the old width: 0 means expanded, and another value is the width
  // to restore. From 185 the panel shrinks to 25 + 4 = 29 with 185 in Tag; the next click sets 185
  // again and clears Tag.
  const bool collapse = panelLeft->Tag == 0;
  if (collapse) {
    // The width has to be stored before the next line changes it.
    panelLeft->Tag = panelLeft->Width();
    panelLeft->SetWidth(buttonHideLeftPanel->Width() + 4);
  } else {
    panelLeft->SetWidth(panelLeft->Tag);
    panelLeft->Tag = 0;
  }
  buttonHideLeftPanel->SetCaption(collapse ? ">" : "<");
  for (int i = 0; i < panelLeft->ControlCount(); ++i)
    if (panelLeft->Controls(i) != buttonHideLeftPanel) panelLeft->Controls(i)->SetVisible(!collapse);
  panelLeft->SetColor(collapse ? clGray : clBtnFace);
  if (collapse) labelInfo->SetCaption("B\nR\nO\nW\nS\nE\nR");
  // Comes after the loop, which treats this label like the other controls and would leave it
  // hidden when collapsed and shown when expanded.
  labelInfo->SetVisible(collapse);
}

// Stores the directory that the constructor loads at the next start. The close action is left as
// it is, so closing goes on.
void TFormGVMain::FormClose(TObject*, TCloseAction&) { system.SaveLastDirectory(directoryList->Directory()); }

void TFormGVMain::buttonAddClick(TObject*) { Inform("Sorry, feature is not available in current version."); }
void TFormGVMain::buttonReplaceClick(TObject*) { Inform("Sorry, feature is not available in current version."); }

// --- the 3D view ---

void TFormGVMain::pnlOpenGLInit(TObject*) { tools.InitOpenGL(pnlOpenGL.get()); }
// Paints whatever model carDetails holds at that moment, which is why handlers that change the car
// just invalidate the view.
void TFormGVMain::pnlOpenGLPaint(TObject*) { tools.PaintModel(&system.carDetails.model); }
void TFormGVMain::pnlOpenGLResize(TObject*) { tools.openGL.Resize(pnlOpenGL.get()); }

void TFormGVMain::pnlOpenGLMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) { tools.MouseDown(X, Y); }
void TFormGVMain::pnlOpenGLMouseMove(TObject*, TShiftState Shift, int X, int Y) { tools.MouseMove(X, Y, Shift); }
// The release of any button clears the flag, whichever button was pressed.
void TFormGVMain::pnlOpenGLMouseUp(TObject*, TMouseButton, TShiftState, int, int) { tools.mouseDown = false; }

// --- the editor sheets ---

void TFormGVMain::MoveWheels(TUpDown* upDown, const std::vector<std::string>& names, bool width) {
  // The step is read once, so all the objects of one click move by the same amount. With a step of
  // 0.5, a height click moves each by 0.5, while a width click moves WHL0 by -0.5 and WHL1 by 0.5.
  // A negative step brings the sides together.
  const float step = tools.GetUpDownStep(upDown);
  int i = 0;
  for (const std::string& name : names) {
    // Width moves the even-numbered of each pair outwards to negative x.
    const float sideways = (i++ % 2 == 0) ? -step : step;
    system.carDetails.MoveObject(name, width ? 0.0f : step, width ? sideways : 0.0f);
  }
  // The move is so far only in memory; the Save button now offers to write it.
  buttonSaveOpticalTuning->SetEnabled(true);
  pnlOpenGL->Invalidate();
}

// These four handlers ignore the button type, because MoveWheels gets the step from the up-down
// control itself.
void TFormGVMain::frontHeightClick(TObject*, TUDBtnType) { MoveWheels(frontHeight, kFrontObjects, false); }
void TFormGVMain::frontWidthClick(TObject*, TUDBtnType) { MoveWheels(frontWidth, kFrontObjects, true); }
void TFormGVMain::rearHeightClick(TObject*, TUDBtnType) { MoveWheels(rearHeight, kRearObjects, false); }
void TFormGVMain::rearWidthClick(TObject*, TUDBtnType) { MoveWheels(rearWidth, kRearObjects, true); }

// The save has already run when this is called, since its result is an argument, so the archive's
// refusal belongs to that save. After a failure the button stays enabled for another try.
void TFormGVMain::ReportSave(bool saved, TButton* button, const char* success, const char* failure) {
  if (!saved) {
    FailSave(failure, system.archive);
    return;
  }
  if (button != nullptr) button->SetEnabled(false);
  Inform(success);
}

void TFormGVMain::buttonSaveOpticalTuningClick(TObject*) {
  ReportSave(system.carDetails.SaveOpticalTuning(system.archive), buttonSaveOpticalTuning,
             "Optical tuning settings were succesfully saved in the AR archive.",
             "Cannot save optical tuning settings in the AR archive.");
}

void TFormGVMain::comboBoxHoodCameraChange(TObject*) {
  // Looks at all three boxes, so setting one back to entry 0 disables the button only if the
  // others are at 0 as well.
  buttonSaveCameras->SetEnabled(comboBoxHoodCamera->ItemIndex() != 0 || comboBoxNearCamera->ItemIndex() != 0 ||
                                comboBoxFarCamera->ItemIndex() != 0);
}

void TFormGVMain::buttonSaveCamerasClick(TObject*) {
  // Entry 0 is passed as -1 and entry 1 as camera 0. With the first box at 3 and the others at 0
  // the call gets 2, -1, -1.
  ReportSave(system.SaveCameraSettings(comboBoxHoodCamera->ItemIndex() - 1, comboBoxNearCamera->ItemIndex() - 1,
                                       comboBoxFarCamera->ItemIndex() - 1),
             buttonSaveCameras, "Cameras settings were succesfully saved in the AR archive.",
             "Cannot save cameras settings in the AR archive.");
}

void TFormGVMain::buttonSaveMechanicalTuningClick(TObject*) {
  // Until now the values are just track bar positions. They have to be copied to the car first, or
  // the save would write the values from before the edit.
  tools.StoreMechanicalTuneControls(&system.carDetails);
  ReportSave(system.carDetails.SaveMechanicalTuning(system.archive), buttonSaveMechanicalTuning,
             "Mechanical tuning settings were succesfully saved in the AR archive.",
             "Cannot save mechanical tuning settings in the AR archive.");
}

// --- the Misc. sheet and the paintjob removal ---

void TFormGVMain::buttonRemoveDamageTexturesClick(TObject*) {
  // No button is passed, so this one stays enabled after a success; the same goes for the other
  // button of the sheet.
  ReportSave(system.carDetails.RemoveDamageTextures(system.archive), nullptr,
             "Damages textures were succesfully removed from the AR archive.",
             "Cannot remove damage textures from the AR archive.");
}

void TFormGVMain::buttonMakeCarUnbreakableClick(TObject*) {
  ReportSave(system.carDetails.MakeCarUnbreakable(system.archive), nullptr,
             "Damage settings were succesfully saved in the AR archive.",
             "Cannot save damage settings in the AR archive.");
}

void TFormGVMain::buttonDeleteClick(TObject*) {
  // RemoveLastPaintjob takes no index, so the checks below make sure that the selected paintjob is
  // the one it removes. Of 4 paintjobs only index 3 passes.
  const int selected = listViewPaintjobs->ItemIndex();
  if (selected + 1 != listViewPaintjobs->ItemCount()) {
    Inform("Due to the program limitation, only the last paintjobs in the list can be removed.");
    return;
  }
  // A single paintjob is also the last one and passes the check above, so it is refused here.
  if (selected == 0) {
    Inform("You cannot remove selected paintjob.\nThe car must contain at least one paintjob.");
    return;
  }
  if (MessageDlg("Are you sure that you want to remove selected paintjob?", mtConfirmation, mbYesNoCancel, 0) != mrYes)
    return;

  // Replace and Delete come back through the selection handler when the list is filled again; Add
  // has no such path and is enabled explicitly after the removal.
  for (TButton* button : {buttonDelete, buttonReplace, buttonAdd}) button->SetEnabled(false);
  const bool removed = system.RemoveLastPaintjob();
  buttonAdd->SetEnabled(true);
  if (removed) {
    Inform("The paintjob was succesfully removed from the AR archive.");
    RefreshPaintjobList();
    return;
  }
  // Shown before the car is selected again, so that the reason is read before the extraction uses
  // the archive.
  FailSave("Cannot remove selected paintjob from the AR archive.", system.archive);
  if (listViewCars->Selected() != nullptr) {
    const int car = listViewCars->ItemIndex();
    // Going through -1 makes the second call a real change of selection, so the car is extracted
    // anew and the form shows what the archive holds after the failure.
    listViewCars->SetItemIndex(-1);
    listViewCars->SetItemIndex(car);
  }
}
