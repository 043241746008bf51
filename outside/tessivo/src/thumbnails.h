#pragma once
// The thumbnails of the transitions: each shows its effect under way, a warm outgoing photo and
// a blue incoming one, drawn once and kept for the life of the process.

#include <cstdint>
#include <span>

#include "common/transition_records.h"

namespace tessivo {

inline constexpr std::int32_t kThumbnailWidth = 80;
inline constexpr std::int32_t kThumbnailHeight = 60;

// The thumbnail of the transition at index in the table (drawn on first use, thread-safe); a
// thumbnail without pixels for an index out of range.
TTranThumbnail ThumbnailOf(std::size_t index) noexcept;

}  // namespace tessivo
