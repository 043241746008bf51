// Fuzz entry point of the resource table reader: any bytes as a program image; every table found
// is walked, and every entry is read again as an image of its own (a program carried inside
// another), as an installer reads the saver it carries.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/resources.h"

namespace {

void Walk(std::span<const std::byte> image, int depth) {
  const auto table = platform::ResourceTable::FromBytes(image);
  if (depth == 0) return;
  for (const auto& entry : table.Entries()) {
    try {
      Walk(image.subspan(static_cast<std::size_t>(entry.offset), static_cast<std::size_t>(entry.size)), depth - 1);
    } catch (const platform::ResourceError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    Walk(std::as_bytes(std::span(data, size)), 2);
  } catch (const platform::ResourceError&) {
  }
  return 0;
}
