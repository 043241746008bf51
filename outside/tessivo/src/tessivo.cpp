// The flat interface of Tessivo: checks its arguments, turns theme descriptions into the
// callers' records and catches every exception at the border.
#include "tessivo/tessivo.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "installed_themes.h"
#include "ostrana/ostrana.h"
#include "platform/format.h"
#include "platform/text.h"
#include "thumbnails.h"
#include "transitions.h"

namespace {

using tessivo::InstalledTheme;
using tessivo::ThemeDescription;

// Every exported function works on its own, but two kinds of template answer exist.
// GetTemplateParam and the two page functions go through FindTheme, which scans the theme folder
// and parses theme.xml again on each call, so they see changes on disk at once. GetTemplateInfo
// reads only the listing that the last GetTotalTemplateCount stored, so a count has to come first.
// Records are built in a local copy and assigned whole at the end, which leaves the caller's
// record untouched on failure.
constexpr std::size_t kLogLineChars = 1024;

void LogBrokenTheme(const InstalledTheme& theme, const char* reason) {
  QVLog(platform::Format16(kLogLineChars, u"Tessivo: theme \"%s\" is left out: %hs", theme.Id.c_str(), reason).c_str());
}

// The description of an installed theme, or none (with a log line) when it is broken.
std::optional<ThemeDescription> ReadOrLog(const InstalledTheme& theme) {
  // Only ThemeError becomes "none" here. Other exceptions, such as running out of memory, pass on
  // to the handler of the exported function.
  try {
    return tessivo::ReadThemeDescription(theme);
  } catch (const tessivo::ThemeError& error) {
    LogBrokenTheme(theme, error.what());
    return std::nullopt;
  }
}

// The absolute path of a movie of the theme as a record text; none (with a log line) when it does
// not fit.
std::optional<std::u16string> MoviePath(const InstalledTheme& theme, const std::string& file) {
  // The parser has already refused separators and ".." in file, so the joined path stays directly
  // inside the theme's folder.
  std::u16string path = platform::ToUtf16((std::filesystem::absolute(theme.Folder) / file).string());
  // The comparison is >= because the record also needs room for the terminating zero: the longest
  // path that passes has kTranPathSize - 1 characters.
  if (path.size() >= static_cast<std::size_t>(kTranPathSize)) {
    LogBrokenTheme(theme, "its folder's path is too long");
    return std::nullopt;
  }
  return path;
}

// An empty Caption means the description had no caption attribute, so the id stands in and the
// user always has a name to see.
std::u16string CaptionOf(const InstalledTheme& theme, const ThemeDescription& description) {
  return description.Caption.empty() ? theme.Id : description.Caption;
}

// The installed theme with that id and its description, or none.
struct FoundTheme {
  InstalledTheme theme;
  ThemeDescription description;
};
// A null id, an unknown id and a broken description all end as none; only the broken description
// writes a log line.
std::optional<FoundTheme> FindTheme(const char16_t* id) {
  if (!id) return std::nullopt;
  std::optional<InstalledTheme> theme = tessivo::FindInstalledTheme(platform::View16(id));
  if (!theme) return std::nullopt;
  std::optional<ThemeDescription> description = ReadOrLog(*theme);
  if (!description) return std::nullopt;
  return FoundTheme{std::move(*theme), std::move(*description)};
}

// Fills a page record from the theme's page movie named by member.
bool FillPage(const char16_t* id, TPrelude* page, std::string ThemeDescription::*member) {
  // The member pointer selects which file name of the description is used, so the opening and
  // closing pages share every check.
  if (!page) return false;
  try {
    const std::optional<FoundTheme> found = FindTheme(id);
    if (!found) return false;
    const std::optional<std::u16string> path = MoviePath(found->theme, found->description.*member);
    if (!path) return false;
    // Starting from a zeroed record keeps stray stack bytes out of the parts the copies below do
    // not reach.
    TPrelude filled{};
    // Ids and captions are bounded by the format and the folder scan; the path was measured.
    platform::CopyToBuffer(found->theme.Id, filled.Name, kTranNameSize);
    platform::CopyToBuffer(*path, filled.PageMovie, kTranPathSize);
    platform::CopyToBuffer(CaptionOf(found->theme, found->description), filled.Caption, kTranCaptionSize);
    *page = filled;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Guards the swap and the reads of listing, since a count on one thread may replace it while
// another asks for an entry.
std::mutex listingMutex;                    // protects listing
std::vector<TTemplateForUI> listing;        // the templates of the last GetTotalTemplateCount

}  // namespace

extern "C" {

bool InitPlugin() {
  const std::int32_t templates = GetTotalTemplateCount();
  // The first call draws the pictures of the whole table and keeps them; the later calls only look
  // them up.
  for (std::size_t k = 0; k < tessivo::TransitionTable().size(); ++k) tessivo::ThumbnailOf(k);
  // Formatting the line or finding the folder can throw; a lost log line must not turn into a
  // failed start.
  try {
    QVLog(platform::Format16(kLogLineChars, u"Tessivo: %d transitions, %d templates in %hs",
                             static_cast<int>(tessivo::TransitionTable().size()), static_cast<int>(templates),
                             tessivo::ThemeFolder().c_str())
              .c_str());
  } catch (const std::exception&) {
  }
  return true;
}

bool FreePlugin() { return true; }

std::int32_t GetTotalTranEffectCount() { return static_cast<std::int32_t>(tessivo::TransitionTable().size()); }

bool GetTranEffectData(std::int32_t index, TranEffectDataForUI* data) {
  const auto table = tessivo::TransitionTable();
  // The sign is tested before the cast, because a negative index would become a huge unsigned
  // number.
  if (!data || index < 0 || static_cast<std::size_t>(index) >= table.size()) return false;
  const tessivo::TTransition& entry = table[static_cast<std::size_t>(index)];
  TranEffectDataForUI copy{};
  // The texts are short constants: every copy fits.
  if (!platform::CopyToBuffer(entry.Name, copy.Name, kTranNameSize) ||
      !platform::CopyToBuffer(entry.Description, copy.Description, kTranCaptionSize) ||
      !platform::CopyToBuffer(entry.Caption, copy.Caption, kTranCaptionSize)) {
    return false;
  }
  // The record receives a pointer to pixels that live until the process ends, so the caller must
  // not free them. If drawing ran out of memory, the pointer is null and both sizes are 0, yet the
  // call still answers true.
  copy.Thumbnail = tessivo::ThumbnailOf(static_cast<std::size_t>(index));
  copy.EffectData = entry.EffectData;
  *data = copy;
  return true;
}

std::int32_t DoSwitchEffect(const char16_t* transitionId, tagSwitchEffect effect) {
  if (!transitionId) return TESSIVO_NO_EFFECT;
  // The name is resolved before the parameters are checked, so an unknown name with bad parameters
  // gives TESSIVO_NO_EFFECT, not TESSIVO_BAD_PARAMS.
  const tessivo::TTransition* entry = tessivo::FindTransition(platform::View16(transitionId));
  if (!entry) return TESSIVO_NO_EFFECT;
  if (!tessivo::CheckSwitchEffect(effect)) return TESSIVO_BAD_PARAMS;
  try {
    entry->Effect(effect);
    return TESSIVO_DONE;
  } catch (...) {
    return TESSIVO_FAILED;
  }
}

bool GetTemplateParam(const char16_t* templateName, TTemplate* templ) {
  if (!templ) return false;
  try {
    const std::optional<FoundTheme> found = FindTheme(templateName);
    if (!found) return false;
    const ThemeDescription& description = found->description;
    // Resolved before the record is filled, because a path that is too long makes the whole call
    // fail.
    const std::optional<std::u16string> mainMovie = MoviePath(found->theme, description.MainMovie);
    if (!mainMovie) return false;
    TTemplate filled{};
    platform::CopyToBuffer(found->theme.Id, filled.Name, kTranNameSize);
    // Both areas keep the order left, top, right, bottom.
    std::copy(description.PhotoArea.begin(), description.PhotoArea.end(), filled.Param.PhotoArea);
    std::copy(description.TextArea.begin(), description.TextArea.end(), filled.Param.TextArea);
    filled.Param.FontSize = description.FontSize;
    platform::CopyToBuffer(description.FontName, filled.Param.FontName, kTranCaptionSize);
    filled.Param.FontColor = description.FontColor;
    filled.Param.SceneWidth = description.SceneWidth;
    filled.Param.SceneHeight = description.SceneHeight;
    platform::CopyToBuffer(*mainMovie, filled.MainMovie, kTranPathSize);
    platform::CopyToBuffer(CaptionOf(found->theme, description), filled.Caption, kTranCaptionSize);
    *templ = filled;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool GetPreludeParam(const char16_t* templateName, TPrelude* page) {
  return FillPage(templateName, page, &ThemeDescription::Prelude);
}

bool GetEndTitleParam(const char16_t* templateName, TPrelude* page) {
  return FillPage(templateName, page, &ThemeDescription::EndTitle);
}

std::int32_t GetTotalTemplateCount() {
  try {
    std::vector<TTemplateForUI> found;
    // The themes arrive sorted by id and broken ones are skipped, so an index counts sound
    // templates only. With folders a, b and c and b broken, the listing is a, c and index 1 means
    // c.
    for (const InstalledTheme& theme : tessivo::ListInstalledThemes()) {
      const std::optional<ThemeDescription> description = ReadOrLog(theme);
      if (!description) continue;
      TTemplateForUI info{};
      platform::CopyToBuffer(theme.Id, info.Name, kTranNameSize);
      platform::CopyToBuffer(CaptionOf(theme, *description), info.Caption, kTranCaptionSize);
      found.push_back(info);
    }
    // The lock is taken only after all files are read, so a slow disk does not hold up
    // GetTemplateInfo. If the scan throws, this line is not reached: the answer is 0 and the
    // earlier listing stays.
    std::lock_guard lock(listingMutex);
    listing = std::move(found);
    return static_cast<std::int32_t>(listing.size());
  } catch (const std::exception&) {
    return 0;
  }
}

bool GetTemplateInfo(std::int32_t index, TTemplateForUI* info) {
  if (!info || index < 0) return false;
  try {
    // Held through both the range check and the copy, so the listing cannot shrink between them.
    // Before the first count it is empty and every index is refused.
    std::lock_guard lock(listingMutex);
    if (static_cast<std::size_t>(index) >= listing.size()) return false;
    *info = listing[static_cast<std::size_t>(index)];
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool SetThemeFolder(const char16_t* folder) {
  try {
    std::filesystem::path path = platform::ToUtf8(platform::View16(folder));
    // An empty path also counts as relative, so it is let through explicitly: it is the value that
    // restores the default folder.
    if (!path.empty() && path.is_relative()) return false;
    tessivo::SetThemeFolderOverride(std::move(path));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // extern "C"
