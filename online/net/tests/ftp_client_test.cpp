// The FTP layer against pure-ftpd with TLS required, on loopback.
#include <gtest/gtest.h>

#include "online/adapter_address.h"
#include "online/ftp_client.h"
#include "online/secret_store.h"
#include "test_servers.h"
#include "test_support.h"

namespace online {
namespace {

using testing_support::ReadString;
using testing_support::TempDir;
using testing_support::WriteString;
namespace fs = std::filesystem;

// Gives each test its own folder, certificate and running server. The member order matters: the
// certificate and the server are made inside folder_, so it must be constructed first and is
// destroyed last.
class FtpClientTest : public ::testing::Test {
 protected:
  FtpClientTest()
      : certificate_(online_testing::MakeCertificate(folder_.Path())),
        server_(folder_ / "ftp", certificate_, "albums", "ftp secret") {
    options_.caFile = certificate_.certificate.string();
    // Only these two top folders exist at the start; the tests rely on "flash_album_1" being
    // absent.
    fs::create_directory(server_.Home() / "flash_album_2");
    fs::create_directory(server_.Home() / "thumbnail_2");
    // The folders were made by the test's own user, so they are handed to nobody:nogroup, which
    // needs the right to change owners.
    testing_support::RunCommand("chown -R nobody:nogroup " + testing_support::ShellQuote(server_.Home().string()));
  }

  TempDir folder_;
  online_testing::Certificate certificate_;
  online_testing::FtpServer server_;
  TransferOptions options_;
};

TEST_F(FtpClientTest, StoresFilesInFoldersMadeWhenMissing) {
  WriteString(folder_ / "movie.swf", std::string(300000, 'm'));
  WriteString(folder_ / "thumb.jpg", "thumbnail");
  FtpSession session(server_.Server(), "albums", "ftp secret", options_);
  std::uint64_t lastDone = 0;
  // The date folder does not exist yet, so this call has to make it. The last progress report must
  // reach the full 300000 bytes.
  session.Store({"flash_album_2", "20240501"}, 1, "{A}.swf", folder_ / "movie.swf",
                [&](std::uint64_t done, std::uint64_t) { lastDone = done; });
  EXPECT_EQ(lastDone, 300000u);
  // The date folder exists now: making it fails, which is no failure.
  session.Store({"thumbnail_2", "20240501"}, 1, "{A}.jpg", folder_ / "thumb.jpg");
  // A second file goes into a folder already used, over the same session.
  session.Store({"flash_album_2", "20240501"}, 1, "{B}.swf", folder_ / "thumb.jpg");
  EXPECT_EQ(ReadString(server_.Home() / "flash_album_2/20240501/{A}.swf"), std::string(300000, 'm'));
  EXPECT_EQ(ReadString(server_.Home() / "thumbnail_2/20240501/{A}.jpg"), "thumbnail");
  EXPECT_EQ(ReadString(server_.Home() / "flash_album_2/20240501/{B}.swf"), "thumbnail");
}

TEST_F(FtpClientTest, AFolderThatCannotBeEnteredFails) {
  WriteString(folder_ / "movie.swf", "m");
  FtpSession session(server_.Server(), "albums", "ftp secret", options_);
  // The movie folder is entered, never made.
  EXPECT_THROW(session.Store({"flash_album_1", "d"}, 1, "x.swf", folder_ / "movie.swf"), TransferError);
  // A file where the date folder should be: making fails and entering fails.
  WriteString(server_.Home() / "flash_album_2" / "taken", "");
  EXPECT_THROW(session.Store({"flash_album_2", "taken"}, 1, "x.swf", folder_ / "movie.swf"), TransferError);
  // A slash inside one folder name would reach into another folder, and a line break in a file
  // name would end the FTP command and start a second one. Both are rejected as invalid arguments,
  // not as transfer errors.
  EXPECT_THROW(session.Store({"flash_album_2", "a/b"}, 1, "x.swf", folder_ / "movie.swf"), std::invalid_argument);
  EXPECT_THROW(session.Store({"flash_album_2"}, 1, "x\r\nDELE y", folder_ / "movie.swf"), std::invalid_argument);
}

TEST_F(FtpClientTest, WrongPasswordAndPlainClientsAreRefused) {
  WriteString(folder_ / "movie.swf", "m");
  // Constructing the session with a wrong password must not throw; the failure shows at the first
  // Store.
  FtpSession session(server_.Server(), "albums", "wrong", options_);
  EXPECT_THROW(session.Store({"flash_album_2", "d"}, 1, "x.swf", folder_ / "movie.swf"), TransferError);
  // The server takes no login in the clear.
  std::string output;
  // The login is correct here, so what is tested is the missing TLS. curl's messages are collected
  // to explain a failed expectation.
  const int status = testing_support::RunCommand(
      "curl -s -S --max-time 10 -T " + testing_support::ShellQuote((folder_ / "movie.swf").string()) +
          " ftp://albums:ftp%20secret@" + server_.Server() + "/flash_album_2/plain.swf 2>&1",
      &output);
  EXPECT_NE(status, 0) << output;
  // curl could fail for other reasons after sending, so the test also looks for the file itself.
  EXPECT_FALSE(fs::exists(server_.Home() / "flash_album_2/plain.swf"));
}

TEST_F(FtpClientTest, CancelAbortsTheUpload) {
  // At 16 MiB the upload should still be running when the first progress report arrives.
  WriteString(folder_ / "movie.swf", std::string(16 * 1024 * 1024, 'm'));
  FtpSession session(server_.Server(), "albums", "ftp secret", options_);
  CancelFlag cancel;
  try {
    // Waiting for done > 0 cancels in the middle of the data, not during the login.
    session.Store({"flash_album_2", "d"}, 1, "x.swf", folder_ / "movie.swf",
                  [&](std::uint64_t done, std::uint64_t) { if (done > 0) cancel.Cancel(); }, &cancel);
    ADD_FAILURE() << "not cancelled";
  } catch (const TransferError& error) {
    EXPECT_TRUE(error.Cancelled()) << error.what();
  }
}

// The bad names cover an empty name, blanks, a path, a login, line breaks, an unclosed bracket,
// and ports that are empty, not numeric or six digits long.
TEST(ServerNameTest, AcceptsOnlyHostsAndPorts) {
  for (const char* good : {"ftp.example.com", "127.0.0.1:2121", "[::1]:21", "[::1]", "a-b.c"}) EXPECT_TRUE(IsServerName(good)) << good;
  for (const char* bad : {"", "a b", "host/x", "host:", "host:abc", "user@host", "host:123456", "[::1", "h\r\nx"}) {
    EXPECT_FALSE(IsServerName(bad)) << bad;
  }
}

// Small bytes keep their leading zero, as in "00" and "0C", and no bytes give an empty text.
TEST(AdapterAddressTest, WritesUpperCaseHexJoinedByDashes) {
  const std::uint8_t bytes[] = {0x00, 0x0C, 0x29, 0x3A, 0x5B, 0x7D};
  EXPECT_EQ(FormatAdapterAddress(bytes), "00-0C-29-3A-5B-7D");
  EXPECT_EQ(FormatAdapterAddress({}), "");
}

}  // namespace
}  // namespace online
