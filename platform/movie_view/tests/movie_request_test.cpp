// The page's requests as the scheme handler decides them: only the page, Qt's channel script,
// Ruffle's own files and movie addresses are answered; any other path, host, scheme or method is
// refused.
#include <gtest/gtest.h>

#include "movie_engine.h"
#include "ruffle_files.h"

namespace movie_view::detail {
namespace {

// Puts a URL and method through ResolveRequest and compares the kind and name it answers, with no
// view or web page started. A row holds one request and its expected answer, and a single loop
// checks the rows in turn. After the table, addresses built by PageUrl, MovieUrl and the
// kRuffleFiles list go through the same function, so the code that makes addresses and the code
// that judges them must agree.
struct RequestCase {
  const char* url;
  const char* method;
  Answer::Kind kind;
  // What the answer must carry: the file name for a Ruffle file, the digits for a movie, and empty
  // text for the other kinds.
  const char* name;
};

TEST(MovieRequest, OnlyThePagesOwnFilesAreAnswered) {
  // The name leaves out folder, query and movie suffix: "ruffle/ruffle.js?v=1" must give
  // "ruffle.js" and "movie/17.swf" must give "17".
  const RequestCase cases[] = {
      {"tavrino-movie://player/index.html", "GET", Answer::Kind::Page, ""},
      {"tavrino-movie://player/qwebchannel.js", "GET", Answer::Kind::ChannelScript, ""},
      {"tavrino-movie://player/ruffle/ruffle.js", "GET", Answer::Kind::RuffleFile, "ruffle.js"},
      {"tavrino-movie://player/ruffle/72a20ef1c0b8ceb37720.wasm", "GET", Answer::Kind::RuffleFile,
       "72a20ef1c0b8ceb37720.wasm"},
      {"tavrino-movie://player/ruffle/ruffle.js?v=1", "GET", Answer::Kind::RuffleFile, "ruffle.js"},
      {"tavrino-movie://player/movie/17.swf", "GET", Answer::Kind::Movie, "17"},
      // Ruffle's licences ship beside it but are not the page's business, nor is anything else.
      {"tavrino-movie://player/ruffle/package.json", "GET", Answer::Kind::Refused, ""},
      {"tavrino-movie://player/ruffle/LICENSE_MIT", "GET", Answer::Kind::Refused, ""},
      {"tavrino-movie://player/ruffle/ruffle.js.map", "GET", Answer::Kind::Refused, ""},
      {"tavrino-movie://player/ruffle/../index.html", "GET", Answer::Kind::Refused, ""},
      {"tavrino-movie://player/ruffle/%2E%2E/%2E%2E/etc/passwd", "GET", Answer::Kind::Refused, ""},
      {"tavrino-movie://player/ruffle/sub%2Fruffle.js", "GET", Answer::Kind::Refused, ""},
      {"tavrino-movie://player/ruffle/", "GET", Answer::Kind::Refused, ""},
      {"tavrino-movie://player/movie/.swf", "GET", Answer::Kind::Refused, ""},
      {"tavrino-movie://player/movie/1a.swf", "GET", Answer::Kind::Refused, ""},
      {"tavrino-movie://player/movie/1.swf/x", "GET", Answer::Kind::Refused, ""},
      {"tavrino-movie://player/etc/passwd", "GET", Answer::Kind::Refused, ""},
      {"tavrino-movie://player/", "GET", Answer::Kind::Refused, ""},
      {"tavrino-movie://other/index.html", "GET", Answer::Kind::Refused, ""},
      {"tavrino-movie://player:8080/index.html", "GET", Answer::Kind::Refused, ""},
      {"tavrino-movie://user@player/index.html", "GET", Answer::Kind::Refused, ""},
      {"tavrino-movie://player/index.html", "POST", Answer::Kind::Refused, ""},
      {"tavrino-movie://player/movie/1.swf", "PUT", Answer::Kind::Refused, ""},
      {"file:///etc/passwd", "GET", Answer::Kind::Refused, ""},
      {"https://player/index.html", "GET", Answer::Kind::Refused, ""},
      {"qrc:/tavrino/ruffle/ruffle.js", "GET", Answer::Kind::Refused, ""},
  };
  for (const RequestCase& test : cases) {
    // The EXPECT checks go on after a mismatch, so the trace tells which request a failure belongs
    // to.
    SCOPED_TRACE(std::string(test.method) + " " + test.url);
    const Answer answer = ResolveRequest(QUrl(QString::fromUtf8(test.url)), test.method);
    EXPECT_EQ(answer.kind, test.kind);
    // Checked for refusals too: a refused request must not carry a name.
    EXPECT_EQ(answer.name, QString::fromUtf8(test.name));
  }
  EXPECT_EQ(ResolveRequest(PageUrl(), "GET").kind, Answer::Kind::Page);
  // A round trip: the id "3" put into an address by MovieUrl must come back unchanged as the name.
  EXPECT_EQ(ResolveRequest(MovieUrl(QStringLiteral("3")), "GET").name, QStringLiteral("3"));
  for (const std::string_view file : kRuffleFiles) {
    // The size is passed along because a string_view need not end in a zero byte.
    const QUrl url(QStringLiteral("tavrino-movie://player/ruffle/") + QString::fromUtf8(file.data(), file.size()));
    EXPECT_EQ(ResolveRequest(url, "GET").kind, Answer::Kind::RuffleFile) << file;
  }
}

}  // namespace
}  // namespace movie_view::detail
