#pragma once
// The records of the transition and theme library (Tessivo): what the main program reads of its
// effect list, the transition one export step asks it to build, and the parameters of a theme
// template with its opening and closing pages.
//
// Callers allocate every record. Texts Tessivo fills go into fixed NUL-terminated UTF-16 arrays
// (their lengths count the NUL); texts a caller passes in are its own `const char16_t*` and are
// only read during the call. Movie, visuals and images are real pointers into the one SWF
// library's objects, owned by the caller's movie.

#include <cstdint>

namespace swf {
class TFlashImage;
class TFlashMovie;
class TFlashVisualObject;
}  // namespace swf

inline constexpr int kTranNameSize = 64;      // effect and template ids
inline constexpr int kTranCaptionSize = 128;  // texts shown to the user, font names
inline constexpr int kTranPathSize = 1024;    // movie paths

// A thumbnail Tessivo draws for an effect: Width x Height 32-bit pixels 0xAARRGGBB (opaque), row
// by row from the top, no padding between rows (QImage::Format_ARGB32 on this platform). The
// pixels belong to Tessivo and stay valid and unchanged until the process ends.
struct TTranThumbnail {
  const std::uint32_t* Pixels;
  std::int32_t Width;
  std::int32_t Height;
};

// One transition effect as the main program lists it.
struct TranEffectDataForUI {
  char16_t Name[kTranNameSize];            // the id stored as a transition's strTransID
  char16_t Description[kTranCaptionSize];  // a short sentence on what the effect does
  TTranThumbnail Thumbnail;                // the effect's picture in the lists
  char16_t Caption[kTranCaptionSize];      // the text shown under the thumbnail
  std::int32_t EffectData;                 // a number of the effect, handed on to the storyline
                                           // control and the photo viewer; never 0
};

// The transition into one photo, as the export job fills it (passed by value).
struct tagSwitchEffect {
  std::int32_t Reserved0;                   // 0
  swf::TFlashMovie* Movie;                  // the picture movie being built (a pixel movie)
  swf::TFlashVisualObject* IncomingVisual;  // the incoming photo's shape
  swf::TFlashVisualObject* OutgoingVisual;  // the outgoing photo's shape (the first photo's own)
  const char16_t* Reserved1;                // empty or null
  const char16_t* Reserved2;                // empty or null
  float OutgoingScale;                      // where the outgoing photo's motion ended (0 for the
  swf::TFlashImage* OutgoingImage;          //   first photo): its scale, its picture,
  swf::TFlashImage* IncomingImage;
  std::int32_t OutgoingX;                   //   and its top-left corner in pixels
  std::int32_t OutgoingY;
  std::int32_t AreaWidth;                   // the picture area in pixels
  std::int32_t AreaHeight;
  std::int32_t ImageWidth;                  // the incoming picture in pixels
  std::int32_t ImageHeight;
  std::int32_t Depth;                       // the incoming photo's base depth D
  std::int32_t FrameCount;                  // frames the transition adds, at least 1
  float Scale;                              // AreaWidth / ImageWidth
  std::uint8_t IncomingStill;               // 1 when the incoming photo has no motion effect
  std::int32_t Reserved3[3];                // 0
};

// The layout of a theme template, all in pixels of its scene.
struct TemplateParam {
  std::int32_t PhotoArea[4];  // left, top, right, bottom of the picture area
  std::int32_t TextArea[4];   // left, top, right, bottom of the caption area
  std::int32_t FontSize;      // caption font size in pixels
  char16_t FontName[kTranCaptionSize];
  std::int32_t FontColor;     // 0x00BBGGRR
  std::int32_t SceneWidth;    // size of the whole movie
  std::int32_t SceneHeight;
};

// A theme template as GetTemplateParam fills it.
struct TTemplate {
  char16_t Name[kTranNameSize];           // the template id, handed to the page calls
  TemplateParam Param;
  char16_t MainMovie[kTranPathSize];      // absolute path of the template's main movie
  char16_t Caption[kTranCaptionSize];     // the name shown to the user
};

// An opening (prelude) or closing (end title) page of a template.
struct TPrelude {
  char16_t Name[kTranNameSize];           // the template id
  char16_t PageMovie[kTranPathSize];      // absolute path of the page movie
  char16_t Caption[kTranCaptionSize];     // the template's name shown to the user
};

// One installed template as the Theme page lists it.
struct TTemplateForUI {
  char16_t Name[kTranNameSize];           // the id GetTemplateParam takes
  char16_t Caption[kTranCaptionSize];     // the name shown to the user
};
