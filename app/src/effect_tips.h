#pragma once
// The tip line of the Transition Effect page: what the area under the mouse does.

#include <string>

namespace tvr {

enum class TipArea { EffectList, PreviewArea, Storyline };

class EffectTips {
 public:
  // The tip shown at first.
  EffectTips();

  // The mouse entered or left an area; page is the page shown. The storyline changes the tip only
  // while the Transition Effect page is shown.
  void Enter(TipArea area, int page);
  void Leave(TipArea area, int page);
  const std::u16string& Text() const { return text_; }

 private:
  std::u16string text_;
};

}  // namespace tvr
