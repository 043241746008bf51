#pragma once
// The records of the text-effect library (Glyphra): one animated caption of a photo, and the
// lines of a photo's description in the caption movie.
//
// Callers allocate the records and pass them by value. Texts are the caller's own
// `const char16_t*`, only read during the call (null counts as empty). Movie and texts are real
// pointers into the one SWF library's objects, owned by the caller's movie.

#include <cstdint>

namespace swf {
class TFlashMovie;
class TFlashText;
}  // namespace swf

inline constexpr int kTextEffectNameSize = 64;
inline constexpr int kTxtEffectLines = 10;

// One caption (a "funny text") to animate.
struct tagFTxtEffect {
  char16_t EffectName[kTextEffectNameSize];  // filled by the caption preview; the export job
                                             // leaves it zero and passes the name separately
  std::int32_t Reserved1[10];                // 0
  swf::TFlashMovie* Movie;                   // the movie the sprite is made in
  std::int32_t AreaWidth;                    // the picture area in pixels
  std::int32_t AreaHeight;
  std::int32_t Number;                       // the caption's number on its photo, from 1
  std::int32_t FrameCount;                   // frames of the animation, at least 1
  const char16_t* Text;                      // the caption; CR LF, CR and LF each end a line
  std::int32_t X;                            // where the caller places the sprite, in pixels
  std::int32_t Y;                            //   within the area
  std::int32_t Area2;                        // third and fourth value of the caption's TextItem
  std::int32_t Area3;                        //   area, unchanged
  const char16_t* FontName;                  // null or empty: "Arial"
  std::int32_t FontColor;                    // 0x00BBGGRR; the top byte is ignored
  std::int32_t FontSize;                     // pixels
  std::int32_t Style;                        // TextStyle bits (bold and italic are used)
  std::int32_t Reserved2[4];                 // 0
};

// The lines of one photo's description in the caption movie.
struct tagTxtEffect {
  swf::TFlashMovie* Movie;                    // the caption movie
  swf::TFlashText* Lines[kTxtEffectLines];    // texts of that movie, lines 1 to 10; null after
                                              // the last
  std::int32_t LastLine;                      // line count - 1
  std::int32_t Reserved[2];                   // 0
  std::int32_t TextArea[4];                   // the job's caption area: left, top, right, bottom
  std::int32_t Depth;                         // the photo's base depth D
  std::int32_t FrameCount;                    // frames the effect adds, at least 1
};
