// ExportToScreenSaver as the main program calls it, on the real library with the real programs it
// carries: each mode, name and movie state with its result and the files left behind; then a
// package run on its own, as on a machine without the system.
#include "drapix/drapix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/files.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "saver_export.h"
#include "saver_names.h"
#include "test_support.h"

namespace {
namespace fs = std::filesystem;
using platform::ResourceImage;
using testing_support::ReadString;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteString;

// The space after \x06 ends the hex escape; with the letter a directly behind it the byte would be
// read as 0x6a. The text has no zero byte, so the string built from the literal holds all 20
// bytes.
const std::string kMovieBytes = "FWS\x06 a movie of ours";

// Goes through the library's own entry point, so the text conversion and result codes are tested
// too. The UTF-16 strings are temporaries that live until the call returns, which is as long as
// the pointers are needed here.
std::int32_t Export(const fs::path& movie, std::int32_t mode, const std::string& name, const std::string& folder) {
  return ExportToScreenSaver(platform::ToUtf16(movie.string()).c_str(), mode, platform::ToUtf16(name).c_str(),
                             platform::ToUtf16(folder).c_str());
}

// Gives 0 when the file cannot be examined, so a missing file fails a comparison with 0755 instead
// of ending the test. The mask keeps the set-id and sticky bits, so an unexpected one of those
// fails it as well.
std::uint32_t ModeOf(const fs::path& file) {
  struct stat info{};
  return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The movie a saver carries.
std::string MovieIn(const ResourceImage& saver) {
  const auto bytes = saver.Read(saver.Get(screensaver::kMovie), 1 << 20);
  // Built from pointer and length, so a zero byte inside a movie would not cut the comparison
  // short.
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
std::string MovieIn(const fs::path& saver) { return MovieIn(ResourceImage::Open(saver)); }

// A missing folder counts as empty, because some refusals come before the folder is made. The
// existence check has to come first: fs::is_empty throws for a path that is not there.
bool IsEmptyFolder(const fs::path& folder) { return !fs::exists(folder) || fs::is_empty(folder); }

// Each test gets its own home, data folder and private temporary folder.
class DrapixTest : public testing::Test {
 protected:
  // The folders come first, since the movie is written into one of them. ScreenSavers is
  // deliberately not among them: an install has to create it under the data folder, and tests that
  // need it earlier make it themselves.
  DrapixTest() {
    for (const char* folder : {"home", "data", "run", "movies", "out"}) fs::create_directory(dir_ / folder);
    environment_.Set("HOME", dir_ / "home");
    environment_.Set("TAVRINO_HOME", dir_ / "data");
    environment_.Set("XDG_RUNTIME_DIR", dir_ / "run");
    WriteString(movie_, kMovieBytes);
  }

  // An empty name gives the ScreenSavers folder itself with a trailing separator, which the tests
  // use to list or create it.
  fs::path Saver(const std::string& name) const { return dir_ / "data" / "ScreenSavers" / name; }
  fs::path InitFile() const { return dir_ / "home" / ".xscreensaver"; }

  // Must stay ahead of movie_, whose initializer reads it. Members are destroyed in reverse order,
  // so environment_ also ends before the folder its variables point into.
  TempDir dir_;
  testing_support::ScopedEnvironment environment_;
  fs::path movie_ = dir_ / "movies" / "~~1A2B3C4D5.swf";
};

TEST_F(DrapixTest, InstallWritesRegistersAndRemovesTheMovie) {
  EXPECT_EQ(Export(movie_, SSM_INSTALL, "MyShow.scr", ""), SSE_OK);
  EXPECT_EQ(MovieIn(Saver("MyShow.scr")), kMovieBytes);
  EXPECT_EQ(ModeOf(Saver("MyShow.scr")), 0755u);
  // The label is the file name without its extension. The path is expected as plain text between
  // single quotes, which holds while the temporary path has no quote or backslash: registration
  // would escape those.
  EXPECT_NE(ReadString(InitFile()).find("\"MyShow\"\t'" + Saver("MyShow.scr").string() + "' --root"), std::string::npos);
  EXPECT_NE(ReadString(InitFile()).find("mode:\t\tone\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(movie_));
  // A default directory_iterator is the end position, so the distance counts the folder's entries.
  // One entry means that no partly written or temporary file stayed beside the saver.
  EXPECT_EQ(std::distance(fs::directory_iterator(Saver("")), fs::directory_iterator()), 1);
  EXPECT_TRUE(IsEmptyFolder(dir_ / "run"));  // no temporary saver anywhere
}

TEST_F(DrapixTest, PackageHoldsTheInstallerWithTheSaverInside) {
  // The folder comes with its trailing "/", as the main program passes it.
  EXPECT_EQ(Export(movie_, SSM_PACKAGE, "Show.exe", (dir_ / "out").string() + "/"), SSE_OK);
  const fs::path package = dir_ / "out" / "Show.exe";
  EXPECT_EQ(ModeOf(package), 0755u);
  const auto image = ResourceImage::Open(package);
  // Two levels deep: the package is an image whose resource is the whole saver, and that saver is
  // again an image with the movie as its resource.
  const auto saver = image.Nested(image.Get(screensaver::kSaverProgram));
  const auto bytes = saver.Read(saver.Get(screensaver::kMovie), 1 << 20);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), kMovieBytes);
  EXPECT_FALSE(fs::exists(movie_));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()), 1);
  // Packaging only writes the package; the settings change when the package is run, so the user
  // who exports must not get an entry.
  EXPECT_FALSE(fs::exists(InitFile()));
}

// The movie handed over may lie at the output's own path: the output takes its place and stays.
TEST_F(DrapixTest, AMovieAtTheOutputsPathLeavesTheOutput) {
  const fs::path package = dir_ / "out" / "Show.exe";
  WriteString(package, kMovieBytes);
  // Success normally removes the movie. Here that path now holds the finished package, so removing
  // it by name after the write would delete the result.
  EXPECT_EQ(Export(package, SSM_PACKAGE, "Show.exe", (dir_ / "out").string()), SSE_OK);
  ASSERT_TRUE(fs::exists(package));
  const auto image = ResourceImage::Open(package);
  EXPECT_EQ(MovieIn(image.Nested(image.Get(screensaver::kSaverProgram))), kMovieBytes);

  // The same overlap for an install: the movie lies where the saver goes. The fixture has not made
  // ScreenSavers, so it is created before the movie is written there.
  fs::create_directories(Saver(""));
  WriteString(Saver("Show.scr"), kMovieBytes);
  EXPECT_EQ(Export(Saver("Show.scr"), SSM_INSTALL, "Show.scr", ""), SSE_OK);
  ASSERT_TRUE(fs::exists(Saver("Show.scr")));
  EXPECT_EQ(MovieIn(Saver("Show.scr")), kMovieBytes);
  EXPECT_NE(ReadString(InitFile()).find("'" + Saver("Show.scr").string() + "' --root"), std::string::npos);
}

// Every legal name works, the longest included: the file written first beside the target has a
// name that fits.
TEST_F(DrapixTest, NamesUpToTheLongestLegalOneWork) {
  // The four characters of the extension are part of the length: 255 gives 251 letters plus
  // ".scr", the longest single file name Linux file systems commonly accept.
  for (const std::size_t length : {239u, 250u, 255u}) {
    SCOPED_TRACE(length);
    const std::string saver = std::string(length - 4, 's') + ".scr";
    const std::string package = std::string(length - 4, 'p') + ".exe";
    WriteString(movie_, kMovieBytes);
    EXPECT_EQ(Export(movie_, SSM_INSTALL, saver, ""), SSE_OK);
    EXPECT_EQ(MovieIn(Saver(saver)), kMovieBytes);
    EXPECT_NE(ReadString(InitFile()).find("'" + Saver(saver).string() + "' --root"), std::string::npos);
    // The install above removed the movie when it succeeded, so each export needs a fresh one.
    WriteString(movie_, kMovieBytes);
    EXPECT_EQ(Export(movie_, SSM_PACKAGE, package, (dir_ / "out").string()), SSE_OK);
    EXPECT_TRUE(fs::exists(dir_ / "out" / package));
  }
  // The last package export has already removed the movie, so SSE_NAME instead of SSE_SWF_OPEN
  // also shows that the name is checked before the movie is opened.
  EXPECT_EQ(Export(movie_, SSM_INSTALL, std::string(252, 's') + ".scr", ""), SSE_NAME);  // 256 bytes
}

TEST_F(DrapixTest, RefusalsAndFailuresKeepTheMovieAndWriteNothing) {
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    std::int32_t mode;
    std::string saverName;
    std::string folder;  // relative to the test folder; "-" for none
    std::int32_t result;
    // Runs after the folders and the movie exist and just before the export, to spoil one thing.
    // Rows that need no such change leave it out and get this function, which does nothing.
    std::function<void(const fs::path& dir, const fs::path& movie)> arrange = [](const auto&, const auto&) {};
  };
  const std::vector<Case> cases = {
      {"mode 2", 2, "Show.exe", "out/", SSE_MODE},
      {"mode -1", -1, "Show.scr", "-", SSE_MODE},
      {"empty name", SSM_INSTALL, "", "-", SSE_NAME},
      {"name with a folder", SSM_INSTALL, "../Show.scr", "-", SSE_NAME},
      {"name ..", SSM_PACKAGE, "..", "out/", SSE_NAME},
      {"name with a line break", SSM_INSTALL, "a\nb.scr", "-", SSE_NAME},
      {"missing movie", SSM_INSTALL, "Show.scr", "-", SSE_SWF_OPEN,
       [](const auto&, const auto& movie) { fs::remove(movie); }},
      {"movie is a folder", SSM_INSTALL, "Show.scr", "-", SSE_SWF_OPEN,
       [](const auto&, const auto& movie) {
         // The file has to go first, as a folder cannot be created on a path that a file occupies.
         fs::remove(movie);
         fs::create_directory(movie);
       }},
      {"package folder missing", SSM_PACKAGE, "Show.exe", "nowhere/", SSE_PKG_WRITE},
      {"package folder is a file", SSM_PACKAGE, "Show.exe", "file/", SSE_PKG_WRITE,
       [](const auto& dir, const auto&) { WriteString(dir / "file", "x"); }},
      {"ScreenSavers is a file", SSM_INSTALL, "Show.scr", "-", SSE_INSTALL,
       [](const auto& dir, const auto&) { WriteString(dir / "data" / "ScreenSavers", "x"); }},
      {"settings file unreadable", SSM_INSTALL, "Show.scr", "-", SSE_REGISTER,
       [](const auto& dir, const auto&) { fs::create_directory(dir / "home" / ".xscreensaver"); }},
  };
  // A copy that can grow, because the rows that depend on file permissions are added only when
  // they can have an effect.
  std::vector<Case> all = cases;
  if (!root) {  // file modes bind everyone but root
    all.push_back({"unreadable movie", SSM_INSTALL, "Show.scr", "-", SSE_SWF_OPEN,
                   [](const auto&, const auto& movie) { ::chmod(movie.c_str(), 0); }});
    // Mode 0555 still lets the check below list the folder while no file can be created in it. The
    // end of the loop body gives the write permission back.
    all.push_back({"read-only package folder", SSM_PACKAGE, "Show.exe", "out/", SSE_PKG_WRITE,
                   [](const auto& dir, const auto&) { ::chmod((dir / "out").c_str(), 0555); }});
  }
  for (const Case& c : all) {
    // Each row gets its own tree and environment, so a file left by one cannot hide or cause a
    // failure in another. These variables replace the fixture's for the length of one pass.
    TempDir dir;
    for (const char* folder : {"home", "data", "run", "movies", "out"}) fs::create_directory(dir / folder);
    testing_support::ScopedEnvironment environment;
    environment.Set("HOME", dir / "home");
    environment.Set("TAVRINO_HOME", dir / "data");
    environment.Set("XDG_RUNTIME_DIR", dir / "run");
    const fs::path movie = dir / "movies" / "movie.swf";
    WriteString(movie, kMovieBytes);
    c.arrange(dir.Path(), movie);
    // The "-" becomes an empty folder argument, as installs pass it. Joining "out/" keeps its
    // trailing separator, so package rows use the form with the slash.
    const std::string folder = c.folder == "-" ? "" : (dir / c.folder).string();
    EXPECT_EQ(Export(movie, c.mode, c.saverName, folder), c.result) << c.name;
    const fs::path savers = dir / "data" / "ScreenSavers";
    if (fs::is_regular_file(movie)) {
      EXPECT_EQ(ReadString(movie), kMovieBytes) << c.name;
    }
    EXPECT_TRUE(IsEmptyFolder(dir / "out")) << c.name;
    // Registration is the last step, so its failure leaves a complete saver in place. The row
    // causes it with a folder where the settings file should be, which exists but cannot be read
    // as a file.
    if (c.result == SSE_REGISTER) {
      EXPECT_EQ(MovieIn(savers / "Show.scr"), kMovieBytes);  // installed, not registered
    } else {
      // The folder test comes first for the row where ScreenSavers is a file: it holds one byte,
      // so IsEmptyFolder alone would report it as not empty.
      EXPECT_TRUE(!fs::is_directory(savers) || IsEmptyFolder(savers)) << c.name;
    }
    ::chmod((dir / "out").c_str(), 0755);
  }
}

TEST_F(DrapixTest, AMovieLockedElsewhereIsLeftAlone) {
  // A flock lock belongs to the open file description, not to the process. The export opens the
  // movie anew and so meets this lock as it would one held by another program; holder keeps it
  // until the test ends.
  const platform::UniqueFd holder(::open(movie_.c_str(), O_RDONLY));
  ASSERT_EQ(::flock(holder.Get(), LOCK_EX), 0);
  EXPECT_EQ(Export(movie_, SSM_PACKAGE, "Show.exe", (dir_ / "out").string()), SSE_SWF_OPEN);
  EXPECT_EQ(ReadString(movie_), kMovieBytes);
  EXPECT_TRUE(IsEmptyFolder(dir_ / "out"));
}

TEST_F(DrapixTest, AMovieThatEndsEarlyGivesAReadFailure) {
  // The address of an exported function identifies the loaded library that contains it, and that
  // library carries the saver and installer programs as resources.
  const auto carrier = ResourceImage::OpenModuleContaining(reinterpret_cast<const void*>(&ExportToScreenSaver));
  const platform::UniqueFd fd(::open(movie_.c_str(), O_RDWR));
  // Claims 120 bytes for a file of 20, so opening has succeeded and reading runs out. ExportMovie
  // is called directly because the public entry point takes only a path and would leave no room
  // for a wrong size. The descriptor stays owned by fd, which outlives the call.
  const screensaver::MovieFile movie{movie_, {fd.Get(), 0, kMovieBytes.size() + 100}};  // as if it shrank
  EXPECT_EQ(screensaver::ExportMovie(carrier, movie, SSM_INSTALL, "Show.scr", ""), SSE_SWF_READ);
  EXPECT_EQ(ReadString(movie_), kMovieBytes);
  EXPECT_TRUE(IsEmptyFolder(Saver("")));
}

// A write that fails part way (the file size limit stands in for a full disk) keeps the earlier
// package or saver of the same name whole.
TEST_F(DrapixTest, AFailedWriteKeepsTheEarlierFile) {
  const auto carrier = ResourceImage::OpenModuleContaining(reinterpret_cast<const void*>(&ExportToScreenSaver));
  // An estimate of the finished saver's size: the program, the movie and 200 bytes of room for the
  // resource data around them. It only has to be large enough for a saver and too small for a
  // package, which adds the installer program.
  const std::uint64_t saverSize = carrier.Get(screensaver::kSaverProgram).size + kMovieBytes.size() + 200;
  const fs::path package = dir_ / "out" / "Show.exe";
  WriteString(package, "earlier package");
  WriteString(movie_, kMovieBytes);
  fs::create_directories(Saver(""));
  WriteString(Saver("Show.scr"), "earlier saver");

  ::signal(SIGXFSZ, SIG_IGN);
  // SIGXFSZ would end the process at the first write past the limit. With the signal ignored the
  // write fails with an error instead, which the export can report. The old limit is kept here so
  // that it can be put back.
  rlimit previous{};
  ::getrlimit(RLIMIT_FSIZE, &previous);
  const auto limit = [&](rlim_t bytes) {
    rlimit lower = previous;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without privileges.
    lower.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lower);
  };
  limit(saverSize);  // the package stops inside the saver it carries
  EXPECT_EQ(Export(movie_, SSM_PACKAGE, "Show.exe", (dir_ / "out").string()), SSE_PKG_WRITE);
  // Half of the estimate stops the saver itself, which the limit used for the package would have
  // let through.
  limit(saverSize / 2);
  EXPECT_EQ(Export(movie_, SSM_INSTALL, "Show.scr", ""), SSE_INSTALL);
  ::setrlimit(RLIMIT_FSIZE, &previous);
  ::signal(SIGXFSZ, SIG_DFL);

  EXPECT_EQ(ReadString(package), "earlier package");
  EXPECT_EQ(ReadString(Saver("Show.scr")), "earlier saver");
  EXPECT_EQ(ReadString(movie_), kMovieBytes);
  // The earlier file is the only entry, so the partly written one was removed as well.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(Saver("")), fs::directory_iterator()), 1);
}

// The package on its own, in an empty folder, with a minimal environment: answered on the
// terminal, it installs and registers the saver, which carries the movie unchanged; both
// programs find every library they need.
TEST_F(DrapixTest, APackageInstallsOnItsOwn) {
  const fs::path alone = dir_ / "alone";
  fs::create_directory(alone);
  // One name has two dots and the other has none, since the installed saver's name and label are
  // derived from the package's file name.
  for (const std::string name : {"My.Show.exe", "MyShow"}) {
    WriteString(movie_, kMovieBytes);
    ASSERT_EQ(Export(movie_, SSM_PACKAGE, name, (dir_ / "out").string()), SSE_OK);
    // Moved out of the export folder, so the package runs with nothing but the other package
    // beside it.
    fs::rename(dir_ / "out" / name, alone / name);
  }
  // A different home from the fixture's, so what appears here can only come from the HOME given to
  // the package.
  const fs::path home = dir_ / "user";
  fs::create_directory(home);
  const auto run = [&](const std::string& program, const std::string& answers, std::string* output) {
    // env -i drops TAVRINO_HOME and the runtime folder, so the package must fall back to paths
    // under HOME. The answers are printf's format, so they must not contain a percent sign. The
    // pipeline's status is that of its last command, the package.
    return RunCommand("cd " + ShellQuote(alone.string()) + " && printf " + ShellQuote(answers) + " | env -i HOME=" +
                          ShellQuote(home.string()) + " PATH=/usr/bin:/bin ./" + ShellQuote(program) + " 2>&1",
                      output);
  };
  std::string output;
  EXPECT_EQ(run("My.Show.exe", "y\n", &output), 0) << output;
  // The name is cut at its first dot and gets ".scr": My.Show.exe becomes My.scr with the label
  // My. MyShow has no dot and is installed under that very name, without an extension.
  const fs::path installed = home / ".local" / "share" / "tavrino" / "ScreenSavers" / "My.scr";
  EXPECT_EQ(MovieIn(installed), kMovieBytes);
  EXPECT_EQ(ModeOf(installed), 0755u);
  EXPECT_NE(ReadString(home / ".xscreensaver").find("\"My\"\t'" + installed.string() + "' --root"), std::string::npos);

  std::string again;
  // The saver is there from the first run, so a second answer is needed, for the overwrite
  // question.
  EXPECT_EQ(run("My.Show.exe", "y\ny\n", &again), 0) << again;
  EXPECT_NE(again.find("File already exit, overwrite it?"), std::string::npos) << again;
  std::string declined;
  // printf writes nothing, so the question meets the end of the input. Declining is a normal
  // outcome and exits with 0, not with a failure.
  EXPECT_EQ(run("MyShow", "", &declined), 0);  // no answer is No
  EXPECT_FALSE(fs::exists(installed.parent_path() / "MyShow"));
  std::string plain;
  EXPECT_EQ(run("MyShow", "yes\n", &plain), 0) << plain;
  EXPECT_EQ(MovieIn(installed.parent_path() / "MyShow"), kMovieBytes);

  for (const fs::path& program : {installed, alone / "My.Show.exe"}) {
    std::string libraries;
    // Given a single file, ldd lists the libraries without naming the file. The search for
    // "tavrino" relies on that, as the installed saver's own path contains the word.
    EXPECT_EQ(RunCommand("ldd " + ShellQuote(program.string()), &libraries), 0);
    EXPECT_EQ(libraries.find("not found"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("tavrino"), std::string::npos) << libraries;  // none of ours
  }
}

}  // namespace
