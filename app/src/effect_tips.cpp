/*
 * Picks the tip line from the area the mouse is over, with one replaceable text as its only state.
 */
#include "effect_tips.h"

#include "commands.h"
#include "main_state.h"

namespace tvr {

EffectTips::EffectTips()
    : text_(u"Drag the transition effect icon and drop it between the two neighboring photos in the Storyline.") {}

void EffectTips::Enter(TipArea area, int page) {
  switch (area) {
    case TipArea::EffectList:
      text_ = UiText(u"FUI_DBLCLICKTRANICON");
      break;
    case TipArea::PreviewArea:
      text_ = UiText(u"FUI_PREVIEWSELECT");
      break;
    case TipArea::Storyline:
      if (page == kPageEffect) text_ = UiText(u"FUI_MODIFYTLPARAM");
      break;
  }
}

// Mirrors Enter: leaving the storyline on another page changes nothing, because entering it there
// set no tip.
void EffectTips::Leave(TipArea area, int page) {
  if (area != TipArea::Storyline || page == kPageEffect) text_ = UiText(u"FUI_TRANSEFTTIP");
}

}  // namespace tvr
