// The flat interface over the viewer widgets of the process.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <unordered_map>

#include "ostrana/ostrana.h"
#include "photo_grid.h"
#include "platform/border_guard.h"
#include "platform/qt/widget_window.h"
#include "platform/text.h"
#include "viewra/viewra.h"

// Turns plain C calls into calls on PhotoGrid widgets, with a QvViewer pointer as the caller's
// handle. QvPhotoViewerInstance creates a grid inside the host's widget and enters the handle in a
// table; the other calls that take a handle look it up there, do nothing when it is unknown or its
// grid is gone, and otherwise pass on to the grid. The parent widget owns the grid and the table
// owns the QvViewer, until QvPhotoViewerUnInstance deletes both. The table has no lock, so calls
// belong on the GUI thread.
class QvViewer {
 public:
  // Becomes null by itself when Qt deletes the grid along with its parent. The table entry then
  // stays until QvPhotoViewerUnInstance, and GridOf answers null for it.
  QPointer<viewra::PhotoGrid> grid;
};

namespace {

// The live instances (GUI thread only); an unknown handle is never dereferenced.
std::unordered_map<QvViewer*, std::unique_ptr<QvViewer>>& Instances() {
  static std::unordered_map<QvViewer*, std::unique_ptr<QvViewer>> instances;
  return instances;
}

viewra::PhotoGrid* GridOf(QvViewer* viewer) {
  const auto it = Instances().find(viewer);
  return it == Instances().end() ? nullptr : it->second->grid.data();
}

// Callers are C code, and an exception leaving a noexcept function ends the process, so the work
// goes through GuardedCall with the value to answer on failure.
template <typename Result, typename Call>
Result Guard(const char* function, Result fallback, Call&& call) noexcept {
  return platform::GuardedCall(&QVLog, "Viewra", function, fallback, std::forward<Call>(call));
}

// Runs change on the grid's settings when the instance is known.
template <typename Change>
void ChangeSetting(const char* function, QvViewer* viewer, Change&& change) {
  Guard(function, 0, [&] {
    if (viewra::PhotoGrid* grid = GridOf(viewer)) {
      // A changed copy of the whole set goes back to the grid, so the other fields keep their
      // values and ChangeSettings can still compare old with new.
      viewra::GridSettings settings = grid->Settings();
      change(settings);
      grid->ChangeSettings(settings);
    }
    return 0;
  });
}

}  // namespace

extern "C" {

std::int32_t InitQvPhotoViewer(std::uint32_t version, std::int32_t recordSize) {
  // Both must match: with another record size the grid would read the host's tagPhoto fields at
  // the wrong offsets.
  return version == kQvVersion && recordSize == kQvRecordSize ? 1 : 0;
}

QvViewer* QvPhotoViewerInstance(HWND* viewerWindow, HWND parent, std::int32_t width, std::int32_t height, void*,
                                std::int32_t viewStyle, std::int32_t viewSize, std::int32_t canDrag,
                                std::int32_t canChangOrder, std::int32_t showPhotoHint, std::int32_t hintLabel,
                                std::int32_t preview, std::int32_t noLabel, std::int32_t horzScroll,
                                std::int32_t useHBitmap, std::int32_t singleSelect) {
  return Guard("QvPhotoViewerInstance", static_cast<QvViewer*>(nullptr), [&]() -> QvViewer* {
    QWidget* parentWidget = platform::WidgetOfWindow(parent);
    if (parentWidget == nullptr) return nullptr;
    // qualityHigh has no parameter here and stays false until QvSetQualityHigh.
    viewra::GridSettings settings;
    settings.viewStyle = viewStyle;
    settings.viewSize = viewSize;
    settings.canDrag = canDrag != 0;
    settings.canChangeOrder = canChangOrder != 0;
    settings.showPhotoHint = showPhotoHint != 0;
    settings.hintLabel = hintLabel != 0;
    settings.preview = preview != 0;
    settings.noLabel = noLabel != 0;
    settings.horzScroll = horzScroll != 0;
    settings.useHBitmap = useHBitmap != 0;
    settings.singleSelect = singleSelect != 0;
    auto viewer = std::make_unique<QvViewer>();
    // The parent plays two parts: its widget owns the grid in Qt's tree, and its window receives
    // the PVM_ messages.
    viewer->grid = new viewra::PhotoGrid(parentWidget, parent, settings);
    viewer->grid->setGeometry(0, 0, std::max(0, width), std::max(0, height));
    viewer->grid->show();
    if (viewerWindow) *viewerWindow = viewer->grid->Window();
    // Taken before the move below, which leaves viewer empty.
    QvViewer* handle = viewer.get();
    Instances().emplace(handle, std::move(viewer));
    // The host hears of the new window before this function returns, so its handler can't count on
    // having the QvViewer handle yet.
    platform::SendMessage(parent, PVM_VIEW_WINDOW, reinterpret_cast<WPARAM>(handle->grid->Window()), 0);
    return handle;
  });
}

void QvParentRecreated(QvViewer* viewer, HWND parent) {
  Guard("QvParentRecreated", 0, [&] {
    viewra::PhotoGrid* grid = GridOf(viewer);
    QWidget* parentWidget = platform::WidgetOfWindow(parent);
    if (grid == nullptr || parentWidget == nullptr) return 0;
    // setParent hides a widget, which is why show() follows. The grid object stays the same, and
    // with it the records and selection.
    if (grid->parentWidget() != parentWidget) grid->setParent(parentWidget);
    grid->SetHost(parent);
    grid->setGeometry(parentWidget->rect());
    grid->show();
    return 0;
  });
}

void QvPhotoViewerReSize(QvViewer* viewer) {
  Guard("QvPhotoViewerReSize", 0, [&] {
    viewra::PhotoGrid* grid = GridOf(viewer);
    if (grid && grid->parentWidget()) grid->setGeometry(grid->parentWidget()->rect());
    return 0;
  });
}

void QvPhotoViewerUnInstance(QvViewer* viewer) {
  Guard("QvPhotoViewerUnInstance", 0, [&] {
    const auto it = Instances().find(viewer);
    if (it == Instances().end()) return 0;
    // The grid's destructor takes it out of its parent's children, so Qt won't delete it again. If
    // the parent went first, the pointer is null and delete does nothing.
    delete it->second->grid.data();
    Instances().erase(it);
    return 0;
  });
}

void QvClearPhotoViewer(QvViewer* viewer, const char16_t*) {
  Guard("QvClearPhotoViewer", 0, [&] {
    if (viewra::PhotoGrid* grid = GridOf(viewer)) grid->Clear();
    return 0;
  });
}

void QvBeginUpdate(QvViewer* viewer) {
  // Raises a counter in the grid, so nested begins add up.
  if (viewra::PhotoGrid* grid = GridOf(viewer)) grid->BeginUpdate();
}

void QvEndUpdate(QvViewer* viewer) {
  Guard("QvEndUpdate", 0, [&] {
    if (viewra::PhotoGrid* grid = GridOf(viewer)) grid->EndUpdate();
    return 0;
  });
}

void QvPhotoViewerAdd(QvViewer* viewer, tagPhoto* const* photos, std::int32_t count) {
  Guard("QvPhotoViewerAdd", 0, [&] {
    viewra::PhotoGrid* grid = GridOf(viewer);
    if (grid == nullptr) return 0;
    std::vector<tagPhoto*> records;
    // Copies the pointers, not the records: the host must keep each tagPhoto alive while the grid
    // shows it. A null array or a count of zero or less gives an empty list.
    if (photos != nullptr && count > 0) records.assign(photos, photos + count);
    // Record indexes count what is left after this: from {A, null, B}, B gets index 1.
    std::erase(records, nullptr);
    grid->SetRecords(std::move(records));
    return 0;
  });
}

std::int32_t QvAddImage1(QvViewer* viewer, const TTranThumbnail* bitmap, const TTranThumbnail*) {
  return Guard("QvAddImage1", 0, [&] {
    viewra::PhotoGrid* grid = GridOf(viewer);
    if (grid == nullptr || bitmap == nullptr) return 0;
    // Ids start at 1, which leaves 0 free to mean that no picture was added.
    return grid->AddImage(bitmap->Pixels, bitmap->Width, bitmap->Height);
  });
}

std::int32_t QvSortPhoto(QvViewer* viewer, std::int32_t, std::int32_t descending) {
  return Guard("QvSortPhoto", 0, [&] {
    viewra::PhotoGrid* grid = GridOf(viewer);
    if (grid == nullptr) return 0;
    // The middle parameter is ignored: the order is by caption whatever the host passes.
    grid->Sort(descending != 0);
    return 1;
  });
}

void QvSetViewStyle(QvViewer* viewer, std::int32_t value) {
  // Style and size pass through as given, without a range check here; the switches below turn any
  // nonzero value into true.
  ChangeSetting("QvSetViewStyle", viewer, [&](viewra::GridSettings& s) { s.viewStyle = value; });
}
void QvSetViewSize(QvViewer* viewer, std::int32_t value) {
  ChangeSetting("QvSetViewSize", viewer, [&](viewra::GridSettings& s) { s.viewSize = value; });
}
void QvSetCanDrag(QvViewer* viewer, std::int32_t value) {
  ChangeSetting("QvSetCanDrag", viewer, [&](viewra::GridSettings& s) { s.canDrag = value != 0; });
}
void QvSetCanChangOrder(QvViewer* viewer, std::int32_t value) {
  ChangeSetting("QvSetCanChangOrder", viewer, [&](viewra::GridSettings& s) { s.canChangeOrder = value != 0; });
}
void QvSetQualityHigh(QvViewer* viewer, std::int32_t value) {
  ChangeSetting("QvSetQualityHigh", viewer, [&](viewra::GridSettings& s) { s.qualityHigh = value != 0; });
}
void QvSetShowPhotoHint(QvViewer* viewer, std::int32_t value) {
  ChangeSetting("QvSetShowPhotoHint", viewer, [&](viewra::GridSettings& s) { s.showPhotoHint = value != 0; });
}
void QvSeHintLabel(QvViewer* viewer, std::int32_t value) {
  ChangeSetting("QvSeHintLabel", viewer, [&](viewra::GridSettings& s) { s.hintLabel = value != 0; });
}
void QvSetPreview(QvViewer* viewer, std::int32_t value) {
  ChangeSetting("QvSetPreview", viewer, [&](viewra::GridSettings& s) { s.preview = value != 0; });
}
void QvSetNoLabel(QvViewer* viewer, std::int32_t value) {
  ChangeSetting("QvSetNoLabel", viewer, [&](viewra::GridSettings& s) { s.noLabel = value != 0; });
}

void LogLog(const char* text) {
  // The converted string is a temporary that lives until QVOutput returns, so its pointer is valid
  // for the length of the call.
  if (text) QVOutput(platform::ToUtf16(text).c_str());
}

}  // extern "C"
