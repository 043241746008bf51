#pragma once
// Step 5 of the job: the final movie put together from the picture and caption movies (with the
// theme's pages and main movie when the project has a template), its start-frame table,
// background music, replay and web-link buttons and control bar, written as SWF, SWF with an HTML
// page, or a projector with the movie appended.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "flash_job.h"

namespace platform {
class SaveFile;
}
namespace swf {
class TFlashMovie;
}

namespace bildex {

// The step ExportPrjDataToFlash gives every job.
std::unique_ptr<TFinalMovieStep> MakeFinalMovieStep();

// The web-link button at depth 8 of the movie, opening WebLinkUrl(); a picture that cannot be
// loaded is reported and answers false.
bool AddWebLinkButton(swf::TFlashMovie& movie, TFlash& job);

// The addresses of the outputs, from Config.xml ("WebLinkUrl", "PlayerCabUrl",
// "PlayerDownloadUrl") or our defaults.
std::string WebLinkUrl();
std::string PlayerCabUrl();
std::string PlayerDownloadUrl();

// The built resource folder's file of this name ("replay_n.bmp", "play.jpg" ...).
std::filesystem::path ResourceFile(std::string_view name);
// The projector program the EXE output starts with.
std::filesystem::path ProjectorProgram();

// Appends the source's bytes to the target, then the source's size + 4 as a 32-bit little-endian
// value and "TVRF". False on any failure or a source too large for the trailer.
bool AppendBlock(const std::filesystem::path& source, platform::SaveFile& target);

// The HTML page that shows the movie `title`.swf of width x height beside it, lines ended by
// CR LF: the title HTML-escaped (every character outside printable ASCII as a numeric reference,
// so the page is ASCII), the movie's name percent-encoded, Ruffle loaded from the folder "ruffle"
// beside the page.
std::string HtmlPage(std::u16string_view title, int width, int height);
// Escapes text for HTML (markup characters and quotes as entities, every character outside
// printable ASCII as a numeric reference).
std::string HtmlEscape(std::u16string_view text);
// Percent-encodes a file name for a URL (UTF-8 bytes outside the safe ASCII set).
std::string PercentEncode(std::u16string_view name);

}  // namespace bildex
