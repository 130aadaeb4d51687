#pragma once
// The drive, directory and file lists that follow each other: picking a drive
// opens its root in the directory list, and the directory list shows its
// directory's files in the file list. On this system the drives are the
// file-system root and the home directory.

#include "vcl/Controls.h"

#include <QComboBox>
#include <QListWidget>
#include <string>
#include <vector>

class TDirectoryListBox;
class TFileListBox;

class TDriveComboBox : public TQtControl<QComboBox> {
public:
  explicit TDriveComboBox(TWinControl* parent);

  void SetDirList(TDirectoryListBox* list);
  // Shows the drive that holds the directory.
  void ShowDriveOf(const std::string& directory);

private:
  std::vector<std::string> roots_;
  TDirectoryListBox* dirList_ = nullptr;
};

// The directory, the folders above it and the folders in it; activating one
// opens it. Names beginning with "." are left out.
class TDirectoryListBox : public TQtControl<QListWidget> {
public:
  explicit TDirectoryListBox(TWinControl* parent);

  const std::string& Directory() const { return directory_; }
  void SetDirectory(const std::string& directory);
  void SetFileList(TFileListBox* list);

private:
  friend class TDriveComboBox;
  void Fill();

  std::string directory_;
  std::vector<std::string> paths_;  // per row
  TFileListBox* fileList_ = nullptr;
  TDriveComboBox* driveCombo_ = nullptr;
};

// The files of a directory that match the mask, in name order. OnChange
// runs when the user picks a file and when the directory changes.
class TFileListBox : public TQtControl<QListWidget> {
public:
  explicit TFileListBox(TWinControl* parent);

  void SetMask(const std::string& mask);
  const std::string& Directory() const { return directory_; }
  // Re-reads and runs OnChange only for another directory.
  void SetDirectory(const std::string& directory);
  // The full path of the selected file; empty without one.
  std::string FileName() const;
  int ItemCount() const { return static_cast<int>(names_.size()); }
  std::string Item(int index) const { return names_.at(static_cast<size_t>(index)); }
  int ItemIndex() const { return currentRow(); }

  TNotifyEvent OnChange;

private:
  void Read();

  std::string mask_ = "*.*";
  std::string directory_;
  std::vector<std::string> names_;
};
