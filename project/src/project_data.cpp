/*
 * Holds a project in memory: layers of photos and texts, the transitions between photos, titles,
 * music and export settings, and tells an observer about changes. The layers own the elements;
 * each element also carries its layer and index, and members_ lists those present, so Place and
 * TakeOut change all of these together. A transition is owned by the later of its two photos as
 * head, while the earlier one points to the same object as tail; freeing a head alone therefore
 * needs its tails cleared first. Setters store before they announce, so a receiver reads the new
 * state.
 */
#include "project_data.h"

#include <algorithm>

#include "common/project_notify.h"
#include "diagnostics.h"
#include "project_limits.h"
#include "polylingo/polylingo.h"
#include "sonerra/sonerra.h"

using projara::AdjustTimes;
using projara::Announce;
using projara::AudioValue;
using projara::TextValue;

namespace {

// A default text of the language library, with CR LF line breaks; "" when it has none.
std::u16string DefaultText(const char16_t* key) {
  const char16_t* text = CLanguage::GetText(key);
  return projara::NormalizeLineBreaks(text ? text : u"");
}

constexpr double kNewPhotoSeconds = 6.0;
constexpr double kNewPhotoOverlap = 2.0;
// Shortfalls below this many seconds count as rounding, so they do not make a photo grow.
constexpr double kTimeTolerance = 0.0001;

}  // namespace

// The texts are written straight into the members rather than through the setters, so construction
// announces nothing.
ProjectData::ProjectData(ProjectObserver* observer) : observer_(observer) {
  title_.text = DefaultText(u"DefaultTitle");
  prelude_.director.text = DefaultText(u"DefaultDirector");
  prelude_.motive.text = DefaultText(u"DefaultMotive");
  prelude_.starring.text = DefaultText(u"DefaultBeginTitleStarring");
  endTitle_.starring.text = DefaultText(u"DefaultEndTitleStarring");
}

ProjectData::~ProjectData() {
  ClearElements();
  Notify(PFN_PROJECT_RESET);
}

// Each element keeps an observer pointer of its own, given to it by MakeElement, so clearing only
// the project's would leave the elements announcing to the old receiver.
void ProjectData::DetachObserver() {
  observer_ = nullptr;
  for (const Layer& layer : layers_) {
    for (const auto& element : layer) element->SetObserver(nullptr);
  }
}

void ProjectData::Notify(int code, std::intptr_t data) const {
  if (observer_) observer_->OnNotify(code, data);
}

// ---- Layers and elements.

const ProjectData::Layer& ProjectData::LayerElements(std::int32_t layer) const {
  // An index out of range yields this shared empty layer, so callers can loop over the result
  // without checking the index first.
  static const Layer empty;
  return layer >= 0 && layer < LayerCount() ? layers_[static_cast<std::size_t>(layer)] : empty;
}

std::int32_t ProjectData::ElementCount(std::int32_t layer) const {
  if (layer < 0 || layer >= LayerCount()) {
    projara::DebugTrace(u"Failed to ProjectData::GetElementCount nLayer[%d] LayerCount[%d] \r\n", layer, LayerCount());
    return 0;
  }
  return static_cast<std::int32_t>(layers_[static_cast<std::size_t>(layer)].size());
}

BaseElement* ProjectData::ElementAt(std::int32_t layer, std::int32_t index) const {
  if (layer < 0 || layer >= LayerCount()) {
    projara::DebugTrace(u"Failed to ProjectData::GetElementCount nLayer[%d] LayerCount[%d] \r\n", layer, LayerCount());
    return nullptr;
  }
  const Layer& elements = layers_[static_cast<std::size_t>(layer)];
  if (index < 0 || static_cast<std::size_t>(index) >= elements.size()) {
    projara::DebugTrace(u"Failed to ProjectData::GetElement nLayer[%d] LayerCount[%d] nIndex[%d] ElementCount[%d]\r\n",
                        layer, LayerCount(), index, static_cast<int>(elements.size()));
    return nullptr;
  }
  return elements[static_cast<std::size_t>(index)].get();
}

// A cursor that is not found in the layer yields the first element, and the last element yields
// null. A walk therefore starts without a cursor and passes each result back in.
BaseElement* ProjectData::NextElement(std::int32_t layer, const BaseElement* cursor, bool trace) const {
  if (layer < 0 || layer >= LayerCount()) {
    if (trace) projara::DebugTrace(u"Failed to PDGetNextElement nLayer[%d] LayerCount[%d]\r\n", layer, LayerCount());
    return nullptr;
  }
  const Layer& elements = layers_[static_cast<std::size_t>(layer)];
  const std::optional<std::size_t> index = IndexInLayer(cursor, layer);
  const std::size_t next = index ? *index + 1 : 0;
  return next < elements.size() ? elements[next].get() : nullptr;
}

// Returns -1 for an element that is not in the project and then leaves layerOut untouched, so
// callers give it a value beforehand.
std::int32_t ProjectData::IndexOf(const BaseElement* element, std::int32_t* layerOut) const {
  if (!Contains(element)) return -1;
  if (layerOut) *layerOut = static_cast<std::int32_t>(element->layer_);
  return static_cast<std::int32_t>(element->index_);
}

std::optional<std::size_t> ProjectData::IndexInLayer(const BaseElement* element, std::int32_t layer) const {
  // Contains comes first because the fields of element may be read only once it is known to be in
  // the project.
  if (!Contains(element) || layer < 0 || element->layer_ != static_cast<std::size_t>(layer)) return std::nullopt;
  return element->index_;
}

// Every type other than a photo becomes a text here; Create turns unknown types away before it
// calls this.
std::unique_ptr<BaseElement> ProjectData::MakeElement(std::int32_t type, std::uint32_t id) const {
  if (type == kPhotoElement) return std::make_unique<ImageElement>(id, observer_);
  return std::make_unique<TextElement>(id, observer_);
}

// Takes ownership and returns the plain pointer, which stays valid while the layer's vector moves
// its owners around. The position may equal the layer's size, which appends.
BaseElement* ProjectData::Place(std::size_t layer, std::size_t position, std::unique_ptr<BaseElement> element) {
  BaseElement* placed = element.get();
  placed->layer_ = layer;
  Layer& elements = layers_[layer];
  elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(position), std::move(element));
  members_.insert(placed);
  // Starts at position, so the new element gets its index here and those pushed back by the
  // insertion get theirs raised by one.
  Renumber(layer, position);
  return placed;
}

// Hands ownership to the caller. The element still carries its old layer_ and index_, which mean
// nothing until Place sets them again; leaving members_ is what keeps lookups from using them.
std::unique_ptr<BaseElement> ProjectData::TakeOut(std::size_t layer, std::size_t position) {
  Layer& elements = layers_[layer];
  std::unique_ptr<BaseElement> element = std::move(elements[position]);
  elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(position));
  members_.erase(element.get());
  Renumber(layer, position);
  return element;
}

void ProjectData::Renumber(std::size_t layer, std::size_t from) {
  Layer& elements = layers_[layer];
  for (std::size_t i = from; i < elements.size(); ++i) elements[i]->index_ = i;
}

// Both insert methods end here. An anchor that is not found in the layer means the end of the
// layer, whichever placement was asked for; behind the element at index 1 means position 2.
BaseElement* ProjectData::Create(std::int32_t layer, std::int32_t type, std::uint32_t id, Placement placement,
                                 const BaseElement* anchor) {
  if (layer < 0 || layer >= projara::kMaxLayers) return nullptr;
  const auto layerIndex = static_cast<std::size_t>(layer);
  if (layers_.size() <= layerIndex) layers_.resize(layerIndex + 1);
  if (type != kPhotoElement && type != kTextElement) return nullptr;
  InUseScope inUse(*this);

  // Ids an element brings with it are kept unless another element holds them already.
  const std::uint32_t newId = id != 0 && ids_.Reserve(id) ? id : ids_.MakeNewId();
  // Bound only after the resize above, which may move the layers to other memory.
  const Layer& elements = layers_[layerIndex];
  const std::optional<std::size_t> anchorIndex = IndexInLayer(anchor, layer);
  std::size_t position = elements.size();
  if (anchorIndex) position = placement == Placement::InFront ? *anchorIndex : *anchorIndex + 1;
  const bool atEnd = position == elements.size();
  // Read before Place, because afterwards the last element may be the new one itself.
  const std::optional<double> lastEnd = elements.empty() ? std::nullopt : std::optional(elements.back()->EndTime());

  BaseElement* placed = Place(layerIndex, position, MakeElement(type, newId));
  const std::intptr_t handle = placed->Handle();
  // A photo appended after one that ends at 10 s runs from 8 to 14 s, overlapping it by 2 s; the
  // first one runs from 0 to 6 s. Photos put between others, and texts, get no times here.
  if (atEnd && type == kPhotoElement) {
    const double begin = lastEnd ? *lastEnd - kNewPhotoOverlap : 0.0;
    placed->SetTimes(begin, begin + kNewPhotoSeconds);
  }
  Notify(PFN_ELEMENT_INSERTED, handle);
  return placed;
}

BaseElement* ProjectData::InsertElement(std::int32_t layer, std::int32_t type, const BaseElement* before, std::uint32_t id) {
  return Create(layer, type, id, Placement::InFront, before);
}

BaseElement* ProjectData::InsertElementBehind(std::int32_t layer, std::int32_t type, const BaseElement* after, std::uint32_t id) {
  return Create(layer, type, id, Placement::Behind, after);
}

// Frees the transition leading into photo. The tails that point to it are cleared first, since
// they do not own it and would otherwise point to freed memory.
void ProjectData::FreeHead(ImageElement& photo) {
  const TransParam* head = photo.Head();
  if (!head) return;
  // Normally only the photo before points to it, but after a move any photo of the layer may.
  for (const auto& element : layers_[photo.layer_]) {
    ImageElement* other = element->AsImage();
    if (other && other->Tail() == head) other->SetTail(nullptr);
  }
  photo.ReleaseHead().reset();
}

bool ProjectData::DeleteElement(std::int32_t layer, BaseElement* element) {
  const std::optional<std::size_t> index = IndexInLayer(element, layer);
  if (!index) return false;
  ids_.Erase(element->Id());
  if (ImageElement* photo = element->AsImage()) FreeHead(*photo);
  // The handle is read while the element still exists; the announcement goes out after the
  // removal, so receivers see the layer without it and can use the handle only to recognise what
  // went.
  const std::intptr_t handle = element->Handle();
  TakeOut(static_cast<std::size_t>(layer), *index).reset();
  Notify(PFN_ELEMENT_DELETED, handle);
  return true;
}

void ProjectData::ClearElements() {
  // The layers are moved aside first, so the project is already empty while the elements are
  // destroyed one by one. Nothing is announced here; the callers do that once they are done.
  std::vector<Layer> layers = std::move(layers_);
  layers_.clear();
  members_.clear();
  for (Layer& layer : layers) {
    for (auto& element : layer) {
      ids_.Erase(element->Id());
      element.reset();  // frees a photo's head transition with it
    }
  }
}

void ProjectData::DeleteAllElements() {
  ClearElements();
  Notify(PFN_PROJECT_RESET);
}

// Moves the element without touching its times or its transitions. A before that is not found in
// the layer puts it at the end.
bool ProjectData::MoveElement(std::int32_t layer, BaseElement* element, const BaseElement* before) {
  const std::optional<std::size_t> index = IndexInLayer(element, layer);
  if (!index) return false;
  const auto layerIndex = static_cast<std::size_t>(layer);
  std::unique_ptr<BaseElement> moving = TakeOut(layerIndex, *index);
  // Looked up only now, since taking the element out shifts the ones behind it: moving index 0 in
  // front of index 3 finds that neighbour at 2 and inserts there, right before it.
  const std::optional<std::size_t> beforeIndex = IndexInLayer(before, layer);
  Place(layerIndex, beforeIndex ? *beforeIndex : layers_[layerIndex].size(), std::move(moving));
  Notify(PFN_PROJECT_RESET);
  return true;
}

bool ProjectData::MoveElementBehind(std::int32_t layer, BaseElement* element, const BaseElement* after) {
  const std::optional<std::size_t> index = IndexInLayer(element, layer);
  if (!index) return false;
  const auto layerIndex = static_cast<std::size_t>(layer);
  std::unique_ptr<BaseElement> moving = TakeOut(layerIndex, *index);
  const std::optional<std::size_t> afterIndex = IndexInLayer(after, layer);
  // An element after that is not found in the layer means the front, where MoveElement would
  // choose the end.
  Place(layerIndex, afterIndex ? *afterIndex + 1 : 0, std::move(moving));
  return true;
}

// ---- Transitions and their timing rule.

void ProjectData::ApplyTransition(BaseElement* element, const TransParam* transition, Announce announce,
                                  AdjustTimes adjust) {
  // Handles three cases: a photo with a head gets its values replaced, or loses it when transition
  // is null; a photo without one gets a new head if the element before it is a photo as well. In
  // the remaining cases nothing is stored, but the announcement is still made.
  if (!Contains(element) || !element->AsImage()) return;
  InUseScope inUse(*this);
  ImageElement& photo = *element->AsImage();
  const std::intptr_t handle = photo.Handle();
  ImageElement* previous = nullptr;
  double duration = 0.0;
  if (photo.Head()) {
    if (transition) {
      *photo.Head() = projara::SanitizedTransition(*transition);  // the same object: tails stay valid
    } else {
      FreeHead(photo);
    }
  } else if (transition && photo.index_ > 0) {
    previous = layers_[photo.layer_][photo.index_ - 1]->AsImage();
    if (previous) {
      duration = transition->duration;
      // SetHead takes ownership, and the pointer it returns becomes the tail of the photo before,
      // so both photos share one object.
      previous->SetTail(photo.SetHead(std::make_unique<TransParam>(projara::SanitizedTransition(*transition))));
    }
  }
  // previous is set only where a new transition was created, so replacing or removing one leaves
  // all times as they are.
  if (previous && adjust == AdjustTimes::Yes) AdjustTimesForTransition(previous, &photo, duration);
  if (announce == Announce::Yes) Notify(PFN_TRANSITION_CHANGED, handle);
}

// The seconds an element has to itself, from the end of the one before to the beginning of the
// next. One from 4 to 10 s between neighbours ending at 6 and beginning at 8 has 2 s. At either
// end of the layer its own time stands in, and the result is negative when the neighbours overlap
// each other.
double ProjectData::Span(std::size_t layer, std::size_t index) const {
  const Layer& elements = layers_[layer];
  const BaseElement& element = *elements[index];
  const double next = index + 1 < elements.size() ? elements[index + 1]->BeginTime() : element.EndTime();
  const double previous = index > 0 ? elements[index - 1]->EndTime() : element.BeginTime();
  return next - previous;
}

void ProjectData::ShiftFrom(std::size_t layer, std::size_t from, double seconds) {
  // Indexes are checked on every step: receivers of the announcements may change the layer.
  for (std::size_t i = from; layer < layers_.size() && i < layers_[layer].size(); ++i) layers_[layer][i]->Shift(seconds);
}

// Asked again before each step of the adjustment, because changing times can announce and a
// receiver may delete or move either photo. Membership is tested before any field is read.
bool ProjectData::StillAdjacent(const BaseElement* previous, const BaseElement* photo) const {
  return Contains(previous) && Contains(photo) && previous->layer_ == photo->layer_ && previous->index_ + 1 == photo->index_;
}

// Photos at 0 to 6 and 6 to 12 s with a transition of 2 s: the first has 6 s to itself and stays,
// the second moves to 4 to 10 s and keeps 4 s to itself, so nothing grows.
void ProjectData::AdjustTimesForTransition(BaseElement* previous, BaseElement* photo, double duration) {
  // a. The previous photo must last at least the transition: it grows and everything after it
  //    moves later.
  if (!StillAdjacent(previous, photo)) return;
  const double previousSpan = Span(previous->layer_, previous->index_);
  if (previousSpan - duration < -kTimeTolerance) {
    const double grow = duration - previousSpan;
    // Copied before SetEndTime, so that ShiftFrom does not depend on photo still being there
    // afterwards.
    const std::size_t layer = photo->layer_;
    const std::size_t index = photo->index_;
    previous->SetEndTime(previous->EndTime() + grow);
    ShiftFrom(layer, index, grow);
  }
  // b. The two photos overlap by exactly the transition: this photo and the rest move earlier.
  if (!StillAdjacent(previous, photo)) return;
  const double start = previous->EndTime() - duration;
  // The shift is negative: with the previous photo ending at 6 s and a transition of 2 s, a photo
  // beginning at 6 moves by -2. One that begins at 4 or earlier stays.
  if (start < photo->BeginTime()) ShiftFrom(photo->layer_, photo->index_, start - photo->BeginTime());
  // c. This photo must last at least the transition too.
  if (!StillAdjacent(previous, photo)) return;
  // Measured after the move of step b, which can use up a short photo. One from 6 to 8 s behind a
  // photo ending at 6, with a transition of 3 s, now lies at 3 to 5 and has -1 s to itself; it
  // grows by 4 to end at 9, which leaves exactly 3.
  const double photoSpan = Span(photo->layer_, photo->index_);
  if (photoSpan - duration < -kTimeTolerance) {
    const double grow = duration - photoSpan;
    const std::size_t layer = photo->layer_;
    const std::size_t index = photo->index_;
    photo->SetEndTime(photo->EndTime() + grow);
    // Starts behind the photo, whose own beginning must stay where step b put it.
    ShiftFrom(layer, index + 1, grow);
  }
}

// Looks at the end of the last element in each layer, not at the latest end of all elements. Empty
// layers are passed over, and a project without elements has length 0.
double ProjectData::Length() const {
  std::optional<double> longest;
  for (const Layer& layer : layers_) {
    if (!layer.empty()) longest = std::max(longest.value_or(layer.back()->EndTime()), layer.back()->EndTime());
  }
  return longest.value_or(0.0);
}

// ---- Title, template, prelude, end title, export settings.

void ProjectData::SetTitleItem(TextValue title) {
  title_ = std::move(title);
  Notify(PFN_TITLE_CHANGED);
}

void ProjectData::SetTitleText(std::u16string_view text) {
  title_.text = text;
  Notify(PFN_TITLE_CHANGED);
}

void ProjectData::SetTemplate(projara::TemplateValue value) {
  template_ = std::move(value);
  Notify(PFN_TITLE_CHANGED, SettingsHandle());
}

void ProjectData::SetPrelude(projara::PreludeValue value) {
  prelude_ = std::move(value);
  Notify(PFN_TITLE_CHANGED, SettingsHandle());
}

// Goes through both setters, so two announcements follow, and a receiver of the first one still
// finds the old prelude.
void ProjectData::SetTitleAndPrelude(TextValue title, projara::PreludeValue value) {
  InUseScope inUse(*this);
  SetTitleItem(std::move(title));
  SetPrelude(std::move(value));
}

void ProjectData::SetEndTitle(projara::EndTitleValue value) {
  endTitle_ = std::move(value);
  Notify(PFN_TITLE_CHANGED);
}

void ProjectData::SetExportSettings(const ExportSettings& settings) {
  exportSettings_ = settings;
  Notify(PFN_EXPORT_SETTINGS_CHANGED, SettingsHandle());
}

void ProjectData::SetExportPath(const std::u16string* path) {
  // A null path keeps the stored one, yet the announcement is made all the same.
  if (path) exportPath_ = *path;
  Notify(PFN_EXPORT_SETTINGS_CHANGED, SettingsHandle());
}

// ---- Music.

void ProjectData::SetBackgroundMusic(std::u16string_view path) {
  backgroundMusic_ = path;
  Notify(PFN_BKGND_MUSIC_CHANGED);
}

void ProjectData::AddMusic(AudioValue item) {
  music_.push_back(std::move(item));
  Notify(PFN_BKGND_MUSIC_CHANGED);
}

bool ProjectData::DeleteMusic(std::int32_t index) {
  // As in the two methods below, a refused index leaves the list alone and nothing is announced.
  if (!projara::EraseAt(music_, index)) return false;
  Notify(PFN_BKGND_MUSIC_CHANGED);
  return true;
}

bool ProjectData::ModifyMusic(std::int32_t index, AudioValue item) {
  if (!projara::ReplaceAt(music_, index, std::move(item))) return false;
  Notify(PFN_BKGND_MUSIC_CHANGED);
  return true;
}

bool ProjectData::MoveMusic(std::int32_t index, std::int32_t before) {
  if (!projara::MoveInFront(music_, index, before)) return false;
  Notify(PFN_BKGND_MUSIC_CHANGED);
  return true;
}

double ProjectData::MusicLength() const {
  double seconds = 0.0;
  for (const AudioValue& item : music_) {
    // A negative length means it is not known yet, so the file is asked, in milliseconds. An item
    // of 90000 ms with an offset of 2 and one of 30 s without offset add up to 122 s.
    seconds += item.length < 0 ? GetAudioLength(item.filename.c_str()) * 0.001 : item.length;
    seconds += item.offset;
  }
  return seconds;
}

void ProjectData::InsertImages(const char16_t* const* paths, std::int32_t count, std::int32_t insertMode) {
  if (!paths) return;
  // The project inserts nothing itself: the observer receives the request and does the work. The
  // request lives on this stack frame, so its address is good only during the call, and without an
  // observer nothing happens.
  InsertImagesRequest request{paths, count, insertMode};
  Notify(PFN_INSERT_IMAGES, reinterpret_cast<std::intptr_t>(&request));
}

// ---- Copies and listings.

void ProjectData::CopyFrom(const ProjectData& source) {
  // Copying a project onto itself would clear the elements it is about to read.
  if (&source == this) return;
  InUseScope inUse(*this);
  ClearElements();
  ids_ = source.ids_;  // after the clearing, which erases the destination's own ids
  title_ = source.title_;
  exportPath_ = source.exportPath_;
  exportFileTitle_ = source.exportFileTitle_;
  template_ = source.template_;
  prelude_ = source.prelude_;
  endTitle_ = source.endTitle_;
  backgroundMusic_ = source.backgroundMusic_;
  exportSettings_ = source.exportSettings_;
  music_ = source.music_;
  // Sized up front because Place expects the layer to exist; empty layers of the source are kept
  // this way too.
  layers_.resize(source.layers_.size());
  for (std::size_t layer = 0; layer < source.layers_.size(); ++layer) {
    for (const auto& original : source.layers_[layer]) {
      // The original id is used without reserving it, since the copied ids_ already accounts for
      // it.
      std::unique_ptr<BaseElement> copy = MakeElement(original->Type(), original->Id());
      if (const ImageElement* photo = original->AsImage()) {
        copy->AsImage()->CopyContentFrom(*photo);
      } else {
        copy->AsText()->CopyContentFrom(*original->AsText());
      }
      BaseElement* placed = Place(layer, layers_[layer].size(), std::move(copy));
      if (const ImageElement* photo = original->AsImage(); photo && photo->Head()) {
        // The photo before is already in place, so the new head also becomes its tail, and the
        // copy shares no transition with the source. The times were copied with their overlaps, so
        // adjusting them again would move photos.
        ApplyTransition(placed, photo->Head(), Announce::Yes, AdjustTimes::No);
      }
    }
  }
  Notify(PFN_PROJECT_RESET);
}

void ProjectData::Dump() const {
  using projara::DebugOutput;
  DebugOutput(u"***********ProjectData::Dump()**********\r\n");
  // Cut to the width of an unsigned int for the log, which is enough to match a tail with the head
  // of the next photo by eye.
  const auto address = [](const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); };
  for (const auto& element : LayerElements(0)) {
    const ImageElement* photo = element->AsImage();
    if (photo && photo->Head()) {
      DebugOutput(u"\t(%g) [%s] 0x%x\r\n", photo->Head()->duration, photo->Head()->strTransID, address(photo->Head()));
    }
    DebugOutput(u"ID:%d (%g, %g) [%s]\r\n", static_cast<int>(element->Id()), element->BeginTime(), element->EndTime(),
                photo ? photo->FileName().c_str() : u"NULL");
    if (photo && photo->Tail()) {
      DebugOutput(u"\t0x%x (%g) [%s] -->", address(photo->Tail()), photo->Tail()->duration, photo->Tail()->strTransID);
    }
  }
  ids_.Dump();
}
