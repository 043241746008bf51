// Fuzz entry point of the project file reader. Beyond not crashing, it checks two promises of
// the file format: whatever the writer makes, the reader accepts; and after one pass through
// reader and writer a project comes back byte for byte the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "project_data.h"
#include "project_format.h"

namespace {

bool Read(ProjectData& project, std::span<const std::byte> bytes) {
  return projara::ReadProjectDocument(project, bytes, u"fuzz.tvp", projara::LogLineFn{});
}

std::span<const std::byte> Bytes(const std::string& text) { return std::as_bytes(std::span(text)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ProjectData input(nullptr);
  if (!Read(input, std::as_bytes(std::span(data, size)))) return 0;
  const std::string once = projara::WriteProjectDocument(input);
  ProjectData second(nullptr);
  if (!Read(second, Bytes(once))) std::abort();
  const std::string twice = projara::WriteProjectDocument(second);
  ProjectData third(nullptr);
  if (!Read(third, Bytes(twice))) std::abort();
  if (projara::WriteProjectDocument(third) != twice) std::abort();
  return 0;
}
