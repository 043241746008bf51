#pragma once
// What a drag from the photo viewer carries to the storyline: copies of the dragged viewer
// records. The storyline also takes picture files dragged from a file manager.

#include <QMimeData>
#include <vector>

#include "common/photo_record.h"

namespace storyline {

inline constexpr char kPhotoRecordsMime[] = "application/x-tavrino-photo-records";

class PhotoRecordsMimeData final : public QMimeData {
 public:
  explicit PhotoRecordsMimeData(std::vector<tagPhoto> records) : records_(std::move(records)) {
    setData(kPhotoRecordsMime, QByteArray());
  }
  const std::vector<tagPhoto>& Records() const { return records_; }

 private:
  std::vector<tagPhoto> records_;
};

}  // namespace storyline
