#pragma once
// The open AR archive: its directory and path, and the operations that read
// entries out of it and rewrite it.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class TBufferedFileStream;
class TFileStream;
class TMemoryStream;
class TMyZIP;
class TStream;
class TStringList;

// Why the last rewrite was refused, where the user can do something about it.
enum class TRewriteRefusal {
  None,
  ChangedOnDisk,       // another program changed, replaced or removed the file since it was read
  SavingElsewhere,     // another program held the archive's lock throughout the wait
  OwnedByAnotherUser,  // the new file could not keep the archive's owner
  PackageRefused,      // the package holds a name longer than an entry's 255 bytes, or is no ZIP image
};

class ARArchive {
public:
  // False when no file exists at path or it begins with "DAVE".
  bool Open(const std::string& path);

  // Never an empty pointer: an absent entry gives an empty stream at position 0.
  std::shared_ptr<TMemoryStream> ExtractFile(const std::string& name);
  static std::shared_ptr<TMemoryStream> ExtractFromZip(const std::shared_ptr<TStream>& image,
                                                       const std::string& name);
  // Adds one file to an update package; the first call on an empty stream creates it.
  static bool AddToZip(const std::shared_ptr<TStream>& image, const std::shared_ptr<TStream>& data,
                       const std::string& name);
  // A ZIP image of the matching entries, their data copied raw, at position 0.
  std::shared_ptr<TMemoryStream> ExtractEntries(const std::shared_ptr<TStringList>& patterns);

  // Rewrite the archive (merged with the package, or without the matching
  // entries) and reopen it. Refused (false, the archive untouched) when the
  // archive is read-only, its directory or the package's was not read whole,
  // the file is no longer the one the directory was read from, another
  // program is saving it for longer than LockPatience, the new file could
  // not keep its owner, or the result would not fit the format.
  bool AddFiles(const std::shared_ptr<TStream>& package);
  bool DeleteFiles(const std::shared_ptr<TStringList>& patterns);
  // What refused the last rewrite, where the user can act on it. A change on
  // disk stays until a new Open reads the file again.
  TRewriteRefusal Refusal() const { return refusal_; }

  std::shared_ptr<TMyZIP> Zip;
  std::string FileName;
  // How long a rewrite waits, in all, for another program's rewrite of the archive.
  std::chrono::milliseconds LockPatience = std::chrono::seconds(5);

private:
  struct TemporaryFile;

  // Under the archive's lock, lets write fill a new temporary file beside
  // the archive, then moves it over the archive and reopens it.
  bool Rewrite(const std::function<bool(TStream& temporary)>& write);
  // Whether the open archive file is still the one the directory was read from.
  bool Unchanged(const TFileStream& archive) const;
  // Fills the locked temporary file from the locked and checked archive and
  // moves it to the archive's name.
  bool ReplaceLocked(TBufferedFileStream& archive, const std::string& archivePath, TemporaryFile& temporary,
                     const std::function<bool(TStream& temporary)>& write);
  // Notes why a rewrite is refused; false.
  bool Refuse(TRewriteRefusal refusal);

  TRewriteRefusal refusal_ = TRewriteRefusal::None;
};
