/*
 * Records what the code under test asks of its surroundings and answers from values the test sets
 * beforehand. The methods here that act or ask append to the one list, calls, so a test can check
 * the order across message boxes, storyline, dialogs and photo browser. Selected and All only read
 * the browser's state and leave no entry.
 */
#include "main_fakes.h"

#include <algorithm>

#include "common/timeline.h"
#include "platform/text.h"

namespace tvr::testing {

BoxAnswer FakeHost::Show(std::u16string_view text, std::u16string_view caption, BoxIcon, BoxButtons) {
  calls.push_back("box:" + platform::ToUtf8(text) + "|" + platform::ToUtf8(caption));
  // With one queued answer, the first box gets it and the second gets Ok.
  if (answers.empty()) return BoxAnswer::Ok;
  const BoxAnswer answer = answers.front();
  answers.pop_front();
  return answer;
}

// Only the code is recorded; both parameters are dropped. Codes other than the two queries return
// 0.
std::int32_t FakeHost::Command(int code, std::uintptr_t, std::intptr_t) {
  calls.push_back("timeline:" + std::to_string(code));
  if (code == TLC_QUERY_CAN_APPLY) return can_apply ? 1 : 0;
  if (code == TLC_QUERY_CAN_PREVIEW) return can_preview ? 1 : 0;
  return 0;
}

// The element is logged by its address in decimal and never dereferenced, so an expected entry has
// to be built from the same pointer.
void FakeHost::EditSetElement(BaseElement* element) {
  calls.push_back("TESetElement(" + std::to_string(reinterpret_cast<std::uintptr_t>(element)) + ")");
}

void FakeHost::EditDeleteElement(BaseElement* element) {
  calls.push_back("TEDelElement(" + std::to_string(reinterpret_cast<std::uintptr_t>(element)) + ")");
}

std::optional<std::u16string> FakeHost::OpenFile(std::u16string_view filter) {
  calls.push_back("open dialog:" + platform::ToUtf8(filter));
  // An empty queue acts as a cancelled dialog. A queued nullopt does too, which lets a test cancel
  // one dialog and answer the next. SaveFile draws from the same queue, so answers go in the order
  // the dialogs open.
  if (chosen_files.empty()) return std::nullopt;
  auto chosen = chosen_files.front();
  chosen_files.pop_front();
  return chosen;
}

std::optional<std::u16string> FakeHost::SaveFile(std::u16string_view, std::u16string_view extension) {
  calls.push_back("save dialog:" + platform::ToUtf8(extension));
  if (chosen_files.empty()) return std::nullopt;
  auto chosen = chosen_files.front();
  chosen_files.pop_front();
  return chosen;
}

void FakeHost::Clear() {
  calls.push_back("ClearViewer");
  browser_photos.clear();
  // The selection holds indexes into browser_photos; left behind, they would make at() throw in
  // Selected.
  browser_selection.clear();
}

void FakeHost::AddPhotos(std::vector<tagPhoto> photos) {
  calls.push_back("AddPhotos(" + std::to_string(photos.size()) + ")");
  for (tagPhoto& photo : photos) browser_photos.push_back(std::move(photo));
}

void FakeHost::SortByName() {
  calls.push_back("SortPhotos");
  std::stable_sort(browser_photos.begin(), browser_photos.end(),
                   [](const tagPhoto& a, const tagPhoto& b) { return a.caption < b.caption; });
}

// The pointers lead into browser_photos and hold only until that vector is changed.
std::vector<const tagPhoto*> FakeHost::Selected() const {
  std::vector<const tagPhoto*> selected;
  for (std::size_t index : browser_selection) selected.push_back(&browser_photos.at(index));
  return selected;
}

std::vector<const tagPhoto*> FakeHost::All() const {
  std::vector<const tagPhoto*> all;
  for (const tagPhoto& photo : browser_photos) all.push_back(&photo);
  return all;
}

std::vector<std::string> FakeHost::Actions() const {
  std::vector<std::string> actions;
  for (const std::string& call : calls) {
    // Drops the two state queries, so tests needn't depend on how often the code asks them; other
    // storyline commands stay.
    if (call != "timeline:" + std::to_string(TLC_QUERY_CAN_APPLY) &&
        call != "timeline:" + std::to_string(TLC_QUERY_CAN_PREVIEW))
      actions.push_back(call);
  }
  return actions;
}

}  // namespace tvr::testing
