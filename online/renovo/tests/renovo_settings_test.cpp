// The update program's settings with the proxy password in the Secret Service. The test runs
// under its own D-Bus session with gnome-keyring (see the CMake file); secret-tool, a program we
// did not write, finds the stored password.
#include <gtest/gtest.h>

#include "test_support.h"
#include "update_settings.h"

namespace renovo {
namespace {

using testing_support::ReadString;
using testing_support::TempDir;
using testing_support::WriteString;
namespace fs = std::filesystem;

std::string SecretToolLookup() {
  std::string output;
  testing_support::RunCommand("secret-tool lookup settings Corvanta/13 value ProxyUserPsw 2>/dev/null", &output);
  return output;
}

TEST(UpdateSettingsTest, KeepsTheProxyPasswordInTheSecretServiceOnly) {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr || !testing_support::HasProgram("secret-tool")) {
    GTEST_SKIP() << "no D-Bus session with a keyring";
  }
  TempDir folder;
  ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  const fs::path file = folder / "config/tavrino/Corvanta/13";
  ConnectionSettings settings;
  settings.linkStyle = LinkStyle::Custom;
  settings.proxyAddress = "proxy.example";
  settings.proxyPort = "3128";
  settings.usePassword = true;
  settings.proxyUser = "me";
  settings.proxyPassword = "proxy secret";
  settings.savePath = folder.Path().string();

  // No service answering: the password is not kept anywhere.
  const std::string bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (folder / "no-bus").string()).c_str(), 1);
  bool kept = true;
  ASSERT_TRUE(UpdateSettings("13").WriteConnection(settings, &kept));
  EXPECT_FALSE(kept);
  EXPECT_EQ(ReadString(file).find("proxy secret"), std::string::npos);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);

  ASSERT_TRUE(UpdateSettings("13").WriteConnection(settings, &kept));
  EXPECT_TRUE(kept);
  EXPECT_EQ(ReadString(file).find("proxy secret"), std::string::npos);
  EXPECT_EQ(SecretToolLookup(), "proxy secret");
  const ConnectionSettings read = UpdateSettings("13").ReadConnection();
  EXPECT_EQ(read.linkStyle, LinkStyle::Custom);
  EXPECT_EQ(read.proxyPort, "3128");
  EXPECT_TRUE(read.usePassword);
  EXPECT_EQ(read.proxyPassword, "proxy secret");
  EXPECT_EQ(read.savePath, folder.Path().string() + "/");

  // A password left in the clear by an older version is read, and moves at the next save.
  WriteString(file, ReadString(file) + "ProxyUserPsw=older secret\n");
  UpdateSettings older("13");
  ConnectionSettings moved = older.ReadConnection();
  EXPECT_EQ(moved.proxyPassword, "older secret");
  ASSERT_TRUE(older.WriteConnection(moved, &kept));
  EXPECT_EQ(ReadString(file).find("older secret"), std::string::npos);
  EXPECT_EQ(SecretToolLookup(), "older secret");

  // An empty password removes the secret.
  moved.proxyPassword.clear();
  ASSERT_TRUE(older.WriteConnection(moved, &kept));
  EXPECT_EQ(SecretToolLookup(), "");
}

}  // namespace
}  // namespace renovo
