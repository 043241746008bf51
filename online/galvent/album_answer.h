#pragma once
// The album service: its answers, its request forms, digests, folders and links.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "online/http_client.h"

namespace galvent {

struct AlbumAnswer {
  std::int64_t state = 0;
  std::int64_t size = 0;      // bytes used (login)
  std::int64_t userType = 0;  // (login)
  std::string date;           // the date folder (login)
};

// Reads an answer; a login answer needs SIZE and USERTYPE as integers and DATE as 1 to 64 of
// [A-Za-z0-9_-] (it names an FTP folder). None when it is unreadable.
std::optional<AlbumAnswer> ReadAlbumAnswer(std::string_view text, bool login = true);

// The lower-case hexadecimal MD5 digest of text.
std::string Md5Hex(std::string_view text);

// The words behind the request kinds' type digests, agreed with the album service.
inline constexpr const char* kLoginWord = "albrisa-login";
inline constexpr const char* kRecordWord = "albrisa-record";
inline constexpr const char* kManageWord = "albrisa-manage";

online::FormFields LoginForm(const std::string& email, const std::string& password);
struct AlbumRecord {
  std::string email, password, name, id, description, date;
  std::int64_t width = 0, height = 0, movieSize = 0;
};
online::FormFields RecordForm(const AlbumRecord& record);

// The account page: loginUrl + "?email=...&passwd=...&type=...", values escaped.
std::string AccountPageUrl(const std::string& loginUrl, const std::string& email, const std::string& password);

// The space limit of a user type: 1 gives 100 MiB, 0 gives 30 MiB, others none.
std::optional<std::int64_t> SpaceLimit(std::int64_t userType);
// True when the account runs out of space with the movie (less than 2 bytes left).
bool RunsOutOfSpace(std::int64_t userType, std::int64_t used, std::int64_t movieSize);

// The FTP folders of a user type ("" for a type without folders).
std::string MovieFolder(std::int64_t userType);
std::string ThumbnailFolder(std::int64_t userType);
// albumSite + "share/" + folder + "/" + date + "/" + id + ".swf".
std::string ShareLink(const std::string& albumSite, std::int64_t userType, const std::string& date, const std::string& id);
// "mailto:?subject=albrisa&body=" + the escaped link.
std::string MailLink(const std::string& shareLink);

// A new GUID in its text form with braces, upper case.
std::string NewAlbumId();

}  // namespace galvent
