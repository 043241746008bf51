#pragma once
// TPhotoViewer: the control that hosts a thumbnail viewer (Viewra) on the Browse and Transition
// Effect pages. It owns the records the viewer shows, passes its settings on, and turns the
// viewer's PVM_ messages to its platform window into events. It serves the Browse page's
// presenter as its PhotoBrowser and the Transition Effect page as the effect list.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/photo_record.h"
#include "common/transition_records.h"
#include "main_host.h"
#include "notifications.h"
#include "platform/window.h"

class QvViewer;

namespace tvr {

// Copies the host's fields of a record: index, caption, the viewer's data, module, flags,
// image id, path, name, kind and effect data; the ids, state, source and mark of the target
// become 0 and its reserved field stays. The texts are copied, so either record may go first.
void CopyPhoto(const tagPhoto& source, tagPhoto& target);

// A list that owns its records, in the order added.
class TPhotoList {
 public:
  std::size_t Count() const { return records_.size(); }
  tagPhoto* GetPhoto(std::size_t index) const { return records_.at(index).get(); }
  void AppendPhoto(std::unique_ptr<tagPhoto> record) { records_.push_back(std::move(record)); }
  // A zero-filled record appended to the list.
  tagPhoto& NewPhoto();
  void ClearPhotos();
  // The records handed out: the list is empty afterwards.
  std::vector<std::unique_ptr<tagPhoto>> TakeAll() { return std::exchange(records_, {}); }
  std::vector<tagPhoto*> Pointers() const;

 private:
  std::vector<std::unique_ptr<tagPhoto>> records_;
};

// The events of the control; an empty one is skipped.
struct PhotoViewerEvents {
  std::function<void(int index)> QvOnFocusChanged;
  std::function<void(int index)> QvOnPhotoDbClick;
  // Shift holds Qt::ShiftModifier, ControlModifier and AltModifier; x, y on the screen.
  std::function<void(int index, Qt::KeyboardModifiers shift, int x, int y)> QvOnPhotoRightClick;
  std::function<void(int index, bool& preventEdit)> QvOnCaptionChanging;
  std::function<void(int index, std::u16string_view newCaption, bool& canChange)> QvOnCaptionChanged;
  std::function<void(int index, std::string_view newCaption, bool& canChange)> QvOnCaptionChangedA;
  std::function<void(int x, int y)> QvOnHeaderRightClick;
  std::function<void(int index, bool descending)> QvOnPhotoSorted;
  std::function<void()> QvOnViewCreated;
  std::function<void()> QvOnPhotoListSelected;
  std::function<void(int index, int code)> QvOnPhotoChanged;
  std::function<void()> QvOnOrderChanged;
  std::function<void(int key)> QvOnAccelKey;
};

class TPhotoViewer final : public QWidget, public PhotoBrowser {
 public:
  // Throws std::runtime_error("Failed to InitQvPhotoViewer .") when the viewer library refuses.
  // The viewer itself is made when the control is first shown (or by CreateViewer).
  explicit TPhotoViewer(QWidget* parent = nullptr);
  ~TPhotoViewer() override;

  PhotoViewerEvents events;

  // Settings; a change reaches a viewer that exists at once, except the last three, which are
  // read when the viewer is made.
  void SetQvViewStyle(std::int32_t value);
  void SetQvViewSize(std::int32_t value);
  void SetQvCanDrag(bool value);
  void SetQvCanChangOrder(bool value);
  void SetQvQualityHigh(bool value);
  void SetQvShowPhotoHint(bool value);
  void SetQvHintLabel(bool value);
  void SetQvPreview(bool value);
  void SetQvNoLabel(bool value);
  void SetQvHorzScroll(bool value) { settings_.horzScroll = value; }
  void SetQvUseHBitmap(bool value) { settings_.useHBitmap = value; }
  void SetQvSingleSelect(bool value) { settings_.singleSelect = value; }

  // Makes the viewer when there is none yet; QvOnViewCreated fires. Called when first shown.
  void CreateViewer();
  QvViewer* Instance() const { return instance_; }
  HWND Window() const { return window_; }
  HWND ViewerWindow() const { return viewer_window_; }
  bool Editing() const { return editing_; }

  // Forgets every record.
  void ClearViewer(const char16_t* text = nullptr);
  // Adds the list's records: copies with copy set (the caller keeps its list), else the records
  // themselves (the list is left empty). Each gets the next id.
  void AddPhotos(TPhotoList& list, bool copy);
  // Adds one record that shows the picture imageId (from AddImage). Throws
  // std::invalid_argument("Photo = Nil") for a null record.
  void AddPhoto(std::unique_ptr<tagPhoto> record, std::int32_t imageId);
  std::int32_t SortPhotos(std::int32_t a, std::int32_t b);
  // The selected records in the order added; valid until the next call or change of the list.
  const std::vector<tagPhoto*>& GetSelectedPhotos();
  std::int32_t AddImage(const TTranThumbnail* bitmap);
  const TPhotoList& Photos() const { return photos_; }

  // The effect viewer: the first selected record, or null.
  const tagPhoto* SelectedEffect() const;

  // PhotoBrowser: the Browse page's view of the control. Selected and All come in the order
  // shown (sorted by name), as the user sees them.
  void Clear() override { ClearViewer(); }
  void AddPhotos(std::vector<tagPhoto> photos) override;
  void SortByName() override { SortPhotos(0, 0); }
  std::vector<const tagPhoto*> Selected() const override;
  std::vector<const tagPhoto*> All() const override;

  // The platform window's procedure: the viewer's messages.
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  struct Settings {
    std::int32_t viewStyle = 0, viewSize = 0;
    bool canDrag = false, canChangOrder = false, qualityHigh = false, showPhotoHint = false, hintLabel = false,
         preview = false, noLabel = false, horzScroll = false, useHBitmap = false, singleSelect = false;
  };
  // Stores a changed setting and hands it to the viewer.
  template <typename T>
  void Change(T& field, T value, void (*pass)(QvViewer*, std::int32_t));
  void ShowAll();
  // The window was taken from its parent, or given a new one.
  void DestroyWnd();
  void CreateWnd();
  bool SwallowsKey(const QKeyEvent& event) const;
  std::vector<const tagPhoto*> InShownOrder(bool selectedOnly) const;

  HWND window_ = nullptr;
  Settings settings_;
  QvViewer* instance_ = nullptr;
  HWND viewer_window_ = nullptr;
  HWND inner_window_ = nullptr;
  bool detached_ = false;
  bool editing_ = false;
  TPhotoList photos_;
  std::vector<tagPhoto*> selection_;  // borrowed from photos_
  std::int32_t next_id_ = 0;
};

// The two viewers of the main window, set up as their pages want them: the Browse page's
// (large thumbnails, dragging) and the Transition Effect page's (effect pictures, one selected).
enum class PhotoViewerKind { Browse, Effects };
// A new control, owned by parent (by the caller when parent is null). Throws as TPhotoViewer does.
TPhotoViewer* CreatePhotoViewer(QWidget* parent, PhotoViewerKind kind);

// Fills the effect viewer from the transition library: every effect with its picture, name,
// caption and data, then sorted. False when an effect cannot be read (the ones before it stay).
bool LoadTransitionEffects(TPhotoViewer& viewer, const EffectCatalog& catalog);

}  // namespace tvr
