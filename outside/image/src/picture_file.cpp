/*
 * Converts UTF-16 names to paths for the platform's file calls and turns the system and length
 * errors they throw into ImageError with the path in the text.
 */
#include "picture_file.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/files.h"
#include "platform/text.h"

namespace imaging::detail {
namespace {

// Null and empty names are refused here, before any file call, since there is no path to put in
// the message.
std::filesystem::path ToPath(const char16_t* path) {
  if (path == nullptr || *path == u'\0') throw ImageError("no file name");
  return std::filesystem::path(platform::ToUtf8(platform::View16(path)));
}

}  // namespace

std::vector<std::byte> ReadPictureFile(const char16_t* path, const DecodeLimits& limits) {
  const std::filesystem::path file = ToPath(path);
  try {
    return platform::ReadFileBytes(file, limits.maxFileBytes);
  } catch (const std::system_error& e) {
    throw ImageError(file.string() + ": " + e.code().message());
  } catch (const std::length_error&) {
    throw ImageError(file.string() + ": the file is larger than allowed");
  }
}

void WritePictureFile(const char16_t* path, std::span<const std::uint8_t> bytes) {
  const std::filesystem::path file = ToPath(path);
  try {
    // A generated picture is made again easily: no sync before the rename.
    platform::SaveFile out(file, platform::SaveFile::Sync::No);
    // Commit runs only after a successful Write. Both report failure by returning false, with the
    // reason in Error(); the catch below covers system errors that are thrown instead.
    if (!out.Write(std::as_bytes(bytes)) || !out.Commit()) {
      throw ImageError(file.string() + ": cannot be written: " + out.Error().message());
    }
  } catch (const std::system_error& e) {
    throw ImageError(file.string() + ": " + e.code().message());
  }
}

}  // namespace imaging::detail
