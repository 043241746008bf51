#pragma once
// The small interfaces the main window's presenters reach the world through: message boxes, the
// storyline, the effect viewer, the edit and theme panels and the preview players. The program
// serves them with widgets and libraries; tests with fakes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/photo_record.h"

class BaseElement;

namespace tvr {

enum class BoxIcon { None, Information, Question, Error };
enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class BoxAnswer { Ok, Yes, No, Cancel };

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual BoxAnswer Show(std::u16string_view text, std::u16string_view caption, BoxIcon icon,
                         BoxButtons buttons) = 0;
};

class StorylineCommands {
 public:
  virtual ~StorylineCommands() = default;
  // SendTimelineCommand on the main window's storyline.
  virtual std::int32_t Command(int code, std::uintptr_t wParam, std::intptr_t lParam) = 0;
  // UpdateTimeline: redraws the clips from the project.
  virtual void Redraw() = 0;
};

// The Edit and Theme pages' panels.
class PagePanels {
 public:
  virtual ~PagePanels() = default;
  virtual void EditSetElement(BaseElement* element) = 0;
  virtual void EditDeleteElement(BaseElement* element) = 0;
  virtual void EditClear() = 0;
  virtual void ThemeSetActive(bool active) = 0;
  virtual void ThemeLoadProject(bool isNew) = 0;
};

// The effect viewer's selection and the two preview players.
class EffectsAndPreviews {
 public:
  virtual ~EffectsAndPreviews() = default;
  // The first selected record of the effect viewer, or null.
  virtual const tagPhoto* SelectedEffect() const = 0;
  virtual bool EffectPreviewShowing() const = 0;
  virtual bool PublishPreviewShowing() const = 0;
  virtual void StopEffectPreview() = 0;
  virtual void StopPublishPreview() = 0;
  virtual void ReplayPublishPreview() = 0;
  virtual void RefitPlayers() = 0;
  // Where a preview movie was last loaded: 0 nowhere yet, 1 the Transition Effect page, 2 the
  // Publish page.
  virtual int PreviewPageShown() const = 0;
};

}  // namespace tvr

namespace tvr {

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // An existing file chosen to open, or none when cancelled. filter is "text|pattern|...".
  virtual std::optional<std::u16string> OpenFile(std::u16string_view filter) = 0;
  // A file to save to (the dialog asks before overwriting), or none when cancelled.
  virtual std::optional<std::u16string> SaveFile(std::u16string_view filter, std::u16string_view defaultExtension) = 0;
};

// The browse viewer of the Browse page.
class PhotoBrowser {
 public:
  virtual ~PhotoBrowser() = default;
  virtual void Clear() = 0;
  virtual void AddPhotos(std::vector<tagPhoto> photos) = 0;
  virtual void SortByName() = 0;
  virtual std::vector<const tagPhoto*> Selected() const = 0;
  virtual std::vector<const tagPhoto*> All() const = 0;
};

}  // namespace tvr
