// The album program's logic: command lines, parameter files, answers, forms, links, the space
// check, and the upload into pure-ftpd with TLS required.
#include <gtest/gtest.h>

#include "album_answer.h"
#include "album_parameters.h"
#include "album_upload.h"
#include "test_servers.h"
#include "test_support.h"

namespace galvent {
namespace {

using testing_support::ReadString;
using testing_support::TempDir;
using testing_support::WriteString;
namespace fs = std::filesystem;

TEST(GalventOptionsTest, ReadsTheCommandLine) {
  int reads = 0;
  const auto fromInput = [&] {
    ++reads;
    return std::string("secret from input");
  };
  auto options = ParseGalventOptions({"-H", "ftp.example.com", "-U", "albums", "-P", "-", "-F", "/tmp/my", "album", "~~1.tmp"}, fromInput);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->host, "ftp.example.com");
  EXPECT_EQ(options->user, "albums");
  EXPECT_EQ(options->password, "secret from input");
  EXPECT_EQ(options->parameterFile, "/tmp/my album ~~1.tmp");
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(ParseGalventOptions({"-P", "inline", "-F", "p"}, fromInput)->password, "inline");
  EXPECT_EQ(reads, 1);
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"-F"}, {}, {"stray", "-F", "p"}, {"-H", "h", "extra", "-F", "p"}}) {
    EXPECT_FALSE(ParseGalventOptions(bad, fromInput)) << bad.size();
  }
}

TEST(AlbumParametersTest, ReadsMarkersAtTheStartOfLines) {
  const struct {
    const char* text;
    bool good;
  } cases[] = {
      {"W=320\r\nH=240\r\nP=/home/u/my show.swf\r\nM=/tmp/~~0A1B2C3D5.jpg\r\n", true},
      {"W=320\r\nH=240\r\nP=/x/W=1/a.swf\r\nM=/t.jpg\r\n", true},  // a marker inside a path is no marker
      {"W=320\r\nH=abc\r\nP=/a.swf\r\nM=/t.jpg\r\n", false},
      {"W=320\r\nH=240\r\nX=/a.swf\r\nM=/t.jpg\r\n", false},
      {"W=320\r\nH=240\r\nP=/a.swf\r\n", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseAlbumParameters(c.text).has_value(), c.good) << c.text;
  }
  const auto parameters = ParseAlbumParameters(cases[1].text);
  EXPECT_EQ(parameters->width, 320);
  EXPECT_EQ(parameters->moviePath, "/x/W=1/a.swf");

  TempDir folder;
  WriteString(folder / "bad.tmp", "nonsense");
  EXPECT_FALSE(ReadAlbumParameterFile(folder / "bad.tmp"));
  EXPECT_FALSE(fs::exists(folder / "bad.tmp"));  // deleted whether valid or not
}

TEST(AlbumParametersTest, NamesTheAlbumAfterTheMovie) {
  EXPECT_EQ(AlbumNameOf("/home/u/Holiday.swf"), "Holiday");
  EXPECT_EQ(AlbumNameOf("C:\\shows\\a.swf.swf"), "a");
  EXPECT_EQ(AlbumNameOf("/home/u/Holiday.mov"), "");  // refused on the album page until typed
  EXPECT_EQ(AlbumNameOf("plain.swf"), "plain");
}

TEST(AlbumAnswerTest, ReadsLoginAndRecordAnswers) {
  const auto login = ReadAlbumAnswer("<r><STATE>1</STATE><SIZE>104857500</SIZE><USERTYPE>1</USERTYPE><DATE>20240501</DATE></r>");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->size, 104857500);
  EXPECT_EQ(login->date, "20240501");
  for (const char* bad : {"<r><STATE>1</STATE><SIZE>x</SIZE><USERTYPE>1</USERTYPE><DATE>d</DATE></r>",
                          "<r><STATE>1</STATE><SIZE>1</SIZE><USERTYPE>1</USERTYPE><DATE>a\r\nDELE x</DATE></r>",
                          "<r><STATE>1</STATE><SIZE>1</SIZE><USERTYPE>1</USERTYPE><DATE>../up</DATE></r>",
                          "<r><STATE>1</STATE><SIZE>1</SIZE><USERTYPE>1</USERTYPE></r>", "<r/>", "not xml"}) {
    EXPECT_FALSE(ReadAlbumAnswer(bad)) << bad;
  }
  EXPECT_EQ(ReadAlbumAnswer("<r><STATE>0</STATE></r>")->state, 0);  // a refused login needs nothing more
  EXPECT_EQ(ReadAlbumAnswer("<r><STATE>1</STATE></r>", false)->state, 1);
}

TEST(AlbumServiceTest, FormsDigestsAndLinks) {
  EXPECT_EQ(Md5Hex("secret"), "5ebe2294ecd0e0f08eab7690d2a6ee69");
  const auto login = LoginForm("a@b.c", "secret");
  EXPECT_EQ(online::EncodeForm(login), "email=a%40b.c&passwd=5ebe2294ecd0e0f08eab7690d2a6ee69&type=" + Md5Hex(kLoginWord));
  AlbumRecord record{"a@b.c", "secret", "My show", "{ID}", "text", "20240501", 320, 240, 99};
  EXPECT_EQ(online::EncodeForm(RecordForm(record)),
            "email=a%40b.c&passwd=5ebe2294ecd0e0f08eab7690d2a6ee69&wvalue=320&hvalue=240&sname=My%20show&sid=%7BID%7D"
            "&description=text&filelen=99&date=20240501&type=" + Md5Hex(kRecordWord));
  EXPECT_EQ(ShareLink("https://albums.example/", 1, "20240501", "{ID}"), "https://albums.example/share/flash_album_2/20240501/{ID}.swf");
  EXPECT_EQ(ShareLink("https://albums.example", 2, "d", "{ID}"), "https://albums.example/share/flash_album_1/d/{ID}.swf");
  EXPECT_EQ(AccountPageUrl("https://s/flash_album/login.php", "a@b.c", "secret"),
            "https://s/flash_album/login.php?email=a%40b.c&passwd=5ebe2294ecd0e0f08eab7690d2a6ee69&type=" + Md5Hex(kManageWord));
  const std::string id = NewAlbumId();
  EXPECT_EQ(id.size(), 38u);
  EXPECT_EQ(id.front(), '{');
  EXPECT_NE(id, NewAlbumId());
}

TEST(AlbumServiceTest, AsksAboutSpaceAtTheLimit) {
  EXPECT_TRUE(RunsOutOfSpace(1, 104857500, 99));   // 1 byte left
  EXPECT_FALSE(RunsOutOfSpace(1, 104857500, 98));  // 2 bytes left
  EXPECT_TRUE(RunsOutOfSpace(0, 31457280, 0));
  EXPECT_FALSE(RunsOutOfSpace(2, 1ll << 40, 1ll << 40));  // no limit
}

TEST(AlbumUploadTest, StoresMovieAndThumbnailInTheDateFolders) {
  if (!online_testing::HaveServerPrograms()) GTEST_SKIP() << "pure-ftpd, python3 or openssl missing";
  TempDir folder;
  const auto certificate = online_testing::MakeCertificate(folder.Path());
  online_testing::FtpServer server(folder / "ftp", certificate, "albums", "ftp secret");
  for (const char* name : {"flash_album_2", "thumbnail_2"}) fs::create_directory(server.Home() / name);
  testing_support::RunCommand("chown -R nobody:nogroup " + testing_support::ShellQuote(server.Home().string()));
  WriteString(folder / "show.swf", std::string(200000, 's'));
  WriteString(folder / "thumb.jpg", std::string(5000, 't'));
  online::TransferOptions options;
  options.caFile = certificate.certificate.string();
  std::vector<int> percents;
  UploadJob job{server.Server(), "albums", "ftp secret", 1, "20240501", "{GUID}", folder / "show.swf", folder / "thumb.jpg"};
  UploadAlbum(job, options, [&](int percent) { percents.push_back(percent); }, nullptr);
  EXPECT_EQ(testing_support::RunCommand("cmp -s " + testing_support::ShellQuote((folder / "show.swf").string()) + " " +
                                        testing_support::ShellQuote((server.Home() / "flash_album_2/20240501/{GUID}.swf").string())),
            0);
  EXPECT_EQ(ReadString(server.Home() / "thumbnail_2/20240501/{GUID}.jpg"), std::string(5000, 't'));
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));

  // User type 2 has no folders of its own: both files go into the date folder of the root.
  job.userType = 2;
  job.albumId = "{TWO}";
  UploadAlbum(job, options, {}, nullptr);
  EXPECT_TRUE(fs::exists(server.Home() / "20240501/{TWO}.swf"));
  EXPECT_TRUE(fs::exists(server.Home() / "20240501/{TWO}.jpg"));
}

}  // namespace
}  // namespace galvent
