#pragma once
// Recording fakes of the main window's outside interfaces.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "common/photo_record.h"
#include "main_host.h"

namespace tvr::testing {

class FakeHost : public MessageBoxes,
                 public StorylineCommands,
                 public PagePanels,
                 public EffectsAndPreviews,
                 public FileDialogs,
                 public PhotoBrowser {
 public:
  // Calls in order, e.g. "box:Up to a total of 200 photos !|Information", "timeline:5011",
  // "TESetElement", "THSetActive(0)".
  std::vector<std::string> calls;
  std::deque<BoxAnswer> answers;  // next answers of message boxes (Ok when empty)
  bool can_apply = false;
  bool can_preview = false;
  bool effect_selected = false;
  bool effect_preview_showing = false;
  bool publish_preview_showing = false;
  int preview_page = 0;
  tagPhoto effect{};
  std::deque<std::optional<std::u16string>> chosen_files;  // next answers of file dialogs (none when empty)
  std::vector<tagPhoto> browser_photos;                    // the browse viewer's records
  std::vector<std::size_t> browser_selection;              // indexes into browser_photos

  BoxAnswer Show(std::u16string_view text, std::u16string_view caption, BoxIcon icon, BoxButtons buttons) override;
  std::int32_t Command(int code, std::uintptr_t wParam, std::intptr_t lParam) override;
  void EditSetElement(BaseElement* element) override;
  void EditDeleteElement(BaseElement* element) override;
  void EditClear() override { calls.push_back("TEClear"); }
  void ThemeSetActive(bool active) override { calls.push_back(active ? "THSetActive(1)" : "THSetActive(0)"); }
  void ThemeLoadProject(bool isNew) override { calls.push_back(isNew ? "THLoadProject(1)" : "THLoadProject(0)"); }
  const tagPhoto* SelectedEffect() const override { return effect_selected ? &effect : nullptr; }
  bool EffectPreviewShowing() const override { return effect_preview_showing; }
  bool PublishPreviewShowing() const override { return publish_preview_showing; }
  void StopEffectPreview() override { calls.push_back("StopEffectPreview"); }
  void StopPublishPreview() override { calls.push_back("StopPublishPreview"); }
  void ReplayPublishPreview() override { calls.push_back("ReplayPublishPreview"); }
  void RefitPlayers() override { calls.push_back("RefitPlayers"); }
  int PreviewPageShown() const override { return preview_page; }
  void Redraw() override { calls.push_back("Redraw"); }
  std::optional<std::u16string> OpenFile(std::u16string_view filter) override;
  std::optional<std::u16string> SaveFile(std::u16string_view filter, std::u16string_view extension) override;
  void Clear() override;
  void AddPhotos(std::vector<tagPhoto> photos) override;
  void SortByName() override;
  std::vector<const tagPhoto*> Selected() const override;
  std::vector<const tagPhoto*> All() const override;

  // The calls other than the storyline's queries.
  std::vector<std::string> Actions() const;
};

}  // namespace tvr::testing
