/*
 * Checks how the tip follows the mouse: on the effect page entering an area sets that area's tip,
 * leaving it brings back the page's general tip, and entering the next area without leaving the
 * last one replaces the tip, while a storyline visit on the browse page changes nothing.
 */
#include "effect_tips.h"

#include <gtest/gtest.h>

#include "main_state.h"
#include "platform/text.h"
#include "polylingo/polylingo.h"
#include "test_support.h"

namespace tvr {
namespace {

std::u16string Text(const char16_t* id) { return MLGetText(id); }

TEST(EffectTipsTest, FollowTheMouse) {
  MLInit(platform::ToUtf16((testing_support::SourceDir() / "res/Language").string()).c_str());
  ASSERT_TRUE(MLLoadLanguageResByName(u"English"));
  EffectTips tips;
  const std::u16string first = tips.Text();
  tips.Enter(TipArea::Storyline, kPageBrowse);
  tips.Leave(TipArea::Storyline, kPageBrowse);
  EXPECT_EQ(tips.Text(), first);

  tips.Enter(TipArea::EffectList, kPageEffect);
  EXPECT_EQ(tips.Text(), Text(u"FUI_DBLCLICKTRANICON"));
  // Comparing two lookups of one id could also pass without a proper text, so this looks at the
  // wording.
  EXPECT_NE(platform::ToUtf8(tips.Text()).find("preview"), std::string::npos);
  tips.Leave(TipArea::EffectList, kPageEffect);
  EXPECT_EQ(tips.Text(), Text(u"FUI_TRANSEFTTIP"));
  tips.Enter(TipArea::PreviewArea, kPageEffect);
  EXPECT_EQ(tips.Text(), Text(u"FUI_PREVIEWSELECT"));
  tips.Enter(TipArea::Storyline, kPageEffect);
  EXPECT_EQ(tips.Text(), Text(u"FUI_MODIFYTLPARAM"));
  tips.Leave(TipArea::Storyline, kPageEffect);
  EXPECT_EQ(tips.Text(), Text(u"FUI_TRANSEFTTIP"));
}

}  // namespace
}  // namespace tvr
