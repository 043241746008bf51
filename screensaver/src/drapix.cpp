// The flat interface of Drapix: no exception crosses it.
#include "drapix/drapix.h"

#include <exception>
#include <optional>
#include <string>

#include "platform/resources.h"
#include "platform/text.h"
#include "saver_export.h"
#include "saver_names.h"

// Mode and name are checked here, before the carrier is opened, so a bad argument gets its own
// code even when the library's file cannot be read. With both wrong, SSE_MODE is returned, as the
// mode is tested first.
extern "C" std::int32_t ExportToScreenSaver(const char16_t* moviePath, std::int32_t mode, const char16_t* name,
                                            const char16_t* folder) {
  try {
    const std::string saverName = platform::ToUtf8(platform::View16(name));
    if (mode != SSM_INSTALL && mode != SSM_PACKAGE) return SSE_MODE;
    if (!screensaver::IsPlainFileName(saverName)) return SSE_NAME;
    std::optional<platform::ResourceImage> carrier;
    try {
      // The library's own file, which carries the saver and installer programs.
      carrier = platform::ResourceImage::OpenModuleContaining(reinterpret_cast<const void*>(&ExportToScreenSaver));
    } catch (const platform::ResourceError&) {
      return SSE_SCR_WRITE;
    }
    return screensaver::ExportToScreenSaverFrom(*carrier, platform::ToUtf8(platform::View16(moviePath)), mode,
                                                saverName, platform::ToUtf8(platform::View16(folder)));
  } catch (const std::exception&) {
    // Also catches what the text conversions or an allocation throw, so such failures share the
    // code of an unreadable carrier.
    return SSE_SCR_WRITE;
  }
}
