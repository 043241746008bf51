/*
 * Tables check which names pass as plain file names and how a saver's name is derived from its
 * installer's.
 */
#include "saver_names.h"

#include <gtest/gtest.h>

namespace {

TEST(SaverNames, OnlyPlainFileNamesAreAccepted) {
  // 255 characters pass and 256 do not; a UTF-8 letter passes, control characters and 0x7F do not.
  const struct {
    std::string name;
    bool plain;
  } cases[] = {
      {"MyShow.scr", true}, {"My Show (2).exe", true}, {"Fotos \xC3\xA4.scr", true}, {".scr", true},
      {std::string(255, 'a'), true}, {"", false}, {".", false}, {"..", false}, {"a/b.scr", false},
      {"/etc/passwd", false}, {"../x.scr", false}, {"line\nbreak", false}, {"tab\t.scr", false},
      {"del\x7F", false}, {std::string(256, 'a'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(screensaver::IsPlainFileName(c.name), c.plain) << c.name;
}

// Everything from the first dot on gives way to .scr; a name without a dot stays as it is.
TEST(SaverNames, AnInstallerNamesItsSaverUpToItsFirstDot) {
  const std::pair<const char*, const char*> cases[] = {
      {"MyShow.exe", "MyShow.scr"}, {"My.Show.exe", "My.scr"}, {"MyShow", "MyShow"}, {"Show.", "Show.scr"}};
  for (const auto& [installer, saver] : cases) EXPECT_EQ(screensaver::InstalledSaverName(installer), saver);
}

}  // namespace
