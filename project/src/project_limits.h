#pragma once
// Bounds on what one project may hold, so that neither a hostile file nor a wrong layer number
// makes the library allocate without end. They lie far above what the program makes (at most
// 200 photos on one layer).

#include <cstddef>
#include <cstdint>

namespace projara {

inline constexpr std::int32_t kMaxLayers = 256;
inline constexpr std::size_t kMaxElementsRead = 10'000;  // per file, all layers together
inline constexpr std::size_t kMaxFiltersRead = 1'000;    // per photo
inline constexpr std::size_t kMaxCaptionsRead = 1'000;   // per photo
inline constexpr std::size_t kMaxMusicItemsRead = 1'000;
inline constexpr std::size_t kMaxTextCharsRead = 65'536;       // any one text or attribute
inline constexpr std::size_t kMaxNarrationBytes = 64u << 20;   // one narration held in a file
inline constexpr std::uint64_t kMaxProjectFileBytes = 1ull << 30;

}  // namespace projara
