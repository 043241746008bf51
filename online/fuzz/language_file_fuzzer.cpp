// Fuzz entry point: the update program's language file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "language_file.h"

// Parses the input as a language file, then runs one text lookup and a caption lookup for
// languages 0 to 3 on the result.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto texts = renovo::LanguageTexts::Read({reinterpret_cast<const char*>(data), size});
  texts.Text("MSG_HINT");
  for (int language = 0; language < 4; ++language) texts.Caption("TQV_MainForm.btnNext", language);
  return 0;
}
