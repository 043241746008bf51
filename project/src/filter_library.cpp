/*
 * Loads the filter library on construction, looks up its conversion function and unloads it on
 * destruction, after which a pointer obtained from Convert must not be called.
 */
#include "filter_library.h"

#include <dlfcn.h>

#include "diagnostics.h"
#include "platform/folders.h"

namespace projara {

FilterLibrary::FilterLibrary(const std::filesystem::path& file) {
  // RTLD_NOW resolves functions at load time, so an unresolved one fails here and not during a
  // conversion.
  handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* reason = ::dlerror();
    DebugOutput(u"No photo filters [%hs]: %hs\r\n", file.c_str(), reason ? reason : "");
    return;
  }
  convert_ = reinterpret_cast<TavConvertBitmapProc>(::dlsym(handle_, kTavConvertBitmapName));
  if (!convert_) DebugOutput(u"No %hs in [%hs]\r\n", kTavConvertBitmapName, file.c_str());
}

FilterLibrary::~FilterLibrary() {
  if (handle_) ::dlclose(handle_);
}

std::filesystem::path FilterLibrary::DefaultFile() { return platform::ProgramDir() / kChromiraLibraryFile; }

}  // namespace projara
