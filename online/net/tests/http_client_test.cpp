// The HTTP layer against a real HTTPS server and a real proxy on loopback.
#include <gtest/gtest.h>

#include <thread>

#include "online/http_client.h"
#include "online/proxy_query.h"
#include "test_servers.h"
#include "test_support.h"

namespace online {
namespace {

using online_testing::Certificate;
using online_testing::ProxyServer;
using online_testing::ServiceServer;
using testing_support::TempDir;

// Starts an HTTPS server with a fresh certificate for each test and makes the client trust it
// through caFile. folder_ comes first because the certificate and the server's files are placed in
// it.
class HttpClientTest : public ::testing::Test {
 protected:
  HttpClientTest() : certificate_(online_testing::MakeCertificate(folder_.Path())), server_(folder_ / "service", &certificate_) {
    options_.caFile = certificate_.certificate.string();
  }

  TempDir folder_;
  Certificate certificate_;
  ServiceServer server_;
  TransferOptions options_;
};

TEST_F(HttpClientTest, PostsTheRequestFormAndReadsTheAnswer) {
  server_.Answer("/updateonline/index.php", 200, "<r><STATE>0</STATE></r>");
  // The email holds a blank, '&', '=' and '@', each of which would break or change the form if
  // sent unescaped.
  const std::string answer =
      PostForm(server_.Url("/updateonline/index.php"), {{"productId", "13"}, {"email", "a b&c=d@x"}, {"lang", "0"}}, options_);
  EXPECT_EQ(answer, "<r><STATE>0</STATE></r>");

  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.requestLine, "POST /updateonline/index.php HTTP/1.0");
  // The fields keep the order in which they were given.
  EXPECT_EQ(request.body, "productId=13&email=a%20b%26c%3Dd%40x&lang=0");
  // No Host header is set by the client, so this is libcurl's own, with the port because it is not
  // the default one.
  EXPECT_EQ(request.Header("Host"), "127.0.0.1:" + std::to_string(server_.Port()));
  EXPECT_EQ(request.Header("Accept-Language"), "zh-cn");
  EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(request.Header("Pragma"), "no-cache");
  EXPECT_EQ(request.Header("Proxy-Connection"), "Keep-Alive");
  EXPECT_EQ(request.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon; .NET CLR 1.1.4322)");
  EXPECT_TRUE(request.Header("Accept").starts_with("image/gif, image/x-xbitmap,"));
}

TEST_F(HttpClientTest, RefusesWhatIsNoAnswer) {
  // One byte above the limit is the smallest answer that must be refused.
  server_.Answer("/huge", 200, std::string(kMostAnswerBytes + 1, 'x'));
  server_.Answer("/missing-status", 500, "broken");
  server_.Answer("/to-ftp", 302, "", "ftp://127.0.0.1/x");
  const struct {
    const char* path;
    TransferError::Kind kind;
  } cases[] = {
      {"/huge", TransferError::Kind::TooLarge},
      {"/missing-status", TransferError::Kind::Refused},
      {"/nowhere", TransferError::Kind::Refused},
      {"/to-ftp", TransferError::Kind::Refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      PostForm(server_.Url(c.path), {}, options_);
      // Reached only when PostForm returns, which no case may do.
      ADD_FAILURE() << "no error";
    } catch (const TransferError& error) {
      EXPECT_EQ(error.GetKind(), c.kind) << error.what();
    }
  }
}

TEST_F(HttpClientTest, ChecksTheServersCertificate) {
  server_.Answer("/a", 200, "x");
  // An empty CA file holds no certificate to check the server against, so the post must fail
  // although the server and its answer are fine.
  TransferOptions untrusting = options_;
  untrusting.caFile = (folder_ / "none.pem").string();
  testing_support::WriteString(folder_ / "none.pem", "");
  EXPECT_THROW(PostForm(server_.Url("/a"), {}, untrusting), TransferError);
  // Other schemes are not spoken at all.
  EXPECT_THROW(PostForm("file:///etc/passwd", {}, options_), TransferError);
}

// A redirect from the https service to plain http, or a plain address given outright: nothing
// reaches the plain server, whether a form (a login) or a download was asked for.
TEST_F(HttpClientTest, SpeaksHttpsOnlyRedirectsIncluded) {
  // Without a certificate this server speaks plain http, and its request list shows whether
  // anything got through.
  ServiceServer plain(folder_ / "plain", nullptr);
  plain.Answer("/catch", 200, "<r><STATE>1</STATE></r>");
  // A 307 makes the client repeat the same method and body, so following it would send the login
  // fields again. A 302 usually turns a post into a GET.
  server_.Answer("/login", 307, "", plain.Url("/catch"));
  server_.Answer("/package", 302, "", plain.Url("/catch"));
  server_.Answer("/moved", 307, "", server_.Url("/a"));
  server_.Answer("/a", 200, "kept on https");
  for (const std::string& url : {server_.Url("/login"), server_.Url("/package"), plain.Url("/catch")}) {
    SCOPED_TRACE(url);
    try {
      PostForm(url, {{"email", "a@b.c"}, {"passwd", "0123456789abcdef0123456789abcdef"}}, options_);
      ADD_FAILURE() << "posted";
    } catch (const TransferError& error) {
      // The kind matters too: a disallowed scheme is reported as Refused, just like an error
      // status.
      EXPECT_EQ(error.GetKind(), TransferError::Kind::Refused) << error.what();
    }
    EXPECT_THROW(GetToSink(url, [](auto) { return true; }, options_), TransferError);
  }
  // An error alone could come after the data was sent; the empty list shows that no request
  // arrived.
  EXPECT_TRUE(plain.Requests().empty());
  // Redirects that stay on https are followed.
  EXPECT_EQ(PostForm(server_.Url("/moved"), {}, options_), "kept on https");
}

// The download's limit: an announced length beyond it is refused before the body, an unannounced
// body as it passes it; the length check sees the announced length and may refuse it.
TEST_F(HttpClientTest, LimitsWhatADownloadBrings) {
  // 10 << 30 is 10,737,418,240 bytes, far more than the limit and too much to read within the
  // test's time.
  constexpr long long kTenGigabytes = 10LL << 30;
  // The third argument is the announced length; without it, as in the next line, the client learns
  // the size only by counting.
  server_.AnswerStream("/announced", kTenGigabytes, kTenGigabytes);
  server_.AnswerStream("/unannounced", kTenGigabytes);
  server_.AnswerStream("/small", 1000, 1000);
  TransferOptions limited = options_;
  // 4 << 20 is 4,194,304 bytes.
  limited.mostBodyBytes = 4 << 20;
  limited.stallTimeout = std::chrono::seconds(10);
  const struct {
    const char* path;
    bool refuseLength;
    std::optional<TransferError::Kind> kind;  // none: fetched whole
    // 0 means the announced length is not compared in this case.
    std::uint64_t announced;
    // "/announced" must keep nothing, as it is refused before the body. "/unannounced" may keep up
    // to the limit, because the piece that passes it is not handed to the sink.
    std::uint64_t mostKept;
  } cases[] = {
      {"/announced", false, TransferError::Kind::TooLarge, 0, 0},
      {"/unannounced", false, TransferError::Kind::TooLarge, 0, 4 << 20},
      {"/small", true, TransferError::Kind::LocalFile, 1000, 0},
      {"/small", false, std::nullopt, 1000, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::uint64_t kept = 0;
    std::optional<std::uint64_t> announced;
    const auto start = std::chrono::steady_clock::now();
    try {
      GetToSink(server_.Url(c.path), [&](std::span<const std::byte> bytes) {
            kept += bytes.size();
            return true;
          }, limited, {}, nullptr, [&](std::uint64_t length) {
            // Recorded before the refusal, so the length is known in the refusing case as well.
            announced = length;
            if (c.refuseLength) throw TransferError(TransferError::Kind::LocalFile, "disk full");
          });
      // No error is right only for the case without an expected kind.
      EXPECT_FALSE(c.kind);
    } catch (const TransferError& error) {
      ASSERT_TRUE(c.kind) << error.what();
      EXPECT_EQ(error.GetKind(), *c.kind) << error.what();
      if (c.refuseLength) {
        // The text thrown by the length check must survive the way through libcurl to the caller.
        EXPECT_NE(std::string(error.what()).find("disk full"), std::string::npos);
      }
    }
    EXPECT_LE(kept, c.mostKept);
    if (c.announced) {
      EXPECT_EQ(announced, c.announced);
    }
    // Shows that the transfer was cut off and not read to its end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  }
}

TEST_F(HttpClientTest, DownloadsWithProgressAndRefusesShortBodies) {
  // 3 MiB and 17 bytes, 3,145,745 in all, so the body does not end on a round block size.
  std::string payload(3 * 1024 * 1024 + 17, '\0');
  // As 7 is odd, k * 7 runs through all 256 byte values, zero included, so any handling of the
  // body as text would show.
  for (std::size_t k = 0; k < payload.size(); ++k) payload[k] = static_cast<char>(k * 7);
  testing_support::WriteString(folder_ / "payload", payload);
  server_.AnswerFile("/pkg", folder_ / "payload");
  // Announces 100 bytes more than the file holds, so the body ends early or stalls.
  server_.AnswerFile("/short", folder_ / "payload", static_cast<long long>(payload.size()) + 100);

  std::string received;
  std::uint64_t lastDone = 0, lastTotal = 0;
  GetToSink(server_.Url("/pkg"), [&](std::span<const std::byte> bytes) {
        received.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return true;
      }, options_, [&](std::uint64_t done, std::uint64_t total) { lastDone = done; lastTotal = total; });
  EXPECT_EQ(received, payload);
  // The total comes from the announced length and must match the bytes done at the end.
  EXPECT_EQ(lastTotal, payload.size());
  EXPECT_EQ(lastDone, payload.size());

  TransferOptions quick = options_;
  // Bounds the wait if the server keeps the connection open after the short body.
  quick.stallTimeout = std::chrono::seconds(5);
  EXPECT_THROW(GetToSink(server_.Url("/short"), [](auto) { return true; }, quick), TransferError);

  const auto requests = server_.Requests();
  ASSERT_FALSE(requests.empty());
  // "/pkg" was fetched first, so it is request 0.
  EXPECT_EQ(requests[0].requestLine, "GET /pkg HTTP/1.0");
  EXPECT_EQ(requests[0].Header("Accept-Language"), "zh-cn");
}

TEST_F(HttpClientTest, CancelEndsADownload) {
  std::string payload(8 * 1024 * 1024, 'p');
  testing_support::WriteString(folder_ / "payload", payload);
  server_.AnswerFile("/pkg", folder_ / "payload");
  CancelFlag cancel;
  try {
    // The sink still returns true, so only the cancel flag can end the transfer, and the error
    // must say so. The 8 MiB leave data to come after the first piece.
    GetToSink(server_.Url("/pkg"), [&](auto) { cancel.Cancel(); return true; }, options_, {}, &cancel);
    ADD_FAILURE() << "not cancelled";
  } catch (const TransferError& error) {
    EXPECT_TRUE(error.Cancelled()) << error.what();
  }
}

TEST_F(HttpClientTest, GoesThroughAProxyWithBasicAuthentication) {
  ProxyServer proxy(folder_ / "proxy", "proxyuser", "proxy secret");
  server_.Answer("/a", 200, "through");
  TransferOptions viaProxy = options_;
  // The proxy asks for this login; the server behind it is the same as in the other tests.
  viaProxy.proxy = ProxySetting{"127.0.0.1", proxy.Port(), "proxyuser", "proxy secret"};
  EXPECT_EQ(PostForm(server_.Url("/a"), {}, viaProxy), "through");

  // Only the password changes, so the second post can fail only at the proxy.
  viaProxy.proxy->password = "wrong";
  EXPECT_THROW(PostForm(server_.Url("/a"), {}, viaProxy), TransferError);

  const auto log = proxy.Log();
  // One entry for each post. An https address is reached through a CONNECT tunnel, and the refused
  // attempt is logged too.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("\"CONNECT\""), std::string::npos);
  EXPECT_NE(log[0].find("\"authorised\": true"), std::string::npos);
  EXPECT_NE(log[1].find("\"authorised\": false"), std::string::npos);
}

TEST_F(HttpClientTest, DirectIgnoresTheProxyVariables) {
  server_.Answer("/a", 200, "direct");
  ::setenv("https_proxy", "http://127.0.0.1:1", 1);
  ::setenv("HTTPS_PROXY", "http://127.0.0.1:1", 1);
  // Nothing is expected to listen on port 1, so the post would fail if libcurl took its proxy from
  // the environment.
  EXPECT_EQ(PostForm(server_.Url("/a"), {}, options_), "direct");
  ::unsetenv("https_proxy");
  ::unsetenv("HTTPS_PROXY");
}

// A text without a port gives no proxy, while one with an unreadable port keeps its host with port
// 0. The entry for http is found wherever it stands in the list.
TEST(ProxyListTest, TakesTheHttpProxyOfTheList) {
  const struct {
    const char* list;
    std::optional<HostAndPort> expected;
  } cases[] = {
      {"http=proxy1:8080;https=proxy2:443", HostAndPort{"proxy1", 8080}},
      {"proxy3:3128", HostAndPort{"proxy3", 3128}},
      {"proxy4", std::nullopt},
      {"https=proxy2:443;http=proxy5:81", HostAndPort{"proxy5", 81}},
      {"proxy6:port", HostAndPort{"proxy6", 0}},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseProxyList(c.list), c.expected) << c.list;
  }
}

TEST(ProxyListTest, AsksTheSystemThroughLibproxy) {
  ::setenv("http_proxy", "http://127.0.0.1:3128", 1);
  ::setenv("https_proxy", "http://127.0.0.1:3128", 1);
  // libproxy reads the variables set above and answers with a full address, which must come back
  // as host and port.
  EXPECT_EQ(SystemProxyFor("https://127.0.0.1/"), (HostAndPort{"127.0.0.1", 3128}));
  ::unsetenv("http_proxy");
  ::unsetenv("https_proxy");
}

}  // namespace
}  // namespace online
