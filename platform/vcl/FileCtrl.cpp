/*
 * Keeps paths as plain byte strings beside the list rows and converts them only for display. A new
 * directory travels by SetDirectory: the drive box calls the directory list, which rebuilds its
 * rows, then moves the drive box's selection and passes the directory on to the file list.
 * SetDirList and SetFileList store plain pointers and bring the linked lists in step at once.
 */
#include "vcl/FileCtrl.h"

#include "rtl/Files.h"
#include "vcl/Application.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// File names are the file system's bytes; Qt shows them in the locale's encoding.
QString Shown(const std::string& name) { return QFile::decodeName(QByteArray::fromStdString(name)); }

// The size check keeps the root "/" whole, while "/home//" becomes "/home".
std::string WithoutTrailingDelimiter(std::string path) {
  while (path.size() > 1 && path.back() == PathDelim) path.pop_back();
  return path;
}

std::string HomeDirectory() { return QDir::homePath().toStdString(); }

// The working directory; empty when it cannot be read.
std::string CurrentDirectory() {
  // With an error code the call returns an empty path on failure instead of throwing.
  std::error_code error;
  return std::filesystem::current_path(error).native();
}

// The entries of a directory that match the mask and are (or are not)
// directories, visible, in byte order.
std::vector<std::string> EntriesOf(const std::string& directory, bool directories, const std::string& mask) {
  std::vector<std::string> names;
  TSearchRec found;
  // The search can return both kinds of entry, so the attribute test in the loop drops the
  // unwanted kind.
  for (int result = FindFirst(IncludeTrailingPathDelimiter(directory) + mask, directories ? faDirectory : 0, found);
       result == 0; result = FindNext(found))
    if (!found.Name.starts_with(".") && ((found.Attr & faDirectory) != 0) == directories) names.push_back(found.Name);
  FindClose(found);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TDriveComboBox::TDriveComboBox(TWinControl* parent) : TQtControl(parent), roots_{"/", HomeDirectory()} {
  for (const std::string& root : roots_) addItem(Shown(root));
  // Qt emits activated only for a user's pick, so ShowDriveOf can move the selection without
  // opening a root.
  connect(this, &QComboBox::activated, [this](int index) {
    if (dirList_ != nullptr) CallHandler([&] { dirList_->SetDirectory(roots_.at(static_cast<size_t>(index))); });
  });
}

void TDriveComboBox::SetDirList(TDirectoryListBox* list) {
  dirList_ = list;
  if (list != nullptr) {
    // The back link lets the directory list move this box's selection when its directory changes.
    list->driveCombo_ = this;
    ShowDriveOf(list->Directory());
  }
}

void TDriveComboBox::ShowDriveOf(const std::string& directory) {
  const std::string home = roots_[1];
  // The added delimiter stops a home of "/home/me" from matching "/home/media".
  const bool inHome = directory == home || directory.starts_with(IncludeTrailingPathDelimiter(home));
  setCurrentIndex(inHome ? 1 : 0);
}

TDirectoryListBox::TDirectoryListBox(TWinControl* parent) : TQtControl(parent), directory_(CurrentDirectory()) {
  Fill();
  connect(this, &QListWidget::itemActivated, [this](QListWidgetItem* item) {
    CallHandler([&] { SetDirectory(paths_.at(static_cast<size_t>(row(item)))); });
  });
}

void TDirectoryListBox::SetDirectory(const std::string& directory) {
  // The argument may be an element of paths_, which Fill clears, so it is copied first and only
  // directory_ is used afterwards.
  directory_ = WithoutTrailingDelimiter(directory);
  Fill();
  if (driveCombo_ != nullptr) driveCombo_->ShowDriveOf(directory_);
  if (fileList_ != nullptr) fileList_->SetDirectory(directory_);
}

void TDirectoryListBox::SetFileList(TFileListBox* list) {
  fileList_ = list;
  if (list != nullptr) list->SetDirectory(directory_);
}

// "/", then one row per folder down to the directory, then its folders,
// each indented by its depth.
void TDirectoryListBox::Fill() {
  clear();
  paths_.clear();
  int depth = 0;
  // Adds the row and its path together, as activation looks up paths_ by row number.
  auto add = [this](const std::string& name, const std::string& path, int indent) {
    addItem(QString(indent * 2, ' ') + Shown(name));
    paths_.push_back(path);
  };
  add("/", "/", depth);
  std::string path;
  for (const auto& part : std::filesystem::path(directory_).relative_path()) {
    path += "/" + part.native();
    add(part.native(), path, ++depth);
  }
  // With one row per level, depth is also the directory's own row: "/home/me" gives rows 0 to 2
  // and selects row 2; its folders follow at indent 3.
  setCurrentRow(depth);
  for (const std::string& name : EntriesOf(directory_, true, "*"))
    add(name, IncludeTrailingPathDelimiter(directory_) + name, depth + 1);
}

TFileListBox::TFileListBox(TWinControl* parent) : TQtControl(parent), directory_(CurrentDirectory()) {
  Read();
  connect(this, &QListWidget::currentRowChanged, [this] {
    if (OnChange) CallHandler([this] { OnChange(this); });
  });
}

void TFileListBox::SetMask(const std::string& mask) {
  mask_ = mask;
  Read();
}

void TFileListBox::SetDirectory(const std::string& directory) {
  const std::string wanted = WithoutTrailingDelimiter(directory);
  if (wanted == directory_) return;
  directory_ = wanted;
  Read();
  // Read blocks the list's signals, so the handler is called here, once the new names are in
  // place.
  if (OnChange) CallHandler([this] { OnChange(this); });
}

std::string TFileListBox::FileName() const {
  const int index = ItemIndex();
  if (index < 0 || index >= ItemCount()) return {};
  return IncludeTrailingPathDelimiter(directory_) + Item(index);
}

void TFileListBox::Read() {
  // Clearing and refilling would otherwise emit currentRowChanged and run OnChange on a
  // half-filled list.
  const QSignalBlocker quiet(this);
  clear();
  names_ = EntriesOf(directory_, false, mask_);
  for (const std::string& name : names_) addItem(Shown(name));
  setCurrentRow(-1);
}
