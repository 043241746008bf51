// The album program's logic: command lines, parameter files, answers, forms, links, the space
// check, the wizard's pages, the upload into pure-ftpd with TLS required and the whole album
// end to end against a loopback service.
#include <gtest/gtest.h>

#include "album_answer.h"
#include "album_parameters.h"
#include "album_upload.h"
#include "transfer_wizard.h"
#include "test_servers.h"
#include "test_support.h"

namespace galvent {
namespace {

using testing_support::ReadString;
using testing_support::TempDir;
using testing_support::WriteString;
namespace fs = std::filesystem;

// Checks that a password of "-" is fetched through the callback, that other passwords are taken as
// they stand, and that malformed command lines give no options.
TEST(GalventOptionsTest, ReadsTheCommandLine) {
  int reads = 0;
  const auto fromInput = [&] {
    // Counts the calls, since reading standard input when no "-" was given could make the program
    // wait for a line.
    ++reads;
    return std::string("secret from input");
  };
  // The parameter file's path arrives split at its spaces; the three words after -F are joined
  // again with single spaces.
  auto options = ParseGalventOptions({"-H", "ftp.example.com", "-U", "albums", "-P", "-", "-F", "/tmp/my", "album", "~~1.tmp"}, fromInput);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->host, "ftp.example.com");
  EXPECT_EQ(options->user, "albums");
  EXPECT_EQ(options->password, "secret from input");
  EXPECT_EQ(options->parameterFile, "/tmp/my album ~~1.tmp");
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(ParseGalventOptions({"-P", "inline", "-F", "p"}, fromInput)->password, "inline");
  // Still 1 after the second parse: an inline password leaves the input unread.
  EXPECT_EQ(reads, 1);
  // In order: -F without a value, no arguments at all, a word before the first option, and a
  // second word after -H, which unlike -F takes a single one.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"-F"}, {}, {"stray", "-F", "p"}, {"-H", "h", "extra", "-F", "p"}}) {
    EXPECT_FALSE(ParseGalventOptions(bad, fromInput)) << bad.size();
  }
}

// Checks which parameter texts are accepted, that markers count at line starts alone, and that
// reading a file also deletes it.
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
    // The refused cases are a height that is no number, a line with an unknown marker in place of
    // P=, a missing M= line and an empty text. The text is printed on failure to tell them apart.
    EXPECT_EQ(ParseAlbumParameters(c.text).has_value(), c.good) << c.text;
  }
  // The path in this case contains "W=1"; a search through the whole text could confuse it with
  // the width, so both values are checked.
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
  // A backslash separates folders too, and a doubled ending goes completely: "a.swf.swf" gives
  // "a", not "a.swf".
  EXPECT_EQ(AlbumNameOf("C:\\shows\\a.swf.swf"), "a");
  EXPECT_EQ(AlbumNameOf("/home/u/Holiday.mov"), "");  // refused on the album page until typed
  EXPECT_EQ(AlbumNameOf("plain.swf"), "plain");
}

// Checks that a login answer is taken whole or not at all, while a refusal and a record answer
// need no more than the state.
TEST(AlbumAnswerTest, ReadsLoginAndRecordAnswers) {
  const auto login = ReadAlbumAnswer("<r><STATE>1</STATE><SIZE>104857500</SIZE><USERTYPE>1</USERTYPE><DATE>20240501</DATE></r>");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->size, 104857500);
  EXPECT_EQ(login->date, "20240501");
  // The date becomes an FTP folder name in UploadAlbum, so a line break or a path in it is
  // refused, just like a size that is no number, a missing date, an empty root element and text
  // that is not XML.
  for (const char* bad : {"<r><STATE>1</STATE><SIZE>x</SIZE><USERTYPE>1</USERTYPE><DATE>d</DATE></r>",
                          "<r><STATE>1</STATE><SIZE>1</SIZE><USERTYPE>1</USERTYPE><DATE>a\r\nDELE x</DATE></r>",
                          "<r><STATE>1</STATE><SIZE>1</SIZE><USERTYPE>1</USERTYPE><DATE>../up</DATE></r>",
                          "<r><STATE>1</STATE><SIZE>1</SIZE><USERTYPE>1</USERTYPE></r>", "<r/>", "not xml"}) {
    EXPECT_FALSE(ReadAlbumAnswer(bad)) << bad;
  }
  EXPECT_EQ(ReadAlbumAnswer("<r><STATE>0</STATE></r>")->state, 0);  // a refused login needs nothing more
  // With false as the second argument, as for the answer to a record request, state 1 is enough
  // without size, user type and date.
  EXPECT_EQ(ReadAlbumAnswer("<r><STATE>1</STATE></r>", false)->state, 1);
}

// Pins the exact form fields, their order and their encoding, since the service has to recognise
// them.
TEST(AlbumServiceTest, FormsDigestsAndLinks) {
  EXPECT_EQ(Md5Hex("secret"), "5eb65d433a752f20d1da4eb86c784c8a");
  const auto login = LoginForm("a@b.c", "secret");
  EXPECT_EQ(online::EncodeForm(login), "email=a%40b.c&passwd=5eb65d433a752f20d1da4eb86c784c8a&type=" + Md5Hex(kLoginWord));
  // The last value, 99, is the movie's size and comes out as filelen. A space is encoded as %20
  // and the braces of the id as %7B and %7D.
  AlbumRecord record{"a@b.c", "secret", "My show", "{ID}", "text", "20240501", 320, 240, 99};
  EXPECT_EQ(online::EncodeForm(RecordForm(record)),
            "email=a%40b.c&passwd=5eb65d433a752f20d1da4eb86c784c8a&wvalue=320&hvalue=240&sname=My%20show&sid=%7BID%7D"
            "&description=text&filelen=99&date=20240501&type=" + Md5Hex(kRecordWord));
  // User type 1 belongs to flash_album_2 and type 2 to flash_album_1. The site may end in a slash
  // or not; the link has one slash there in both cases, and the braces stay unencoded.
  EXPECT_EQ(ShareLink("https://albums.example/", 1, "20240501", "{ID}"), "https://albums.example/share/flash_album_2/20240501/{ID}.swf");
  EXPECT_EQ(ShareLink("https://albums.example", 2, "d", "{ID}"), "https://albums.example/share/flash_album_1/d/{ID}.swf");
  EXPECT_EQ(AccountPageUrl("https://s/flash_album/login.php", "a@b.c", "secret"),
            "https://s/flash_album/login.php?email=a%40b.c&passwd=5eb65d433a752f20d1da4eb86c784c8a&type=" + Md5Hex(kManageWord));
  const std::string id = NewAlbumId();
  // A GUID in braces has 32 hexadecimal digits, 4 hyphens and 2 braces, 38 characters together.
  EXPECT_EQ(id.size(), 38u);
  EXPECT_EQ(id.front(), '{');
  EXPECT_NE(id, NewAlbumId());
}

// Fixes the edge of the space check. For user type 1, 104857500 used bytes plus a 99-byte movie
// leave 1 byte of 104857600 (100 * 1024 * 1024), which is too little; 98 bytes leave 2 and pass.
TEST(AlbumServiceTest, AsksAboutSpaceAtTheLimit) {
  EXPECT_TRUE(RunsOutOfSpace(1, 104857500, 99));   // 1 byte left
  EXPECT_FALSE(RunsOutOfSpace(1, 104857500, 98));  // 2 bytes left
  // User type 0 has the smaller limit: 31457280 is 30 * 1024 * 1024, so nothing is left even for
  // an empty movie.
  EXPECT_TRUE(RunsOutOfSpace(0, 31457280, 0));
  EXPECT_FALSE(RunsOutOfSpace(2, 1ll << 40, 1ll << 40));  // no limit
}

// Uploads to a real FTP server and compares the stored files with the sources, then repeats it for
// a user type without folders. It is skipped where the server programs are not installed.
TEST(AlbumUploadTest, StoresMovieAndThumbnailInTheDateFolders) {
  if (!online_testing::HaveServerPrograms()) GTEST_SKIP() << "pure-ftpd, python3 or openssl missing";
  TempDir folder;
  const auto certificate = online_testing::MakeCertificate(folder.Path());
  online_testing::FtpServer server(folder / "ftp", certificate, "albums", "ftp secret");
  // The date folder is not made here, so the upload has to create 20240501 below each of these
  // two.
  for (const char* name : {"flash_album_2", "thumbnail_2"}) fs::create_directory(server.Home() / name);
  // Must follow the loop above, because -R changes the owner of folders that exist already.
  testing_support::RunCommand("chown -R nobody:nogroup " + testing_support::ShellQuote(server.Home().string()));
  WriteString(folder / "show.swf", std::string(200000, 's'));
  WriteString(folder / "thumb.jpg", std::string(5000, 't'));
  online::TransferOptions options;
  // The server's certificate was made for this test, so the client has to be given it as the
  // authority to accept.
  options.caFile = certificate.certificate.string();
  std::vector<int> percents;
  // The values follow the member order of UploadJob; swapping two strings here would still
  // compile.
  UploadJob job{server.Server(), "albums", "ftp secret", 1, "20240501", "{GUID}", folder / "show.swf", folder / "thumb.jpg"};
  UploadAlbum(job, options, [&](int percent) { percents.push_back(percent); }, nullptr);
  // cmp -s prints nothing and returns 0 when both files hold the same bytes.
  EXPECT_EQ(testing_support::RunCommand("cmp -s " + testing_support::ShellQuote((folder / "show.swf").string()) + " " +
                                        testing_support::ShellQuote((server.Home() / "flash_album_2/20240501/{GUID}.swf").string())),
            0);
  EXPECT_EQ(ReadString(server.Home() / "thumbnail_2/20240501/{GUID}.jpg"), std::string(5000, 't'));
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
  // Sorted percentages show that the thumbnail's progress carries on from the movie's instead of
  // starting again at 0.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));

  // User type 2 has no folders of its own: both files go into the date folder of the root.
  job.userType = 2;
  job.albumId = "{TWO}";
  // An empty percent function and a null cancel flag are both accepted.
  UploadAlbum(job, options, {}, nullptr);
  EXPECT_TRUE(fs::exists(server.Home() / "20240501/{TWO}.swf"));
  EXPECT_TRUE(fs::exists(server.Home() / "20240501/{TWO}.jpg"));
}

// A login of user type 1 with 100 bytes left of its 104857600: a 98-byte movie fits with 2 to
// spare, while a 99-byte one brings up the question about space.
const std::string kLoginAnswer = "<r><STATE>1</STATE><SIZE>104857500</SIZE><USERTYPE>1</USERTYPE><DATE>20240501</DATE></r>";

// Plays the form's part without a window or network: each call returns a Step naming the work to
// start, and the test feeds the outcome of that work back in. It covers the failures on each stage
// before the success.
TEST(TransferWizardTest, WalksFromLoginThroughUploadToTheLink) {
  TransferWizard wizard({320, 240, "/home/u/Holiday.swf", "/tmp/t.jpg"}, "https://albums.example/");
  EXPECT_EQ(wizard.View().page, 0);
  EXPECT_FALSE(wizard.View().previousEnabled);
  EXPECT_FALSE(wizard.Next().notice);
  EXPECT_EQ(wizard.View().page, 1);
  EXPECT_TRUE(wizard.View().previousEnabled);

  EXPECT_EQ(wizard.LogIn("a@b.c", "").notice->text, "Email or password can not be empty!");
  EXPECT_TRUE(wizard.View().nextEnabled);
  // Each row is one unsuccessful login, which has to leave the wizard on page 1, ready for the
  // next row.
  const struct {
    bool failed;
    const char* answer;
    std::int64_t movieSize;
    const char* notice;
    Step::Then then;
  } logins[] = {
      {true, "", 0, "There is an error in connection with sever:refused", Step::Then::Stay},
      {false, "not xml", 0, "There is an error in connection with sever!", Step::Then::Stay},
      {false, "<r><STATE>0</STATE></r>", 0, "Invalid Email or Password!", Step::Then::Stay},
      {false, kLoginAnswer.c_str(), 99, "You are running out space, would you like go to PTX(Patronyx) to empty some space?",
       Step::Then::OpenAccountPageIfYes},
  };
  for (const auto& login : logins) {
    EXPECT_EQ(wizard.LogIn("a@b.c", "secret").then, Step::Then::StartLogin);
    // No button may be used while the login runs; a second click on Next would start another one.
    EXPECT_FALSE(wizard.View().nextEnabled || wizard.View().previousEnabled || wizard.View().cancelEnabled);
    // The failure text is passed in each row, but it shows up in the notice of the first row
    // alone, where failed is true.
    const Step step = wizard.LoginFinished(login.failed, "refused", login.answer, login.movieSize);
    ASSERT_TRUE(step.notice) << login.notice;
    EXPECT_EQ(step.notice->text, login.notice);
    EXPECT_EQ(step.then, login.then);
    EXPECT_EQ(wizard.View().page, 1);
    EXPECT_TRUE(wizard.View().nextEnabled && wizard.View().cancelEnabled);
  }
  wizard.LogIn("a@b.c", "secret");
  // One byte less than in the last row of the table leaves 2 bytes free, so the wizard moves on.
  EXPECT_FALSE(wizard.LoginFinished(false, "", kLoginAnswer, 98).notice);
  EXPECT_EQ(wizard.View().page, 2);
  EXPECT_EQ(wizard.View().albumName, "Holiday");

  EXPECT_EQ(wizard.AcceptAlbum("", "").notice->text, "Flash name can not be empty!");
  EXPECT_EQ(wizard.AcceptAlbum("My show", "text").then, Step::Then::StartUpload);
  EXPECT_EQ(wizard.View().page, 3);
  EXPECT_EQ(wizard.View().nextCaption, "Finish");
  EXPECT_TRUE(wizard.View().uploadTextVisible && wizard.View().progressVisible);
  EXPECT_FALSE(wizard.View().successVisible);
  // The date and user type come from the login answer, not from the caller, who supplies the FTP
  // account alone.
  const UploadJob job = wizard.Job("ftp.example", "albums", "ftp secret");
  EXPECT_EQ(job.date, "20240501");
  EXPECT_EQ(job.userType, 1);
  EXPECT_EQ(job.albumId.size(), 38u);
  // The record and the uploaded files must carry the same id, or the share link would point to a
  // file that is not there.
  EXPECT_EQ(wizard.Record(98).id, job.albumId);
  EXPECT_EQ(wizard.Record(98).name, "My show");

  EXPECT_EQ(wizard.UploadFinished(true).notice->text, "There is an error in connection with sever!");
  // After a failed upload the user can go back and try again.
  EXPECT_TRUE(wizard.View().previousEnabled && wizard.View().nextEnabled);
  wizard.Previous();
  EXPECT_EQ(wizard.View().page, 2);
  EXPECT_EQ(wizard.AcceptAlbum("My show", "text").then, Step::Then::StartUpload);
  // Read after the second AcceptAlbum, so the link below is compared with the id of the upload
  // that succeeded.
  const std::string albumId = wizard.Job("", "", "").albumId;
  EXPECT_EQ(wizard.UploadFinished(false).then, Step::Then::StartRecord);
  // The upload alone does not finish the album; Next stays off until the service has recorded it.
  EXPECT_FALSE(wizard.View().nextEnabled);
  // A reachable service that answers state 0 counts as an error too, and the success texts stay
  // hidden.
  EXPECT_EQ(wizard.RecordFinished(false, "<r><STATE>0</STATE></r>").notice->text, "There is an error in connection with sever!");
  EXPECT_FALSE(wizard.View().successVisible);
  EXPECT_FALSE(wizard.RecordFinished(false, "<r><STATE>1</STATE></r>").notice);
  EXPECT_TRUE(wizard.View().successVisible);
  EXPECT_FALSE(wizard.View().uploadTextVisible || wizard.View().progressVisible);
  EXPECT_EQ(wizard.View().link, "https://albums.example/share/flash_album_2/20240501/" + albumId + ".swf");
  EXPECT_EQ(wizard.Next().then, Step::Then::EndProgram);
}

// A confirmed quit makes the running upload fail, and the user must not get an error message for
// that.
TEST(TransferWizardTest, QuittingDuringTheUploadReportsNoError) {
  TransferWizard wizard({320, 240, "/a.mov", "/t.jpg"}, "https://albums.example/");
  wizard.Next();
  wizard.LogIn("a@b.c", "secret");
  wizard.LoginFinished(false, "", kLoginAnswer, 1);
  EXPECT_EQ(wizard.View().albumName, "");  // no ".swf" in the movie's name
  // QuitConfirmed returns false here because no upload is running; after AcceptAlbum has started
  // one it returns true.
  EXPECT_FALSE(wizard.QuitConfirmed());
  wizard.AcceptAlbum("typed", "");
  EXPECT_TRUE(wizard.QuitConfirmed());
  const Step step = wizard.UploadFinished(true);
  EXPECT_FALSE(step.notice);
  EXPECT_EQ(step.then, Step::Then::Stay);
}

// The album as the form runs it, against a loopback HTTPS service and pure-ftpd with TLS required.
class AlbumEndToEndTest : public ::testing::Test {
 protected:
  // Starts both servers with one certificate, which therefore has to be made first.
  void SetUp() override {
    if (!online_testing::HaveServerPrograms()) GTEST_SKIP() << "pure-ftpd, python3 or openssl missing";
    certificate_ = online_testing::MakeCertificate(folder_.Path());
    service_ = std::make_unique<online_testing::ServiceServer>(folder_ / "service", &certificate_);
    ftp_ = std::make_unique<online_testing::FtpServer>(folder_ / "ftp", certificate_, "albums", "ftp secret");
    for (const char* name : {"flash_album_2", "thumbnail_2"}) fs::create_directory(ftp_->Home() / name);
    testing_support::RunCommand("chown -R nobody:nogroup " + testing_support::ShellQuote(ftp_->Home().string()));
    // The same answer serves the login and the record request, which go to one address; the record
    // request looks at its state, 1, and needs no other field.
    service_->Answer("/flash_album/login.php", 200, kLoginAnswer);
    options_.caFile = certificate_.certificate.string();
  }
  std::string LoginUrl() const { return service_->Url("/flash_album/login.php"); }
  // Logs in with a movie of movieSize bytes; the step the wizard takes.
  Step LogIn(TransferWizard& wizard, std::int64_t movieSize) {
    // Puts the wizard into its waiting state. The returned Step is dropped, because this helper
    // makes the request itself.
    wizard.LogIn("a@b.c", "pass word");
    std::string answer;
    try {
      answer = online::PostForm(LoginUrl(), LoginForm("a@b.c", "pass word"), options_, nullptr);
    } catch (const std::exception& error) {
      // Mirrors the form's worker: an exception becomes a failed login with its text and an empty
      // answer.
      return wizard.LoginFinished(true, error.what(), "", movieSize);
    }
    return wizard.LoginFinished(false, "", answer, movieSize);
  }

  // Declared first and so destroyed last, after the servers that keep their files in it.
  TempDir folder_;
  online_testing::Certificate certificate_;
  // Pointers, because the servers can be built only in SetUp, once the skip check has passed and
  // the certificate exists.
  std::unique_ptr<online_testing::ServiceServer> service_;
  std::unique_ptr<online_testing::FtpServer> ftp_;
  online::TransferOptions options_;
};

// Runs a whole album through the wizard with real transfers, then checks the stored files and what
// the service received.
TEST_F(AlbumEndToEndTest, LogsInUploadsAndRecordsTheAlbum) {
  WriteString(folder_ / "show.swf", std::string(98, 's'));
  WriteString(folder_ / "thumb.jpg", std::string(5000, 't'));
  TransferWizard wizard({320, 240, (folder_ / "show.swf").string(), (folder_ / "thumb.jpg").string()}, "https://albums.example/");
  wizard.Next();
  // The size is an argument, not read from the file, so the 98-byte movie can pose as a 99-byte
  // one here.
  EXPECT_EQ(LogIn(wizard, 99).then, Step::Then::OpenAccountPageIfYes);  // 1 byte would be left
  EXPECT_FALSE(LogIn(wizard, 98).notice);                              // 2 bytes are left
  ASSERT_EQ(wizard.View().page, 2);

  ASSERT_EQ(wizard.AcceptAlbum("My show", "A day out").then, Step::Then::StartUpload);
  const UploadJob job = wizard.Job(ftp_->Server(), "albums", "ftp secret");
  UploadAlbum(job, options_, [&](int percent) { wizard.UploadProgress(percent); }, nullptr);
  EXPECT_EQ(wizard.View().progress, 100);
  ASSERT_EQ(wizard.UploadFinished(false).then, Step::Then::StartRecord);
  // The record goes to the login address; its type field, made from a different word, tells the
  // two requests apart.
  const std::string recordAnswer = online::PostForm(LoginUrl(), RecordForm(wizard.Record(98)), options_, nullptr);
  EXPECT_FALSE(wizard.RecordFinished(false, recordAnswer).notice);
  EXPECT_EQ(wizard.View().link, "https://albums.example/share/flash_album_2/20240501/" + job.albumId + ".swf");

  const auto same = [](const fs::path& a, const fs::path& b) {
    return testing_support::RunCommand("cmp -s " + testing_support::ShellQuote(a.string()) + " " + testing_support::ShellQuote(b.string())) == 0;
  };
  EXPECT_TRUE(same(folder_ / "show.swf", ftp_->Home() / "flash_album_2/20240501" / (job.albumId + ".swf")));
  EXPECT_TRUE(same(folder_ / "thumb.jpg", ftp_->Home() / "thumbnail_2/20240501" / (job.albumId + ".jpg")));

  // The service saw the password only as its MD5 digest, as md5sum writes it.
  std::string digest;
  ASSERT_EQ(testing_support::RunCommand("printf %s 'pass word' | md5sum", &digest), 0);
  // md5sum prints the digest, then blanks and a file name; the first 32 characters are the digest.
  digest.resize(32);
  const auto requests = service_->Requests();
  // Two logins and one record; the files themselves went over FTP.
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& request : requests) {
    EXPECT_NE(request.body.find("&passwd=" + digest + "&"), std::string::npos) << request.body;
    // The first "pass" in the body has to be the start of the field name, so the plain password
    // does not come before it.
    EXPECT_EQ(request.body.find("pass"), request.body.find("passwd="));
  }
  // Encoding the id the same way is needed for the search, since its braces travel as %7B and %7D.
  EXPECT_NE(requests[2].body.find(online::EncodeForm({{"sid", job.albumId}})), std::string::npos);
  EXPECT_NE(requests[2].body.find("&filelen=98&date=20240501&"), std::string::npos);

  // A client without TLS is refused by the server.
  EXPECT_NE(testing_support::RunCommand("curl -s -m 20 -u 'albums:ftp secret' ftp://" + ftp_->Server() + "/ -o /dev/null"), 0);
}

// Cancels a real upload from its own progress callback and checks that it ends as cancelled,
// without a notice and without the second file.
TEST_F(AlbumEndToEndTest, QuittingMidUploadStopsQuietly) {
  // 64 << 20 is 67108864 bytes, enough for the transfer to be still under way when the flag is
  // set.
  WriteString(folder_ / "show.swf", std::string(64 << 20, 's'));
  WriteString(folder_ / "thumb.jpg", "t");
  TransferWizard wizard({320, 240, (folder_ / "show.swf").string(), (folder_ / "thumb.jpg").string()}, "https://albums.example/");
  wizard.Next();
  // The size is given as 1, because the real one added to 104857500 used bytes would exceed the
  // limit and bring up the space question.
  ASSERT_FALSE(LogIn(wizard, 1).notice);
  wizard.AcceptAlbum("My show", "");
  online::CancelFlag cancel;
  bool failed = false;
  try {
    // The user confirms the quit question as soon as the upload reports progress.
    UploadAlbum(wizard.Job(ftp_->Server(), "albums", "ftp secret"), options_,
                [&](int) {
                  if (wizard.QuitConfirmed()) cancel.Cancel();
                },
                &cancel);
  } catch (const online::TransferError& error) {
    failed = true;
    EXPECT_TRUE(error.Cancelled()) << error.what();
  }
  // Without this check the test would pass even if nothing was thrown, as the check in the handler
  // would not run.
  EXPECT_TRUE(failed);
  EXPECT_FALSE(wizard.UploadFinished(failed).notice);
  // The thumbnail is sent after the movie, so a cancel during the movie must leave no .jpg behind.
  EXPECT_FALSE(fs::exists(ftp_->Home() / "flash_album_2/20240501" / (wizard.Job("", "", "").albumId + ".jpg")));
}

}  // namespace
}  // namespace galvent
