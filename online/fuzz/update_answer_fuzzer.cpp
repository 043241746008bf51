// Fuzz entry point: the update service's answer and the album service's answer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "album_answer.h"
#include "update_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto answer = renovo::ReadUpdateAnswer(text)) renovo::OutcomeOfAnswer(*answer);
  galvent::ReadAlbumAnswer(text);
  return 0;
}
