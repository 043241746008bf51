// The tag factory: the one table that maps tag codes to tag classes. A code without a row gets no
// object, and the reader keeps such a tag's bytes raw; a new tag class adds its row here.
#include <array>
#include <memory>

#include "swf/action_tags.h"
#include "swf/bitmap_tags.h"
#include "swf/button_tags.h"
#include "swf/control_tags.h"
#include "swf/font_tags.h"
#include "swf/morph_tags.h"
#include "swf/place_object.h"
#include "swf/shape_tags.h"
#include "swf/sound_tags.h"
#include "swf/sprite_tag.h"
#include "swf/swf_object.h"
#include "swf/text_tags.h"
#include "swf/video_tags.h"

namespace swf {

namespace {

using TagMaker = std::unique_ptr<TSWFObject> (*)();

template <class T>
std::unique_ptr<TSWFObject> Make() {
  return std::make_unique<T>();
}

struct TagClass {
  std::uint16_t code;
  TagMaker make;
};

constexpr TagClass kTagClasses[] = {
    // Control and display-list tags.
    {kTagEnd, &Make<TSWFEnd>},
    {kTagShowFrame, &Make<TSWFShowFrame>},
    {kTagPlaceObject, &Make<TSWFPlaceObject>},
    {kTagRemoveObject, &Make<TSWFRemoveObject>},
    {kTagSetBackgroundColor, &Make<TSWFSetBackgroundColor>},
    {kTagDoAction, &Make<TSWFDoAction>},
    {kTagProtect, &Make<TSWFProtect>},
    {kTagPlaceObject2, &Make<TSWFPlaceObject2>},
    {kTagRemoveObject2, &Make<TSWFRemoveObject2>},
    {kTagFrameLabel, &Make<TSWFFrameLabel>},
    {kTagExportAssets, &Make<TSWFExportAssets>},
    {kTagImportAssets, &Make<TSWFImportAssets>},
    {kTagEnableDebugger, &Make<TSWFEnableDebugger>},
    {kTagDoInitAction, &Make<TSWFDoInitAction>},
    {kTagEnableDebugger2, &Make<TSWFEnableDebugger2>},
    {kTagScriptLimits, &Make<TSWFScriptLimits>},
    {kTagSetTabIndex, &Make<TSWFSetTabIndex>},

    // Shape, bitmap and morph tags.
    {kTagDefineShape, &Make<TSWFDefineShape>},
    {kTagDefineShape2, &Make<TSWFDefineShape2>},
    {kTagDefineShape3, &Make<TSWFDefineShape3>},
    {kTagDefineBits, &Make<TSWFDefineBits>},
    {kTagJPEGTables, &Make<TSWFJPEGTables>},
    {kTagDefineBitsJPEG2, &Make<TSWFDefineBitsJPEG2>},
    {kTagDefineBitsJPEG3, &Make<TSWFDefineBitsJPEG3>},
    {kTagDefineBitsLossless, &Make<TSWFDefineBitsLossless>},
    {kTagDefineBitsLossless2, &Make<TSWFDefineBitsLossless2>},
    {kTagDefineMorphShape, &Make<TSWFDefineMorphShape>},

    // Font and text tags.
    {kTagDefineFont, &Make<TSWFDefineFont>},
    {kTagDefineText, &Make<TSWFDefineText>},
    {kTagDefineFontInfo, &Make<TSWFDefineFontInfo>},
    {kTagDefineText2, &Make<TSWFDefineText2>},
    {kTagDefineEditText, &Make<TSWFDefineEditText>},
    {kTagDefineFont2, &Make<TSWFDefineFont2>},
    {kTagDefineFontInfo2, &Make<TSWFDefineFontInfo2>},

    // Sound, video, button and sprite tags.
    {kTagDefineButton, &Make<TSWFDefineButton>},
    {kTagDefineSound, &Make<TSWFDefineSound>},
    {kTagStartSound, &Make<TSWFStartSound>},
    {kTagDefineButtonSound, &Make<TSWFDefineButtonSound>},
    {kTagSoundStreamHead, &Make<TSWFSoundStreamHead>},
    {kTagSoundStreamBlock, &Make<TSWFSoundStreamBlock>},
    {kTagDefineButtonCxform, &Make<TSWFDefineButtonCxform>},
    {kTagDefineButton2, &Make<TSWFDefineButton2>},
    {kTagDefineSprite, &Make<TSWFDefineSprite>},
    {kTagSoundStreamHead2, &Make<TSWFSoundStreamHead2>},
    {kTagDefineVideoStream, &Make<TSWFDefineVideoStream>},
    {kTagVideoFrame, &Make<TSWFVideoFrame>},
};

}  // namespace

std::unique_ptr<TSWFObject> CreateTagObject(std::uint16_t tagCode) {
  // The table indexed by code, built once: a movie of many tags makes one object per tag.
  static const std::array<TagMaker, kMaxTagCode + 1> kByCode = [] {
    std::array<TagMaker, kMaxTagCode + 1> byCode{};
    for (const TagClass& tagClass : kTagClasses) byCode[tagClass.code] = tagClass.make;
    return byCode;
  }();
  if (tagCode > kMaxTagCode || !kByCode[tagCode]) return nullptr;
  return kByCode[tagCode]();
}

}  // namespace swf
