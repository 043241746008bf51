#pragma once
// Viewra: the thumbnail viewer that a host control embeds. The viewer is a window (a Qt widget
// with a platform window) made as a child of the host's window; it shows the host's tagPhoto
// records as a grid of thumbnails with captions, lets the user select, open, edit captions of and
// drag them, and tells the host what happens with the PVM_ messages below, sent synchronously to
// the host's window.
//
// The viewer reads and writes the records in place and keeps the pointers it is given until the
// next QvClearPhotoViewer or QvPhotoViewerAdd; the host keeps them alive until then. The viewer's
// own fields of a record: viewer_data[0] is the record's place in the shown (sorted) order, and
// bit 1 of state is the selection.
//
// Thumbnails of photo records are made from their paths on worker threads (the picture library's
// loader), the visible ones first; a picture that cannot be read shows a placeholder. Effect
// records show a picture the host supplied with QvAddImage1.
//
// Everything runs on the GUI thread of a program with a QApplication. A null or unknown instance
// makes every function do nothing and return 0. No function throws.

#include <cstdint>

#include "common/photo_record.h"
#include "common/transition_records.h"
#include "platform/window.h"

// The version and record size InitQvPhotoViewer accepts.
inline constexpr std::uint32_t kQvVersion = 0x02010105;
inline constexpr std::int32_t kQvRecordSize = 96;

// Messages the viewer sends to its host window (result 0 unless said otherwise).
inline constexpr UINT PVM_PHOTO_RIGHTCLICK = 1026;  // const QvPhotoClick*
inline constexpr UINT PVM_PHOTO_DBLCLICK = 1027;    // the record's index in the host's list
inline constexpr UINT PVM_LIST_SELECTED = 1028;     // the selection changed
inline constexpr UINT PVM_FOCUS_CHANGED = 1029;     // the focused record's index
// An in-place caption edit starts (wParam the index); a non-zero result prevents it.
inline constexpr UINT PVM_CAPTION_CHANGING = 1035;
// A caption edit ends with a new text: wParam the index, lParam the text (UTF-16 or UTF-8 for
// _A), valid during the message. A non-zero result accepts the text as the record's caption.
inline constexpr UINT PVM_CAPTION_CHANGED = 1036;
inline constexpr UINT PVM_CAPTION_CHANGED_A = 1037;
inline constexpr UINT PVM_HEADER_RIGHTCLICK = 1038;  // right click on the empty area
inline constexpr UINT PVM_PHOTO_SORTED = 1039;       // column, descending
inline constexpr UINT PVM_PHOTO_CHANGED = 1040;      // index, a kQvChanged code
inline constexpr UINT PVM_ORDER_CHANGED = 1041;
inline constexpr UINT PVM_ACCEL_KEY = 1042;          // Ctrl + a key: the Qt key code
inline constexpr UINT PVM_FOCUS_REQUEST = 1054;      // the viewer was clicked: the host takes the focus
inline constexpr UINT PVM_VIEW_WINDOW = 1055;        // wParam: the window that takes the keyboard
inline constexpr UINT PVM_EDIT_END = 1056;           // a caption edit was cancelled
inline constexpr UINT PVM_RESERVED = 1057;

// Codes of PVM_PHOTO_CHANGED.
inline constexpr LPARAM kQvChangedCaption = 1;

// Key flags of QvPhotoClick.
inline constexpr std::int32_t kQvKeyAlt = 1;
inline constexpr std::int32_t kQvKeyCtrl = 2;
inline constexpr std::int32_t kQvKeyShift = 4;

// The data of PVM_PHOTO_RIGHTCLICK, valid during the message.
struct QvPhotoClick {
  std::int32_t index;  // the record's index in the host's list
  std::int32_t keys;   // kQvKey bits held at the click
};

class QvViewer;

extern "C" {

// Non-zero when the viewer can serve this version and record size.
std::int32_t InitQvPhotoViewer(std::uint32_t version, std::int32_t recordSize);

// Makes a viewer as a child of parent (a platform window of a widget) filling width x height,
// and its window into *viewerWindow. control is the host's and only kept. The viewer sends
// PVM_VIEW_WINDOW to parent before this returns. Null when parent is no widget's window. Freed
// with QvPhotoViewerUnInstance.
QvViewer* QvPhotoViewerInstance(HWND* viewerWindow, HWND parent, std::int32_t width, std::int32_t height,
                                void* control, std::int32_t viewStyle, std::int32_t viewSize, std::int32_t canDrag,
                                std::int32_t canChangOrder, std::int32_t showPhotoHint, std::int32_t hintLabel,
                                std::int32_t preview, std::int32_t noLabel, std::int32_t horzScroll,
                                std::int32_t useHBitmap, std::int32_t singleSelect);
// The viewer's window was re-parented to parent: it fits itself to it and sends its messages there.
void QvParentRecreated(QvViewer* viewer, HWND parent);
// Fits the viewer to its parent's size.
void QvPhotoViewerReSize(QvViewer* viewer);
// Frees the viewer and its window.
void QvPhotoViewerUnInstance(QvViewer* viewer);
// Forgets every record (text is unused).
void QvClearPhotoViewer(QvViewer* viewer, const char16_t* text);
// Bracket a change of the list: the viewer redraws once at the end.
void QvBeginUpdate(QvViewer* viewer);
void QvEndUpdate(QvViewer* viewer);
// Shows exactly these records, in this order until sorted; the selection is read from the
// records' state bits.
void QvPhotoViewerAdd(QvViewer* viewer, tagPhoto* const* photos, std::int32_t count);
// Keeps a copy of a picture and returns its id (from 1), which records name in image_id; 0 for a
// null or empty picture. The mask is unused.
std::int32_t QvAddImage1(QvViewer* viewer, const TTranThumbnail* bitmap, const TTranThumbnail* mask);
// Sorts the shown records by caption (digits compared as numbers, case ignored), ascending
// unless descending is non-zero; column is unused. Sends PVM_PHOTO_SORTED; returns 1.
std::int32_t QvSortPhoto(QvViewer* viewer, std::int32_t column, std::int32_t descending);

// Settings (see TPhotoViewer): the size of the thumbnails (0 small to 3 large), whether records
// can be dragged out and reordered, smooth scaling of host pictures, tooltips, in-place caption
// editing turned off (noLabel). The style is kept for the host's sake; one style exists.
void QvSetViewStyle(QvViewer* viewer, std::int32_t value);
void QvSetViewSize(QvViewer* viewer, std::int32_t value);
void QvSetCanDrag(QvViewer* viewer, std::int32_t value);
void QvSetCanChangOrder(QvViewer* viewer, std::int32_t value);
void QvSetQualityHigh(QvViewer* viewer, std::int32_t value);
void QvSetShowPhotoHint(QvViewer* viewer, std::int32_t value);
void QvSeHintLabel(QvViewer* viewer, std::int32_t value);
void QvSetPreview(QvViewer* viewer, std::int32_t value);
void QvSetNoLabel(QvViewer* viewer, std::int32_t value);

// A trace line (UTF-8) to the debug output.
void LogLog(const char* text);

}  // extern "C"
