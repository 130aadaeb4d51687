#pragma once
// The main window: the browser panel (drives, directories, AR files, cars
// and paintjobs) on the left; the 3D view and the four editors on the right.

#include "app/GVMainWindowTools.h"
#include "app/GVSystem.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/FileCtrl.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "view/TOpenGLQXPanel.h"

#include <memory>
#include <string>
#include <vector>

class TProcessFrm;

class TFormGVMain : public TForm {
public:
  explicit TFormGVMain(QWidget* Owner);
  ~TFormGVMain() override;

  // Components; the form owns them.
  TPanel* panelLeft;
  TLabel* Label2;
  TLabel* labelInfo;
  TDriveComboBox* driveComboBox;
  TButton* buttonHideLeftPanel;
  TPanel* panelLeftMain;
  TPanel* panelUp;
  TPanel* panelUpUp;
  TLabel* Label3;
  TDirectoryListBox* directoryList;
  TSplitter* Splitter1;
  TPanel* panelUpDown;
  TLabel* Label1;
  TFileListBox* fileList;
  TSplitter* Splitter3;
  TPanel* panelDown;
  TPanel* panelDownUp;
  TLabel* Label4;
  TListView* listViewCars;
  TSplitter* Splitter2;
  TPanel* panelDownDown;
  TLabel* Label5;
  TListView* listViewPaintjobs;
  TButton* buttonAdd;
  TButton* buttonReplace;
  TButton* buttonDelete;
  TPanel* panelMain;
  TPanel* panelCenter;
  TLabel* Label21;
  TPanel* pnlView;
  std::unique_ptr<TOpenGLQXPanel> pnlOpenGL;
  TSplitter* splitterH;
  TPanel* panelBottom;
  TPageControl* pageControl;
  TTabSheet* sheetMechTuning;
  TScrollBox* scrollBoxMechanicalTune;
  TButton* buttonSaveMechanicalTuning;
  TLabel* Label20;
  TTabSheet* sheetOptiTuning;
  TGroupBox* gbFront;
  TLabel* Label10;
  TUpDown* frontHeight;
  TLabel* Label11;
  TUpDown* frontWidth;
  TGroupBox* gbRear;
  TLabel* Label12;
  TUpDown* rearHeight;
  TLabel* Label13;
  TUpDown* rearWidth;
  TButton* buttonSaveOpticalTuning;
  TLabel* Label22;
  TLabel* Label23;
  TLabel* Label24;
  TLabel* Label25;
  TLabel* Label19;
  TLabel* Label14;
  TTabSheet* sheetCameras;
  TLabel* Label15;
  TComboBox* comboBoxHoodCamera;
  TLabel* Label16;
  TComboBox* comboBoxNearCamera;
  TLabel* Label17;
  TComboBox* comboBoxFarCamera;
  TButton* buttonSaveCameras;
  TLabel* Label18;
  TLabel* Label7;
  TTabSheet* sheetMisc;
  TButton* buttonRemoveDamageTextures;
  TButton* buttonMakeCarUnbreakable;
  TLabel* Label6;

  // Browsing, selection, the 3D view and the window.
  void fileListChange(TObject* Sender);
  void listViewCarsSelectItem(TObject* Sender, TListItem* Item, bool Selected);
  void listViewPaintjobsSelectItem(TObject* Sender, TListItem* Item, bool Selected);
  void buttonHideLeftPanelClick(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void buttonAddClick(TObject* Sender);
  void buttonReplaceClick(TObject* Sender);
  void pnlOpenGLInit(TObject* Sender);
  void pnlOpenGLPaint(TObject* Sender);
  void pnlOpenGLResize(TObject* Sender);
  void pnlOpenGLMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void pnlOpenGLMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void pnlOpenGLMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  // The editor sheets.
  void frontHeightClick(TObject* Sender, TUDBtnType Button);
  void frontWidthClick(TObject* Sender, TUDBtnType Button);
  void rearHeightClick(TObject* Sender, TUDBtnType Button);
  void rearWidthClick(TObject* Sender, TUDBtnType Button);
  void buttonSaveOpticalTuningClick(TObject* Sender);
  void comboBoxHoodCameraChange(TObject* Sender);
  void buttonSaveCamerasClick(TObject* Sender);
  void buttonSaveMechanicalTuningClick(TObject* Sender);

  // The Misc. sheet and the paintjob removal.
  void buttonRemoveDamageTexturesClick(TObject* Sender);
  void buttonMakeCarUnbreakableClick(TObject* Sender);
  void buttonDeleteClick(TObject* Sender);

  // Refills the paintjob list for the selected car and selects the paintjob
  // carried over, brought down to the last one.
  void RefreshPaintjobList();

  GVSystem system;
  GVMainWindowTools tools;

private:
  void BuildBrowserPanel();
  void BuildViewAndEditors();
  void BuildMechanicalSheet();
  void BuildOpticalSheet();
  void BuildCamerasSheet();
  void BuildMiscSheet();
  // Moves the wheels (and fenders) named, then shows them moved.
  void MoveWheels(TUpDown* upDown, const std::vector<std::string>& names, bool width);
  // Reports a save's result: success disables its button first.
  void ReportSave(bool saved, TButton* button, const char* success, const char* failure);
};

extern TFormGVMain* FormGVMain;
extern TProcessFrm* ProcessFrm;
