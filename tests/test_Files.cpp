/*
 * Checks the file helpers against the real file system, mostly inside a TempDir made by each test.
 * Expected results come from fixed strings or from direct std::filesystem and POSIX calls, so a
 * helper is not judged by itself alone. Searches run through one collecting function that sorts
 * its result. The replacement test runs one table of cases through two functions of the same
 * signature, which have to give the same answer for each case.
 */
#include "rtl/Files.h"
#include "rtl/Streams.h"
#include "support/EnvironmentScope.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both FindFirst and FindNext return 0 while there is a match, so the loop body runs once per
// name. FindClose follows even when the first search found nothing. Directory order is not fixed,
// hence the sort before callers compare with a written list.
std::vector<std::string> Find(const std::string& path, int attr) {
  std::vector<std::string> names;
  TSearchRec found;
  for (int result = FindFirst(path, attr, found); result == 0; result = FindNext(found))
    names.push_back(found.Name);
  FindClose(found);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Files, PathPieces) {
  EXPECT_EQ(ExtractFilePath("/a/b/c.ar"), "/a/b/");
  EXPECT_EQ(ExtractFilePath("c.ar"), "");
  EXPECT_EQ(ExtractFileName("/a/b/c.ar"), "c.ar");
  // The dot belongs to the folder a.b; an extension is looked for in the last path piece alone.
  EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
  // The last dot decides and stays in the result: c.tar.gz gives .gz, not .tar.gz.
  EXPECT_EQ(ExtractFileExt("/a/c.tar.gz"), ".gz");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
}

TEST(Files, ExistsDeleteRename) {
  TempDir dir;
  EXPECT_TRUE(DirectoryExists(dir.Path()));
  EXPECT_FALSE(FileExists(dir.Path()));
  EXPECT_FALSE(DirectoryExists(""));
  WriteWholeFile(dir.File("a"), "1");
  EXPECT_TRUE(FileExists(dir.File("a")));
  EXPECT_TRUE(RenameFile(dir.File("a"), dir.File("b")));
  EXPECT_FALSE(FileExists(dir.File("a")));
  EXPECT_TRUE(DeleteFile(dir.File("b")));
  // The name is already gone, so a second delete reports failure rather than counting as done.
  EXPECT_FALSE(DeleteFile(dir.File("b")));
}

// Read-only: no write bit in the mode, whoever asks (root too).
TEST(Files, ReadOnlyIdentityAndLinks) {
  TempDir dir;
  WriteWholeFile(dir.File("a"), "1");
  EXPECT_FALSE(FileIsReadOnly(dir.File("a")));
  ASSERT_EQ(::chmod(dir.File("a").c_str(), 0444), 0);
  EXPECT_TRUE(FileIsReadOnly(dir.File("a")));

  std::filesystem::create_symlink(dir.File("a"), dir.File("link"));
  // The expected side is canonical because the path of the temporary folder may itself run through
  // a link.
  EXPECT_EQ(ResolveSymbolicLinks(dir.File("link")), std::filesystem::canonical(dir.File("a")).string());
  // A path that cannot be resolved comes back unchanged.
  EXPECT_EQ(ResolveSymbolicLinks(dir.File("missing")), dir.File("missing"));
  // The identity is taken through the link: it matches that of the file a, and its size is the one
  // byte "1", not the length of the link's text.
  const auto identity = FileIdentity(dir.File("link"));
  ASSERT_TRUE(identity.has_value());
  EXPECT_TRUE(identity->SameFile(*FileIdentity(dir.File("a"))));
  EXPECT_EQ(identity->Size, 1);
  EXPECT_FALSE(FileIdentity(dir.File("missing")).has_value());
  EXPECT_TRUE(FlushDirectory(dir.Path()));
  EXPECT_FALSE(FlushDirectory(dir.File("missing")));
}

// A replacement moves over its target only while the target's name still
// names the file held open; the exchange of names and the check before a
// rename agree on every case. A refused replacement stays at its name.
TEST(Files, AReplacementMovesOnlyOverTheFileHeldOpen) {
  const std::pair<const char*, TReplaceResult (*)(const std::string&, const std::string&, int)> ways[] = {
      {"exchange", ReplaceOpenFile}, {"check, then rename", RenameOverOpenFile}};
  // Each change is applied after the target was opened and before the replacement is tried.
  // Writing in place keeps the same file behind the name, so it still counts as unchanged; the
  // other changes put another file, a folder or nothing there.
  const struct {
    const char* what;
    std::function<void(const std::string& target)> change;
    TReplaceResult result;
  } cases[] = {
      {"unchanged", [](const std::string&) {}, TReplaceResult::Replaced},
      {"written in place", [](const std::string& target) { WriteWholeFile(target, "changed"); },
       TReplaceResult::Replaced},
      {"replaced", [](const std::string& target) {
         WriteWholeFile(target + ".other", "other");
         std::filesystem::rename(target + ".other", target);
       }, TReplaceResult::TargetChanged},
      {"replaced by a folder", [](const std::string& target) {
         std::filesystem::remove(target);
         std::filesystem::create_directory(target);
       }, TReplaceResult::TargetChanged},
      {"deleted", [](const std::string& target) { std::filesystem::remove(target); }, TReplaceResult::TargetChanged},
  };
  for (const auto& [way, replace] : ways) {
    for (const auto& c : cases) {
      TempDir dir;
      const std::string target = dir.File("car.ar"), replacement = target + ".temp.tmp";
      WriteWholeFile(target, "old");
      WriteWholeFile(replacement, "new");
      // Opened before the change. While this handle is open the old file's inode cannot be given
      // to a new file, so a changed target cannot look like the held one by chance.
      const TFileStream held(target, fmOpenRead);
      c.change(target);
      // For a deleted target this yields the type not_found instead of throwing, so the comparison
      // below covers that case too.
      const auto before = std::filesystem::symlink_status(target).type();
      // Stays empty for a folder and for a deleted target, which skips the content check further
      // down; after "replaced" it holds "other".
      const std::string atTarget = FileExists(target) ? ReadWholeFile(target) : "";

      EXPECT_EQ(replace(replacement, target, held.Handle()), c.result) << way << ": " << c.what;
      if (c.result == TReplaceResult::Replaced) {
        EXPECT_EQ(ReadWholeFile(target), "new") << way << ": " << c.what;
        EXPECT_FALSE(std::filesystem::exists(replacement)) << way << ": " << c.what;
        continue;
      }
      EXPECT_EQ(std::filesystem::symlink_status(target).type(), before) << way << ": " << c.what;
      if (!atTarget.empty()) {
        EXPECT_EQ(ReadWholeFile(target), atTarget) << way << ": " << c.what;
      }
      EXPECT_EQ(ReadWholeFile(replacement), "new") << way << ": " << c.what;
    }
  }
}

TEST(Files, FindByMaskAndAttributes) {
  TempDir dir;
  WriteWholeFile(dir.File("hood.txt"), "1");
  WriteWholeFile(dir.File("FAR.TXT"), "1");
  WriteWholeFile(dir.File("notes.txt.bak"), "1");
  std::filesystem::create_directory(dir.File("folder.txt"));
  // The mask ignores case, so FAR.TXT is found, and it has to cover the whole name, so
  // notes.txt.bak is not. Sorting by bytes puts capitals first.
  EXPECT_EQ(Find(dir.File("*.txt"), faAnyFile & ~faDirectory),
            (std::vector<std::string>{"FAR.TXT", "hood.txt"}));
  // The directory attribute adds folders to the files found; it does not limit the search to
  // folders.
  EXPECT_EQ(Find(dir.File("*.txt"), faAnyFile),
            (std::vector<std::string>{"FAR.TXT", "folder.txt", "hood.txt"}));
  EXPECT_EQ(Find(dir.File("h??d.*"), 0), std::vector<std::string>{"hood.txt"});
  EXPECT_TRUE(Find(dir.File("missing/*.txt"), faAnyFile).empty());
}

TEST(Files, MaskMatching) {
  EXPECT_TRUE(MatchesMask("abc", "*"));
  EXPECT_TRUE(MatchesMask("", "*"));
  EXPECT_TRUE(MatchesMask("a.b.c", "*.c"));
  EXPECT_FALSE(MatchesMask("a.cx", "*.c"));
  EXPECT_TRUE(MatchesMask("ABC", "a?c"));
  EXPECT_FALSE(MatchesMask("ac", "a?c"));
}

TEST(Files, ExecutablePathIsThisTest) {
  EXPECT_EQ(ExtractFileName(ExecutablePath()), "test_Files");
}

TEST(Files, TemporaryDirectoryIsTmpdirOrTmp) {
  // An empty TMPDIR counts like an unset one, and the result ends in exactly one slash whether or
  // not the variable does.
  const struct {
    std::optional<std::string> tmpdir;
    std::string folder;
  } cases[] = {
      {std::nullopt, "/tmp/"},
      {"", "/tmp/"},
      {"/var/scratch", "/var/scratch/"},
      {"/var/scratch/", "/var/scratch/"},
  };
  for (const auto& c : cases) {
    const EnvironmentScope tmpdir("TMPDIR", c.tmpdir);
    EXPECT_EQ(TemporaryDirectory(), c.folder) << c.tmpdir.value_or("(unset)");
  }
}

// Each file is new, empty, private and at a name of its own; what stands at
// the prefix is neither followed nor reused.
TEST(Files, UniqueFilesAreNewAndPrivate) {
  TempDir dir;
  const std::string prefix = dir.File("t.");
  WriteWholeFile(dir.File("precious"), "keep");
  // The link stands at the bare prefix, so a creation that opened the prefix itself would write
  // into "precious".
  ASSERT_EQ(::symlink(dir.File("precious").c_str(), prefix.c_str()), 0);
  const std::string first = CreateUniqueFile(prefix);
  const std::string second = CreateUniqueFile(prefix);
  for (const std::string& path : {first, second}) {
    EXPECT_EQ(path.substr(0, prefix.size()), prefix);
    // Six characters follow the prefix, as with mkstemp.
    EXPECT_EQ(path.size(), prefix.size() + 6) << path;
    // lstat does not follow links, so a link at the new name would fail the regular file check.
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0) << path;
    EXPECT_TRUE(S_ISREG(info.st_mode)) << path;
    // The mask drops the file type and keeps the permission, set-id and sticky bits, all of which
    // must equal 0600.
    EXPECT_EQ(info.st_mode & 07777, 0600u) << path;
    EXPECT_EQ(info.st_size, 0) << path;
  }
  EXPECT_NE(first, second);
  EXPECT_EQ(ReadWholeFile(dir.File("precious")), "keep");
  EXPECT_TRUE(std::filesystem::is_symlink(prefix));
  // A folder that does not exist is reported by an empty name.
  EXPECT_EQ(CreateUniqueFile(dir.File("absent/t.")), "");
}

}  // namespace
