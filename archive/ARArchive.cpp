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

// The temporary file of a rewrite, created only when nothing is at its name
// and deleted again unless it is kept.
struct TemporaryFile {
  explicit TemporaryFile(const std::string& path) : file(path, fmCreate | fmExclusive, ZipWriteBufferSize) {}
  ~TemporaryFile() {
    if (!kept) DeleteFile(file.FileName());
  }
  void Keep() { kept = true; }

  TBufferedFileStream file;
  bool kept = false;
};

// Lets the directory's copies read from the stream until the end of the scope.
class CopySource {
public:
  CopySource(TMyZIP& zip, TStream& stream) : zip_(zip), previous_(zip.Stream) { zip_.Stream = &stream; }
  ~CopySource() { zip_.Stream = previous_; }
  CopySource(const CopySource&) = delete;
  CopySource& operator=(const CopySource&) = delete;

private:
  TMyZIP& zip_;
  TStream* previous_;
};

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
  changedOnDisk_ = false;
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
  return Rewrite([&](TStream& temporary) { return Zip->Add(package.get(), &temporary); });
}

bool ARArchive::DeleteFiles(const std::shared_ptr<TStringList>& patterns) {
  return Rewrite([&](TStream& temporary) { return Zip->DeleteEntries(patterns.get(), temporary); });
}

bool ARArchive::Rewrite(const std::function<bool(TStream& temporary)>& write) {
  changedOnDisk_ = false;
  // A directory that was not read whole would lose the entries it missed.
  if (!Zip->DirectoryComplete()) return false;
  // Through a symbolic link the file it names is rewritten, so the link stays.
  const std::string archivePath = ResolveSymbolicLinks(FileName);
  // Held to the end, so that rewrites by other instances wait for this one.
  const std::unique_ptr<TBufferedFileStream> archive = OpenLocked(archivePath);
  if (!archive || HandleIdentity(archive->Handle()) != Zip->Identity) {
    changedOnDisk_ = true;
    return false;
  }
  if (FileIsReadOnly(archivePath)) return false;

  // Only the holder of the lock touches the temporary name.
  const std::string temporaryPath = archivePath + ".temp.tmp";
  DeleteFile(temporaryPath);  // a leftover of an earlier rewrite
  TemporaryFile temporary(temporaryPath);
  temporary.file.Lock();  // the new archive stays locked until it has been read again
  temporary.file.TakeOwnerAndMode(*archive);
  try {
    // The copy reads the file locked and checked, whatever its name holds by now.
    const CopySource source(*Zip, *archive);
    if (!write(temporary.file)) return false;
  } catch (const EZipRefused&) {
    return false;
  }
  temporary.file.FlushToDisk();
  temporary.Keep();  // the whole new archive; the next rewrite deletes it
  // One rename replaces the archive, so its name always holds a whole archive.
  if (!RenameFile(temporaryPath, archivePath)) return false;
  const bool durable = FlushDirectory(ExtractFilePath(archivePath));
  const bool reopened = Open(FileName);
  return durable && reopened;
}
