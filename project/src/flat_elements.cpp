// The flat functions of elements (BE, IE, TE) and the style tests (Is).

#include "flat_border.h"
#include "platform/format.h"
#include "platform/text.h"
#include "projara/projara.h"

using projara::Guard;
using projara::GuardVoid;
using projara::PhotoOf;
using projara::TextOf;
using projara::TextValue;

// This is the last stop for an error at the border, so a failure while formatting or logging is
// swallowed: leaving a noexcept function by exception would end the program.
void projara::LogBorderFailure(const char16_t* function, const char* what) noexcept {
  try {
    GlobalLogLine(platform::Format16(512, u"Projara: %s failed: %hs", function, what));
  } catch (...) {
  }
}

extern "C" {

// Null gives 0, which is also the value of kPhotoElement, so the result alone does not prove that
// there is a photo.
std::int32_t BEGetType(BaseElement* element) { return element ? element->Type() : 0; }

double BEGetBeginTime(BaseElement* element) { return element ? element->BeginTime() : 0.0; }

double BEGetEndTime(BaseElement* element) { return element ? element->EndTime() : 0.0; }

// Nothing here orders the two times, so the length is negative when the end lies before the begin.
double BEGetLength(BaseElement* element) { return element ? element->EndTime() - element->BeginTime() : 0.0; }

void BESetBeginTime(BaseElement* element, double seconds) {
  // The setter calls out to the observer, so it runs inside the guard; the getters around it only
  // read fields.
  GuardVoid(u"BESetBeginTime", [&] {
    if (element) element->SetBeginTime(seconds);
  });
}

void BESetEndTime(BaseElement* element, double seconds) {
  GuardVoid(u"BESetEndTime", [&] {
    if (element) element->SetEndTime(seconds);
  });
}

std::int32_t BEGetState(BaseElement* element) { return element ? element->State() : 0; }

// The pointer leads into the photo's own string: it lasts until the name is changed or the photo
// is deleted. A text element gives "" just as null does.
const char16_t* IEGetFileName(BaseElement* photo) {
  return PhotoOf(photo) ? PhotoOf(photo)->FileName().c_str() : u"";
}

void IESetFileName(BaseElement* photo, const char16_t* path) {
  GuardVoid(u"IESetFileName", [&] {
    if (PhotoOf(photo)) PhotoOf(photo)->SetFileName(platform::View16(path));
  });
}

const TransParam* IEGetHeadTrans(BaseElement* photo) { return PhotoOf(photo) ? PhotoOf(photo)->Head() : nullptr; }

// This record belongs to the next photo, so the pointer must not be kept once that photo is
// deleted or its head replaced.
const TransParam* IEGetTailTrans(BaseElement* photo) { return PhotoOf(photo) ? PhotoOf(photo)->Tail() : nullptr; }

const char16_t* IEGetTitle(BaseElement* photo) { return PhotoOf(photo) ? PhotoOf(photo)->Title().text.c_str() : u""; }

void IESetTitle(BaseElement* photo, const char16_t* text) {
  GuardVoid(u"IESetTitle", [&] {
    // Only the text of the title is replaced; its other fields stay, whereas IESetTitleTextItem
    // replaces the whole value.
    if (PhotoOf(photo)) PhotoOf(photo)->SetTitleText(platform::View16(text));
  });
}

void IESetTitleTextItem(BaseElement* photo, const TextItem* item) {
  GuardVoid(u"IESetTitleTextItem", [&] {
    if (PhotoOf(photo) && item) PhotoOf(photo)->SetTitle(TextValue::FromRecord(*item));
  });
}

std::int32_t IEGetTitleTextItem(BaseElement* photo, TextItem* item) {
  // When the result is 0 the caller's item has not been written, so it must not be read as a
  // title.
  if (!PhotoOf(photo) || !item) return 0;
  PhotoOf(photo)->Title().CopyOut(*item);
  return 1;
}

void IESetDescriptionTextItem(BaseElement* photo, const TextItem* item) {
  GuardVoid(u"IESetDescriptionTextItem", [&] {
    if (PhotoOf(photo) && item) PhotoOf(photo)->SetDescription(TextValue::FromRecord(*item));
  });
}

std::int32_t IEGetDescriptionTextItem(BaseElement* photo, TextItem* item) {
  if (!PhotoOf(photo) || !item) return 0;
  PhotoOf(photo)->Description().CopyOut(*item);
  return 1;
}

std::int32_t IEGetFilterCount(BaseElement* photo) {
  return PhotoOf(photo) ? static_cast<std::int32_t>(PhotoOf(photo)->Filters().size()) : 0;
}

std::int32_t IEGetFilterParam(BaseElement* photo, std::int32_t index, FilterParam* filter) {
  if (!PhotoOf(photo) || !filter) return 0;
  const auto& filters = PhotoOf(photo)->Filters();
  // The negative test has to stand before the cast, which would turn -1 into a huge unsigned
  // number.
  if (index < 0 || static_cast<std::size_t>(index) >= filters.size()) return 0;
  *filter = filters[static_cast<std::size_t>(index)];
  return 1;
}

std::int32_t IEAddFilter(BaseElement* photo, const FilterParam* filter) {
  return Guard(u"IEAddFilter", 0, [&] {
    // The lambda's result is the success flag; an exception gives 0 as well, through the guard's
    // fallback.
    if (!PhotoOf(photo) || !filter) return 0;
    PhotoOf(photo)->AddFilter(*filter);
    return 1;
  });
}

void IEDeleteFilter(BaseElement* photo, const char16_t* name) {
  GuardVoid(u"IEDeleteFilter", [&] {
    // A null name deletes nothing, unlike a negative index in IEDeleteFilterByIndex, which empties
    // the list.
    if (PhotoOf(photo) && name) PhotoOf(photo)->DeleteFilter(platform::View16(name));
  });
}

void IEDeleteFilterByIndex(BaseElement* photo, std::int32_t index) {
  GuardVoid(u"IEDeleteFilterByIndex", [&] {
    if (PhotoOf(photo)) PhotoOf(photo)->DeleteFilterByIndex(index);
  });
}

void IESetEffect(BaseElement* photo, const char16_t* effect, const char16_t* effectEx) {
  GuardVoid(u"IESetEffect", [&] {
    if (!PhotoOf(photo)) return;
    const std::u16string first(platform::View16(effect));
    const std::u16string second(platform::View16(effectEx));
    // The original pointers decide what is set: a null argument keeps the stored id, while an
    // empty string clears it. Passing u"" and null clears the effect and keeps effectEx.
    PhotoOf(photo)->SetEffect(effect ? &first : nullptr, effectEx ? &second : nullptr);
  });
}

const char16_t* IEGetEffect(BaseElement* photo) { return PhotoOf(photo) ? PhotoOf(photo)->Effect().c_str() : u""; }

const char16_t* IEGetEffectEx(BaseElement* photo) { return PhotoOf(photo) ? PhotoOf(photo)->EffectEx().c_str() : u""; }

std::int32_t IEGetInterestTextCount(BaseElement* photo) {
  return PhotoOf(photo) ? static_cast<std::int32_t>(PhotoOf(photo)->Captions().size()) : 0;
}

std::int32_t IEGetInterestTextItem(BaseElement* photo, std::int32_t index, TextItem* item) {
  if (!PhotoOf(photo) || !item) return 0;
  const auto& captions = PhotoOf(photo)->Captions();
  if (index < 0 || static_cast<std::size_t>(index) >= captions.size()) return 0;
  captions[static_cast<std::size_t>(index)].CopyOut(*item);
  return 1;
}

void IEAddInterestText(BaseElement* photo, const TextItem* item) {
  GuardVoid(u"IEAddInterestText", [&] {
    // A null item still adds a caption, one with default values, so the count grows by one in
    // either case.
    if (PhotoOf(photo)) PhotoOf(photo)->AddCaption(item ? TextValue::FromRecord(*item) : TextValue{});
  });
}

void IEDeleteInterestText(BaseElement* photo, std::int32_t index) {
  GuardVoid(u"IEDeleteInterestText", [&] {
    // The result of DeleteCaption is dropped: an index out of range changes nothing, and the
    // caller is not told.
    if (PhotoOf(photo)) PhotoOf(photo)->DeleteCaption(index);
  });
}

void IEModifyInterestText(BaseElement* photo, std::int32_t index, const TextItem* item) {
  GuardVoid(u"IEModifyInterestText", [&] {
    // A null item resets the caption at index to default values and does not leave it as it was.
    if (PhotoOf(photo)) PhotoOf(photo)->ModifyCaption(index, item ? TextValue::FromRecord(*item) : TextValue{});
  });
}

std::int32_t IEMoveInterestText(BaseElement* photo, std::int32_t index, std::int32_t before) {
  // With three captions, index 0 and before -1 move the first one to the end; before 3 is out of
  // range and gives 0.
  return Guard(u"IEMoveInterestText", 0, [&] { return PhotoOf(photo) && PhotoOf(photo)->MoveCaption(index, before) ? 1 : 0; });
}

void IESetDubbing(BaseElement* photo, const AudioItem* dubbing) {
  GuardVoid(u"IESetDubbing", [&] {
    if (!PhotoOf(photo)) return;
    // A null record is the request to remove the narration.
    if (dubbing) {
      PhotoOf(photo)->SetDubbing(projara::AudioValue::FromRecord(*dubbing));
    } else {
      PhotoOf(photo)->ClearDubbing();
    }
  });
}

std::int32_t IEGetDubbing(BaseElement* photo, AudioItem* item) {
  // Photos without sound give 0 before item is looked at, so a null item can be passed just to ask
  // whether there is a narration.
  if (!PhotoOf(photo) || !PhotoOf(photo)->Dubbing().HasSound()) return 0;
  if (item) PhotoOf(photo)->Dubbing().CopyOut(*item);
  return 1;
}

// As with the photo strings, the pointer is good only until the text is set again or the element
// is deleted.
const char16_t* TEGetText(BaseElement* text) { return TextOf(text) ? TextOf(text)->Item().text.c_str() : u""; }

void TESetText(BaseElement* text, const char16_t* value) {
  GuardVoid(u"TESetText", [&] {
    if (TextOf(text)) TextOf(text)->SetText(platform::View16(value));
  });
}

// Each test looks at its own mask and returns exactly 1, not the mask's value, so callers may
// compare with 1; several tests can hold for one style.
std::int32_t IsBold(std::int32_t style) { return style & kTextBold ? 1 : 0; }
std::int32_t IsItalic(std::int32_t style) { return style & kTextItalic ? 1 : 0; }
std::int32_t IsStrikeOut(std::int32_t style) { return style & kTextStrike ? 1 : 0; }
std::int32_t IsUnderline(std::int32_t style) { return style & kTextUnderline ? 1 : 0; }
std::int32_t IsSmooth(std::int32_t style) { return style & kTextSmooth ? 1 : 0; }
std::int32_t IsShadow(std::int32_t style) { return style & kTextShadow ? 1 : 0; }

}  // extern "C"
