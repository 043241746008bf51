/*
 * Tests how files are saved, read and opened, and where private temporary folders are made. The
 * SaveFile tests share one pattern: write through the object, then compare the target before and
 * after Commit, and often list the folder to see that no part file stayed behind. Failures are
 * provoked with real conditions, such as a missing folder, a read-only mode, a size limit or a
 * short source. Each test works in a TempDir of its own, so the listings hold nothing from other
 * tests.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>

#include "platform/regular_file.h"
#include "platform/folders.h"
#include "test_support.h"

namespace {
namespace fs = std::filesystem;
using testing_support::ReadString;
using testing_support::TempDir;
using testing_support::WriteString;

TEST(SaveFile, ReplacesTheTargetOnlyOnCommit) {
  TempDir dir;
  const fs::path target = dir / "project.tvp";
  WriteString(target, "old");
  {
    platform::SaveFile file(target);
    ASSERT_TRUE(file.Write(std::string_view("new contents")));
    EXPECT_EQ(ReadString(target), "old");  // not yet committed
  }
  EXPECT_EQ(ReadString(target), "old");  // abandoned: the old file survives
  {
    platform::SaveFile file(target);
    ASSERT_TRUE(file.Write(std::string_view("new contents")));
    ASSERT_TRUE(file.Commit());
  }
  EXPECT_EQ(ReadString(target), "new contents");
  // One entry in the folder means that neither the abandoned save nor the committed one left a
  // part file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);  // no leftovers
}

TEST(SaveFile, OverwritesInsideWhatWasWritten) {
  TempDir dir;
  const fs::path target = dir / "out.mp3";
  platform::SaveFile file(target, platform::SaveFile::Sync::No);
  ASSERT_TRUE(file.Write(std::string_view("....body")));
  const std::string head = "HEAD";
  // WriteAt changes bytes already written without adding any: the four letters at offset 0 replace
  // the four dots, and "body" stays.
  ASSERT_TRUE(file.WriteAt(0, std::as_bytes(std::span(head.data(), head.size()))));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(ReadString(target), "HEADbody");

  platform::SaveFile past(target);
  ASSERT_TRUE(past.Write(std::string_view("ab")));
  // Four bytes at offset 1 would end at 5, but only 2 bytes have been written, so the call is
  // refused.
  EXPECT_FALSE(past.WriteAt(1, std::as_bytes(std::span(head.data(), head.size()))));
  EXPECT_FALSE(past.Commit());  // a failed overwrite dooms the file
  EXPECT_EQ(ReadString(target), "HEADbody");
}

TEST(SaveFile, CopiesFromAnotherFileAndTellsAShortSource) {
  TempDir dir;
  WriteString(dir / "source", "0123456789");
  const platform::UniqueFd source(::open((dir / "source").c_str(), O_RDONLY));
  const fs::path target = dir / "saver";
  {
    platform::SaveFile file(target, platform::SaveFile::Sync::No);
    ASSERT_TRUE(file.Write(std::string_view("head:")));
    // Five bytes from offset 2 of "0123456789" are "23456". Together with the five of "head:" they
    // bring the count to 10.
    EXPECT_EQ(file.CopyFrom(source.Get(), 2, 5), platform::SaveFile::CopyResult::Done);
    EXPECT_EQ(file.BytesWritten(), 10u);
    file.SetMode(0755);
    ASSERT_TRUE(file.Commit());
  }
  EXPECT_EQ(ReadString(target), "head:23456");
  struct stat info{};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The mask 07777 takes in the set-user-ID, set-group-ID and sticky bits, so a stray one of those
  // would fail the test too.
  EXPECT_EQ(info.st_mode & 07777, 0755u);

  platform::SaveFile past(target);
  // The source has 10 bytes, so only 2 of the 5 asked for exist from offset 8 on.
  EXPECT_EQ(past.CopyFrom(source.Get(), 8, 5), platform::SaveFile::CopyResult::SourceFailed);
  EXPECT_FALSE(past.Commit());  // a short copy dooms the file
  EXPECT_EQ(ReadString(target), "head:23456");
}

TEST(SaveFile, FailsCleanlyWhereItCannotWrite) {
  TempDir dir;
  // The same missing folder is reported in two ways: the SaveFile constructor throws, while
  // WriteFileAtomically returns false.
  EXPECT_THROW(platform::SaveFile(dir / "missing-folder" / "x"), std::system_error);
  const std::string text = "abc";
  EXPECT_FALSE(platform::WriteFileAtomically(dir / "missing-folder" / "x", std::as_bytes(std::span(text.data(), text.size()))));
}

TEST(ReadFileBytes, RefusesFilesAboveTheCap) {
  TempDir dir;
  WriteString(dir / "f", std::string(100, 'x'));
  // The cap is inclusive: 100 bytes pass with a cap of 100 and fail with 99. Too large a file
  // gives length_error, which callers can tell from the system_error of a missing one.
  EXPECT_EQ(platform::ReadFileBytes(dir / "f", 100).size(), 100u);
  EXPECT_THROW(platform::ReadFileBytes(dir / "f", 99), std::length_error);
  EXPECT_THROW(platform::ReadFileBytes(dir / "none", 99), std::system_error);
}

TEST(OpenRegularFile, RefusesWhatIsNoRegularFileAtOnce) {
  TempDir dir;
  // The entries are matched to those of MakeSpecialFiles by index, so both lists must keep the
  // same order. The last two texts are the system's own messages for ENOENT and ELOOP.
  const std::pair<const char*, const char*> expected[] = {
      {"named pipe", "not a regular file"},   {"device", "not a regular file"},
      {"folder", "not a regular file"},       {"dangling link", "No such file or directory"},
      {"link loop", "Too many levels of symbolic links"}};
  const auto specials = testing_support::MakeSpecialFiles(dir);
  ASSERT_EQ(specials.size(), std::size(expected));
  for (std::size_t i = 0; i < specials.size(); ++i) {
    SCOPED_TRACE(specials[i].kind);
    std::string opened, read;
    // A plain open of a pipe without a writer blocks, and /dev/zero has no end, so a missing check
    // would hang here. The time limit turns that into a failed test.
    ASSERT_TRUE(testing_support::FinishesWithin(std::chrono::seconds(5), [&] {
      try {
        platform::OpenRegularFile(specials[i].path);
      } catch (const std::system_error& e) {
        opened = e.what();
      }
      try {
        platform::ReadFileBytes(specials[i].path, 1 << 30);
      } catch (const std::system_error& e) {
        read = e.what();
      }
    }));
    // If no exception came, the string is still empty and the search fails, so silently accepting
    // the path is caught as well.
    EXPECT_NE(opened.find(expected[i].second), std::string::npos) << opened;
    EXPECT_NE(read.find(expected[i].second), std::string::npos) << read;
  }
  WriteString(dir / "plain", "abc");
  EXPECT_EQ(platform::ReadFileBytes(dir / "plain", 3).size(), 3u);
}

// The folder's entries other than the ones named.
std::vector<std::string> OtherEntries(const fs::path& folder, std::initializer_list<std::string> known) {
  std::vector<std::string> others;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
  }
  return others;
}

TEST(SaveFile, LeavesNoFileBeforeTheCommitAndRemovesStaleParts) {
  TempDir dir;
  const fs::path target = dir / "project.tvp";
  // What a save killed half-way left: a part file no save holds any more.
  WriteString(dir / ".project.tvp.Ab12Cd.part", std::string(1000, 'x'));
  {
    // The stale part is looked for while this save is still open, so its removal cannot be put
    // down to the commit.
    platform::SaveFile file(target);
    ASSERT_TRUE(file.Write(std::string_view("contents")));
    // Written but not committed: the stale part is gone, and the new file has no name in the
    // folder (or, where the file system cannot make unnamed files, one part file of its own).
    const std::vector<std::string> during = OtherEntries(dir.Path(), {});
    EXPECT_TRUE(std::find(during.begin(), during.end(), ".project.tvp.Ab12Cd.part") == during.end());
    EXPECT_LE(during.size(), 1u);
    ASSERT_TRUE(file.Commit());
  }
  EXPECT_EQ(ReadString(target), "contents");
  EXPECT_EQ(OtherEntries(dir.Path(), {"project.tvp"}), std::vector<std::string>{});
}

// The part file beside the target adds to its name; a target with the longest legal name (in
// letters of one byte or of three) is saved all the same, and again over itself.
TEST(SaveFile, SavesTargetsWithTheLongestLegalNames) {
  std::string euros;
  // The euro sign takes three bytes in UTF-8, so 85 of them make 255 bytes, the usual limit for
  // one name on Linux.
  for (int k = 0; k < 85; ++k) euros += "\u20ac";
  // A part name shaped like the stale one in the test above adds 13 bytes to the target's. With
  // 239 letters that gives 252, which still fits into 255; with 255 it gives 268, which does not.
  for (const std::string& name : {std::string(239, 'a'), std::string(255, 'b'), euros}) {
    SCOPED_TRACE(name.size());
    TempDir dir;
    // The second round saves over the file that the first one left.
    for (const char* contents : {"first", "second"}) {
      platform::SaveFile file(dir / name);
      ASSERT_TRUE(file.Write(std::string_view(contents)));
      ASSERT_TRUE(file.Commit()) << file.Error().message();
      EXPECT_EQ(ReadString(dir / name), contents);
    }
    EXPECT_EQ(OtherEntries(dir.Path(), {name}), std::vector<std::string>{});
  }
}

// Putting a new file in place by renaming needs write permission on the folder, not on the old
// file, so mode 0444 would not stop such a save by itself. The test expects the refusal already
// from the constructor, before anything is written.
TEST(SaveFile, RefusesATargetMadeReadOnlyAndKeepsIt) {
  TempDir dir;
  const fs::path target = dir / "Config.xml";
  WriteString(target, "kept");
  ::chmod(target.c_str(), 0444);
  try {
    platform::SaveFile file(target);
    FAIL() << "a read-only file was opened for replacing";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::permission_denied);
  }
  const std::string text = "new";
  std::error_code error;
  EXPECT_FALSE(platform::WriteFileAtomically(target, std::as_bytes(std::span(text.data(), text.size())), &error));
  EXPECT_EQ(error, std::errc::permission_denied);
  EXPECT_EQ(ReadString(target), "kept");
  struct stat info{};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0444u);
  EXPECT_EQ(OtherEntries(dir.Path(), {"Config.xml"}), std::vector<std::string>{});
}

// Renaming a new file onto a link would replace the link itself. The save has to go through far
// and near to real/show.tvp, leave both links as they are and put its part file, if any, where it
// also gets cleaned up.
TEST(SaveFile, WritesTheFileALinkLeadsTo) {
  TempDir dir;
  fs::create_directory(dir / "real");
  const fs::path file = dir / "real" / "show.tvp";
  WriteString(file, "old");
  ::chmod(file.c_str(), 0640);
  // A relative link is resolved from the folder that holds it, not from the current folder of the
  // process.
  fs::create_symlink("real/show.tvp", dir / "near");  // relative
  fs::create_symlink(dir / "near", dir / "far");       // a link to a link
  const std::string text = "new";
  ASSERT_TRUE(platform::WriteFileAtomically(dir / "far", std::as_bytes(std::span(text.data(), text.size()))));
  EXPECT_TRUE(fs::is_symlink(dir / "far"));
  EXPECT_TRUE(fs::is_symlink(dir / "near"));
  EXPECT_EQ(ReadString(file), "new");
  struct stat info{};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The file had mode 0640 before the save, and the new contents must carry it on.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(OtherEntries(dir / "real", {"show.tvp"}), std::vector<std::string>{});
  // A link to nothing yet: the file it names is created.
  fs::create_symlink("real/new.tvp", dir / "fresh");
  ASSERT_TRUE(platform::WriteFileAtomically(dir / "fresh", std::as_bytes(std::span(text.data(), text.size()))));
  EXPECT_TRUE(fs::is_symlink(dir / "fresh"));
  EXPECT_EQ(ReadString(dir / "real" / "new.tvp"), "new");
}

TEST(SaveFile, NamesTheRealCauseOfAFailedWrite) {
  TempDir dir;
  // A file size limit makes writes fail with EFBIG, as a full disk makes them fail with ENOSPC.
  struct rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  // Passing the size limit also raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, write returns the error instead.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = previous;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be put back without
  // privileges.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  platform::SaveFile file(dir / "big");
  // The result is kept in a variable because the limit and the signal handler hold for the whole
  // process. Both are put back before the first check, since the test program may have to write
  // output of its own.
  const bool written = file.Write(std::string(10000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_FALSE(file.Commit());
  // The refused Commit must not hide the first cause: the error still names the write that failed.
  EXPECT_EQ(file.Error(), std::errc::file_too_large);
  EXPECT_FALSE(fs::exists(dir / "big"));
}

TEST(Folders, PrivateTempDirIsPrivate) {
  TempDir dir;
  // Declared after dir and so destroyed before it: the variable is put back before the folder it
  // points to is removed.
  testing_support::ScopedEnvironment environment;
  environment.Set("XDG_RUNTIME_DIR", dir.Path());
  const fs::path temp = platform::PrivateTempDir();
  struct stat info{};
  // lstat looks at the path itself, so a symbolic link in place of the folder would not pass by
  // the mode of its target.
  ASSERT_EQ(::lstat(temp.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  const fs::path created = platform::CreateUniqueFile(temp, "x", ".tmp");
  EXPECT_TRUE(fs::exists(created));
  const fs::path folder = platform::CreateUniqueFolder(temp, "job-");
  ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_NE(platform::CreateUniqueFolder(temp, "job-"), folder);

  // A folder open to others, or a symbolic link in its place, is refused.
  fs::remove_all(temp);
  // The link leads to a folder that mkdtemp made with mode 0700, so its permissions alone would
  // look right. The refusal has to come from noticing the link.
  fs::create_directory_symlink(dir.Path(), temp);
  EXPECT_THROW(platform::PrivateTempDir(), std::runtime_error);
  // This removes the link and not the folder it leads to, which frees the name for the next case.
  fs::remove(temp);
  fs::create_directory(temp);
  fs::permissions(temp, fs::perms::all);
  EXPECT_THROW(platform::PrivateTempDir(), std::runtime_error);
}

TEST(Folders, ResourcesSitBesideTheProgram) {
  // Only the path is compared, so the test passes without a res folder present.
  EXPECT_EQ(platform::ResourceDir(), platform::ProgramDir() / "res");
  EXPECT_TRUE(fs::exists(platform::ProgramDir()));
}

}  // namespace
