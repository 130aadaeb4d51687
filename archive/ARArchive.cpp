#include "archive/ARArchive.h"

#include "archive/ZipViewer.h"
#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "zipforge/ZipForge.h"

#include <cstring>

namespace {

// Files of this size or less are stored, larger ones deflated at level 9.
constexpr int64_t kLargestStoredFile = 128;

bool BeginsWithDave(const std::string& path) {
  try {
    TFileStream file(path, fmOpenRead | fmShareDenyWrite);
    char magic[4];
    return file.Read(magic, 4) == 4 && std::memcmp(magic, "DAVE", 4) == 0;
  } catch (const EFOpenError&) {
    return false;
  }
}

}  // namespace

bool ARArchive::Open(const std::string& path) {
  Zip = std::make_shared<TMyZIP>();
  if (!FileExists(path) || BeginsWithDave(path)) return false;
  FileName = path;
  Zip->Open(path);
  return true;
}

std::shared_ptr<TMemoryStream> ARArchive::ExtractFile(const std::string& name) {
  auto image = std::make_shared<TMemoryStream>();
  TStringList patterns;
  patterns.Add(name);
  Zip->Extract(&patterns, image.get());
  return ExtractFromZip(image, name);
}

std::shared_ptr<TMemoryStream> ARArchive::ExtractFromZip(const std::shared_ptr<TStream>& image,
                                                         const std::string& name) {
  auto result = std::make_shared<TMemoryStream>();
  try {
    TZipForge zip;
    zip.OpenArchive(image.get(), false);
    zip.ExtractToStream(name, *result);
    zip.CloseArchive();
  } catch (const std::exception&) {
    // An absent or damaged entry leaves no bytes, nor the memory they took.
    result->Clear();
  }
  result->SetPosition(0);
  return result;
}

bool ARArchive::AddToZip(const std::shared_ptr<TStream>& image, const std::shared_ptr<TStream>& data,
                         const std::string& name) {
  if (!image || !data) return false;
  const bool create = image->Size() == 0;
  const int64_t size = data->Size();
  data->SetPosition(0);
  image->SetPosition(0);
  try {
    TZipForge zip;
    zip.OpenArchive(image.get(), create);
    zip.SetCompressionMode(size > kLargestStoredFile ? 9 : 0);
    zip.AddFromStream(name, *data, 0, 0, faArchive, 0);
    zip.CloseArchive();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::shared_ptr<TMemoryStream> ARArchive::ExtractEntries(const std::shared_ptr<TStringList>& patterns) {
  auto image = std::make_shared<TMemoryStream>();
  Zip->Extract(patterns.get(), image.get());
  image->SetPosition(0);
  return image;
}

bool ARArchive::AddFiles(const std::shared_ptr<TStream>& package) {
  return Rewrite([&](const std::string& temporary) {
    TBufferedFileStream file(temporary, fmCreate, ZipWriteBufferSize);
    const bool merged = Zip->Add(package.get(), &file);
    file.FlushToDisk();
    return merged;
  });
}

bool ARArchive::DeleteFiles(const std::shared_ptr<TStringList>& patterns) {
  return Rewrite([&](const std::string& temporary) { return Zip->DeleteEntries(patterns.get(), temporary); });
}

bool ARArchive::Rewrite(const std::function<bool(const std::string& temporary)>& write) {
  // A directory that was not read whole would lose the entries it missed.
  if (!Zip->DirectoryComplete()) return false;
  const std::string temporary = FileName + ".temp.tmp";
  DeleteFile(temporary);  // a leftover of an earlier rewrite
  if (!write(temporary)) return false;
  // One rename replaces the archive, so its name always holds a whole archive.
  const bool moved = RenameFile(temporary, FileName);
  const bool reopened = Open(FileName);
  return moved && reopened;
}
