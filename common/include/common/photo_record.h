#pragma once
// One thumbnail entry of the photo viewer: a photo of a folder or a transition effect. The
// viewer keeps these records, and the storyline hands them to the timeline bridge when they are
// dropped on it. The texts are owned by the record, so a copy is a deep copy.

#include <array>
#include <cstdint>
#include <string>

// The kinds of record.
inline constexpr std::int32_t kPhotoKindPhoto = 0;
inline constexpr std::int32_t kPhotoKindEffect = 1000;

// Bit 1 of tagPhoto::state: the record is selected in the viewer.
inline constexpr std::int32_t kPhotoStateSelected = 2;

struct tagPhoto {
  std::int32_t index = 0;    // position in the list the host built (folder or plug-in order)
  std::u16string caption;    // shown under the thumbnail: a photo's file name, an effect's caption
  std::array<std::int32_t, 8> viewer_data{};  // the viewer's; never set by the host
  std::intptr_t module = 0;  // plug-in that holds an effect's picture; 0 for photos
  std::int32_t viewer_flags = 0;  // the viewer's
  std::int32_t image_id = 0;      // a host-supplied picture, 0 for photos read from path
  std::u16string path;            // full path of the picture file; empty for effects
  std::int32_t added_photo_id = 0;
  std::int32_t photo_id = 0;  // the number the viewer gave the record when it was added
  std::int32_t state = 0;     // kPhotoStateSelected, written by the viewer
  std::int32_t viewer_reserved = 0;  // the viewer's
  std::int32_t shown_image_id = 0;
  std::int32_t image_source = 0;  // 3 for a host-supplied picture, else 0
  std::int32_t mark = 0;
  std::u16string name;  // an effect's name (its transition id); empty for photos
  std::int32_t kind = kPhotoKindPhoto;
  std::intptr_t effect_data = 0;  // the plug-in's data of an effect; 0 for photos
};
