#pragma once
// The fixed-layout records that cross library borders by address between the project library
// and its callers. Callers allocate them; the project library only copies into and out of them,
// except where it returns a pointer into a project. Text fields are NUL-terminated UTF-16; the
// array lengths count the NUL.

#include <cstdint>

#include "common/filter_param.h"

// One styled text: the project title, a photo's title, description and captions, the prelude and
// end-title texts, and a text element.
struct TextItem {
  char16_t text[1024];
  std::int32_t align;       // horizontal alignment, meaning set by the users of the record
  std::int32_t valign;      // vertical alignment, likewise
  char16_t font_name[128];  // "Arial" in a new item
  std::int32_t font_color;  // 0x00BBGGRR
  std::int32_t font_size;
  char16_t effect[64];  // text effect name, "" for none
  std::int32_t style;   // TextStyle bits
  // Placement; captions use area[0] as x and area[1] as y in 1/10000 of the picture's size.
  std::int32_t area[4];
  std::int32_t depth;  // stacking order of a caption
};

// The bits of TextItem::style.
enum TextStyle : std::int32_t {
  kTextBold = 1 << 0,
  kTextItalic = 1 << 1,
  kTextSmooth = 1 << 2,
  kTextShadow = 1 << 3,
  kTextUnderline = 1 << 4,
  kTextStrike = 1 << 5,
};

// One background-music item, or the recorded narration of a photo.
struct AudioItem {
  char16_t filename[1024];  // sound file path
  std::int32_t reserved;    // kept and copied, never interpreted
  double begin_time;        // start in the show, seconds; -1.0 in a new item
  double physical_begin;    // start position inside the file, seconds
  double length;            // seconds to play; -1.0 = the whole file
  double offset;            // pause before the item, seconds
  std::int32_t volume;      // percent; 100 in a new item
  // The sound held in memory (a recorded narration), null when the item refers to a file. On
  // input the bytes stay the caller's (the project keeps a copy); on output it points into the
  // project and stays valid until the item changes or its element or project is destroyed.
  const std::uint8_t* data;
  std::int32_t data_size;  // bytes at data; a negative size counts as no data
};

// The transition into a photo from the photo before it.
struct TransParam {
  char16_t strTransID[64];  // transition effect id
  double duration;          // seconds; used when the transition is applied, not stored in files
  std::int32_t p1;
  std::int32_t p2;
  std::int32_t p3;
  std::int32_t p4;
  std::int32_t p5;
  double p6;
  double p7;
};

// The export settings of a project; a new project holds 5, 5, 640, 480, 15, 0, 0, 0, 1, 0.
struct ExportSettings {
  std::int32_t photo_quality;
  std::int32_t music_quality;
  std::int32_t width;  // slide size in pixels
  std::int32_t height;
  std::int32_t frame_rate;  // frames per second
  std::int32_t loop_play;   // 0: the movie loops; non-zero: it stops and offers a replay button
  std::int32_t export_type;  // ExportType
  std::int32_t background_color;  // 0x00BBGGRR; a value read from a file has 0xFF in its top byte
  std::int32_t control_flag;      // 1: add the player control bar
  std::int32_t reserved;          // kept and copied
};

enum ExportType : std::int32_t { kExportSwf = 0, kExportExe = 1, kExportHtml = 2 };

// The chosen theme template; a new project holds "", {100, 60, 300, 240}, {40, 250, 300, 280},
// {720, 540}.
struct TemplateData {
  char16_t id[64];
  std::int32_t photo_area[4];
  std::int32_t text_area[4];
  std::int32_t scene_size[2];
};

// The texts of the opening movie.
struct PreludeData {
  char16_t template_[64];  // theme template of the opening movie ("template" is a C++ keyword)
  TextItem title;          // the project title
  TextItem director;
  TextItem starring;
  TextItem motive;
};

// The texts of the ending movie.
struct EndTitleData {
  char16_t template_[64];
  TextItem starring;
};

// The data of PFN_INSERT_IMAGES: valid only while that notification is delivered.
struct InsertImagesRequest {
  const char16_t* const* paths;  // count NUL-terminated UTF-16 paths
  std::int32_t count;
  std::int32_t insert_mode;  // handed on to the storyline control (7 from the main program, 10 from a drop)
};
