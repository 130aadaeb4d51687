#include "archive/ARArchive.h"

#include "archive/ZipViewer.h"
#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "zipforge/ZipForge.h"

#include <chrono>
#include <cstring>

namespace {

// Files of this size or less are stored, larger ones deflated at level 9.
constexpr int64_t kLargestStoredFile = 128;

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

// The temporary file of a rewrite, created private and only when nothing is
// at its name, and deleted again unless it is kept.
struct ARArchive::TemporaryFile {
  explicit TemporaryFile(const std::string& path)
      : file(path, fmCreate | fmExclusive | fmPrivate, ZipWriteBufferSize) {}
  ~TemporaryFile() {
    if (!kept) DeleteFile(file.FileName());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  void Keep() { kept = true; }

  TBufferedFileStream file;
  bool kept = false;
};

bool ARArchive::Open(const std::string& path) {
  Zip = std::make_shared<TMyZIP>();
  refusal_ = TRewriteRefusal::None;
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
  refusal_ = TRewriteRefusal::None;
  // A directory that was not read whole would lose the entries it missed.
  if (!Zip->DirectoryComplete()) return false;
  // Through a symbolic link the file it names is rewritten, so the link stays.
  const std::string archivePath = ResolveSymbolicLinks(FileName);
  // Held to the end, so that rewrites by other instances wait for this one.
  const auto deadline = std::chrono::steady_clock::now() + LockPatience;
  const TLockedFile locked = OpenLocked(archivePath, deadline);
  if (locked.Outcome == TLockOutcome::ReadOnly) return false;
  if (locked.Outcome == TLockOutcome::Busy) return Refuse(TRewriteRefusal::SavingElsewhere);
  if (locked.Outcome == TLockOutcome::Missing || !Unchanged(*locked.File))
    return Refuse(TRewriteRefusal::ChangedOnDisk);
  if (FileIsReadOnly(archivePath)) return false;

  // Only the holder of the lock touches the temporary name.
  const std::string temporaryPath = archivePath + ".temp.tmp";
  DeleteFile(temporaryPath);  // a leftover of an earlier rewrite
  TemporaryFile temporary(temporaryPath);
  // The new archive stays locked until it has been read again, so that no
  // other instance replaces it before this one has read what it wrote.
  if (!temporary.file.Lock(deadline)) return Refuse(TRewriteRefusal::SavingElsewhere);
  if (!ReplaceLocked(*locked.File, archivePath, temporary, write)) return false;
  const bool durable = FlushDirectory(ExtractFilePath(archivePath));
  const bool reopened = Open(FileName);
  return durable && reopened;
}

bool ARArchive::Unchanged(const TFileStream& archive) const {
  return HandleIdentity(archive.Handle()) == Zip->Identity;
}

bool ARArchive::ReplaceLocked(TBufferedFileStream& archive, const std::string& archivePath,
                              TemporaryFile& temporary, const std::function<bool(TStream& temporary)>& write) {
  if (!temporary.file.TakeOwner(archive)) return Refuse(TRewriteRefusal::OwnedByAnotherUser);
  // A copy that another program's change cut short is refused for that change.
  try {
    // The copy reads the file locked and checked, whatever its name holds by now.
    const CopySource source(*Zip, archive);
    if (!write(temporary.file)) return false;
  } catch (const EZipPackageRefused&) {
    return Refuse(TRewriteRefusal::PackageRefused);
  } catch (const EZipRefused&) {
    return Refuse(Unchanged(archive) ? TRewriteRefusal::None : TRewriteRefusal::ChangedOnDisk);
  } catch (const EReadError&) {
    if (Unchanged(archive)) throw;
    return Refuse(TRewriteRefusal::ChangedOnDisk);
  }
  temporary.file.TakeAttributesAndMode(archive);
  temporary.file.FlushToDisk();
  // Written to, replaced or removed while it was copied.
  if (!Unchanged(archive)) return Refuse(TRewriteRefusal::ChangedOnDisk);
  // One exchange of names replaces the archive, so its name always holds a
  // whole archive, and only while the name still holds the file copied.
  switch (ReplaceOpenFile(temporary.file.FileName(), archivePath, archive.Handle())) {
    case TReplaceResult::TargetChanged:
      return Refuse(TRewriteRefusal::ChangedOnDisk);
    case TReplaceResult::Failed:
      temporary.Keep();  // the whole new archive; the next rewrite deletes it
      return false;
    case TReplaceResult::Replaced:
      temporary.Keep();  // nothing is left at its name
      return true;
  }
  return false;
}

bool ARArchive::Refuse(TRewriteRefusal refusal) {
  refusal_ = refusal;
  return false;
}
