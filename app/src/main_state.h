#pragma once
// What the main window shows, as plain data: the presenters write it, the widgets copy it.

#include <array>
#include <cstdint>
#include <string>

namespace tvr {

// The controls whose state follows the project. Page buttons are not listed: the pressed one is
// the page.
enum class Control {
  AddPix,
  AddAPix,
  DelPix,
  DelAPix,
  AppSel,
  AppAll,
  RandomAll,
  StorylineRowImage,
  EftPub,
  EftPlay,
  EftStop,
  PreviewPub,
  PreviewPlay,
  PreviewStop,
  PubSwf,
  PubUpload,
  PubExe,
  PubHtml,
  PubSaver,
};
inline constexpr std::size_t kControlCount = static_cast<std::size_t>(Control::PubSaver) + 1;

// The buttons that need a photo on the storyline: Preview and the five kinds of publishing.
inline constexpr Control kPublishButtons[] = {Control::PreviewPub, Control::PubSwf, Control::PubUpload,
                                              Control::PubExe,     Control::PubHtml, Control::PubSaver};

// Pages of the page area, in the order of their buttons.
enum Page : int { kPageBrowse = 0, kPageEdit = 1, kPageEffect = 2, kPageTheme = 3, kPagePublish = 4 };

// Left edge of the storyline button row on the Browse and the Transition Effect page.
inline constexpr int kPhotoRowLeft = 263;
inline constexpr int kEffectRowLeft = 23;

struct ControlState {
  bool enabled = true;
  bool visible = true;
};

struct MainWindowState {
  MainWindowState();

  ControlState& operator[](Control control) { return controls[static_cast<std::size_t>(control)]; }
  const ControlState& operator[](Control control) const { return controls[static_cast<std::size_t>(control)]; }

  std::array<ControlState, kControlCount> controls{};
  std::u16string file_name = u"Untitle";
  std::u16string totals = u"Total: 0 photo/00:00:00";
  int page = kPageBrowse;
  int storyline_row_left = kPhotoRowLeft;
  bool percent_shown = false;
  int percent = 0;
  bool pages_enabled = true;
  std::int32_t effect_preview_background = 0;  // 0x00BBGGRR
};

}  // namespace tvr
