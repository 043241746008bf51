#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);  // no leftovers
}

TEST(SaveFile, OverwritesInsideWhatWasWritten) {
  TempDir dir;
  const fs::path target = dir / "out.mp3";
  platform::SaveFile file(target, platform::SaveFile::Sync::No);
  ASSERT_TRUE(file.Write(std::string_view("....body")));
  const std::string head = "HEAD";
  ASSERT_TRUE(file.WriteAt(0, std::as_bytes(std::span(head.data(), head.size()))));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(ReadString(target), "HEADbody");

  platform::SaveFile past(target);
  ASSERT_TRUE(past.Write(std::string_view("ab")));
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
    EXPECT_EQ(file.CopyFrom(source.Get(), 2, 5), platform::SaveFile::CopyResult::Done);
    EXPECT_EQ(file.BytesWritten(), 10u);
    file.SetMode(0755);
    ASSERT_TRUE(file.Commit());
  }
  EXPECT_EQ(ReadString(target), "head:23456");
  struct stat info{};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);

  platform::SaveFile past(target);
  EXPECT_EQ(past.CopyFrom(source.Get(), 8, 5), platform::SaveFile::CopyResult::SourceFailed);
  EXPECT_FALSE(past.Commit());  // a short copy dooms the file
  EXPECT_EQ(ReadString(target), "head:23456");
}

TEST(SaveFile, FailsCleanlyWhereItCannotWrite) {
  TempDir dir;
  EXPECT_THROW(platform::SaveFile(dir / "missing-folder" / "x"), std::system_error);
  const std::string text = "abc";
  EXPECT_FALSE(platform::WriteFileAtomically(dir / "missing-folder" / "x", std::as_bytes(std::span(text.data(), text.size()))));
}

TEST(ReadFileBytes, RefusesFilesAboveTheCap) {
  TempDir dir;
  WriteString(dir / "f", std::string(100, 'x'));
  EXPECT_EQ(platform::ReadFileBytes(dir / "f", 100).size(), 100u);
  EXPECT_THROW(platform::ReadFileBytes(dir / "f", 99), std::length_error);
  EXPECT_THROW(platform::ReadFileBytes(dir / "none", 99), std::system_error);
}

TEST(Folders, PrivateTempDirIsPrivate) {
  TempDir dir;
  ::setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  const fs::path temp = platform::PrivateTempDir();
  struct stat info{};
  ASSERT_EQ(::lstat(temp.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  const fs::path created = platform::CreateUniqueFile(temp, "x", ".tmp");
  EXPECT_TRUE(fs::exists(created));

  // A folder open to others, or a symbolic link in its place, is refused.
  fs::remove_all(temp);
  fs::create_directory_symlink(dir.Path(), temp);
  EXPECT_THROW(platform::PrivateTempDir(), std::runtime_error);
  fs::remove(temp);
  fs::create_directory(temp);
  fs::permissions(temp, fs::perms::all);
  EXPECT_THROW(platform::PrivateTempDir(), std::runtime_error);
  ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(Folders, ResourcesSitBesideTheProgram) {
  EXPECT_EQ(platform::ResourceDir(), platform::ProgramDir() / "res");
  EXPECT_TRUE(fs::exists(platform::ProgramDir()));
}

}  // namespace
