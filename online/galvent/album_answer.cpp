/*
 * Turns the album service's answers into checked values and builds the forms, folder names and
 * links that go with them. A login answer supplies the user type, used size and date; the type
 * then selects the space limit and folders, and the date becomes part of the share link. Passwords
 * and request kinds enter the forms and the account page's query as MD5 digests. The functions
 * share no state.
 */
#include "album_answer.h"

#include <random>

#include "swf/md5.h"

namespace galvent {
namespace {

// Dots, slashes and blanks are refused, so the date stays a single path component where ShareLink
// inserts it.
bool IsDateFolder(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  for (char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
  }
  return true;
}

}  // namespace

std::optional<AlbumAnswer> ReadAlbumAnswer(std::string_view text, bool login) {
  const auto fields = online::ReadAnswerFields(text);
  if (!fields) return std::nullopt;
  const auto integer = [&](const char* name) { return fields->Integer(name); };
  AlbumAnswer answer;
  const auto state = integer("STATE");
  if (!state) return std::nullopt;
  answer.state = *state;
  // With login false, or a state other than 1, only the state is read: size and userType stay 0
  // and date stays empty, even if the answer carries those fields.
  if (!login || answer.state != 1) return answer;
  const auto size = integer("SIZE");
  const auto userType = integer("USERTYPE");
  answer.date = fields->Text("DATE");
  if (!size || !userType || !IsDateFolder(answer.date)) return std::nullopt;
  answer.size = *size;
  answer.userType = *userType;
  return answer;
}

std::string Md5Hex(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::uint8_t byte : swf::Md5::Digest(text)) {
    // The high half comes first and zeros are kept, so byte 0x0A gives "0a" and the digest has 32
    // digits.
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

online::FormFields LoginForm(const std::string& email, const std::string& password) {
  return {{"email", email}, {"passwd", Md5Hex(password)}, {"type", Md5Hex(kLoginWord)}};
}

online::FormFields RecordForm(const AlbumRecord& record) {
  return {{"email", record.email},
          {"passwd", Md5Hex(record.password)},
          {"wvalue", std::to_string(record.width)},
          {"hvalue", std::to_string(record.height)},
          {"sname", record.name},
          {"sid", record.id},
          {"description", record.description},
          {"filelen", std::to_string(record.movieSize)},
          {"date", record.date},
          {"type", Md5Hex(kRecordWord)}};
}

std::string AccountPageUrl(const std::string& loginUrl, const std::string& email, const std::string& password) {
  return loginUrl + "?" + online::EncodeForm({{"email", email}, {"passwd", Md5Hex(password)}, {"type", Md5Hex(kManageWord)}});
}

std::optional<std::int64_t> SpaceLimit(std::int64_t userType) {
  if (userType == 1) return 104857600;
  if (userType == 0) return 31457280;
  return std::nullopt;
}

bool RunsOutOfSpace(std::int64_t userType, std::int64_t used, std::int64_t movieSize) {
  const auto limit = SpaceLimit(userType);
  // For type 0, 31457000 bytes used and a movie of 278 leave 2, which still fits; 279 leave 1 and
  // give true. A type without a limit gives false.
  return limit && *limit - used - movieSize < 2;
}

std::string MovieFolder(std::int64_t userType) { return userType == 1 ? "flash_album_2" : userType == 0 ? "flash_album_1" : ""; }
std::string ThumbnailFolder(std::int64_t userType) { return userType == 1 ? "thumbnail_2" : userType == 0 ? "thumbnail_1" : ""; }

std::string ShareLink(const std::string& albumSite, std::int64_t userType, const std::string& date, const std::string& id) {
  std::string site = albumSite;
  if (!site.empty() && site.back() != '/') site += '/';
  return site + "share/" + (userType == 1 ? "flash_album_2/" : "flash_album_1/") + date + "/" + id + ".swf";
}

std::string MailLink(const std::string& shareLink) { return "mailto:?" + online::EncodeForm({{"subject", "albrisa"}, {"body", shareLink}}); }

std::string NewAlbumId() {
  std::random_device device;
  std::uint8_t bytes[16];
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(device());
  // Bytes 6 and 8 carry the version and variant marks of a random GUID: 0xFF becomes 0x4F in byte
  // 6 and 0xBF in byte 8. The other bits stay random.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string id = "{";
  for (int k = 0; k < 16; ++k) {
    if (k == 4 || k == 6 || k == 8 || k == 10) id += '-';
    id += kDigits[bytes[k] >> 4];
    id += kDigits[bytes[k] & 15];
  }
  return id + "}";
}

}  // namespace galvent
