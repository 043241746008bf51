/*
 * Holds a movie's objects in the order of their tags and writes them out as the SWF body. The Add
 * functions put objects into objects_, which owns them, and hand out character ids; lists such as
 * shapes_ and images_ keep plain pointers to them. ShowFrame closes a frame. The body can be built
 * in steps: written_ remembers how many objects are already in Body, so BuildBodySoFar adds just
 * the new ones, and a change in front of that point discards the progress. BuildBody finishes the
 * body with an end tag and settles the frame count and version.
 */
#include "swf/flash_movie.h"

#include <algorithm>
#include <limits>
#include <string>

#include "swf/sound_tags.h"
#include "swf/swf_error.h"
#include "swf/swf_tools.h"

namespace swf {

// --------------------------------------------------------------------------------- object lists

TBasedSWFObject& InsertIntoObjectList(TFlashObjects& list, std::unique_ptr<TBasedSWFObject> object, bool insertMode,
                                      std::ptrdiff_t& insertIndex) {
  // Taken before the move empties the pointer; the object itself stays at the same address.
  TBasedSWFObject& ref = *object;
  const auto last = static_cast<std::ptrdiff_t>(list.size()) - 1;
  // Inserts only in front of an object that is not the last; otherwise the object is appended. In
  // a list of five, index 2 inserts there and becomes 3, so a run of inserted objects keeps its
  // order, while index 4 appends and becomes 5. An empty list has last = -1 and always appends.
  if (insertMode && insertIndex != -1 && insertIndex >= 0 && insertIndex < last) {
    list.insert(list.begin() + insertIndex, std::move(object));
    ++insertIndex;
  } else {
    list.push_back(std::move(object));
    insertIndex = static_cast<std::ptrdiff_t>(list.size()) - 1;
  }
  return ref;
}

// Searches from the end, where recently added objects are; returns -1 when the object is not in
// the list.
std::ptrdiff_t IndexOfObject(const TFlashObjects& list, const TBasedSWFObject* object) noexcept {
  for (auto i = static_cast<std::ptrdiff_t>(list.size()) - 1; i >= 0; --i) {
    if (list[static_cast<std::size_t>(i)].get() == object) return i;
  }
  return -1;
}

// ----------------------------------------------------------------------------- TFlashPlaceObject

TFlashPlaceObject::TFlashPlaceObject(TFlashMovie* owner, TFlashVisualObject* visual, std::uint16_t depth)
    : TFlashObject(owner), visual_(visual) {
  // Without a visual the tag gets a depth but no character id.
  placeTag_.Depth = depth;
  if (visual) placeTag_.SetCharacterId(visual->GetCharacterId());
}

void TFlashPlaceObject::SetTranslate(std::int32_t x, std::int32_t y) {
  // A zero offset needs no matrix on a fresh placement. It must be written when a matrix exists or
  // the tag moves a placed object, as the old position would stay otherwise.
  if (x == 0 && y == 0 && !placeTag_.Matrix() && !placeTag_.PlaceFlagMove) return;
  const int f = GetUnitsFactor();
  const std::int32_t tx = ToTwips(x, f), ty = ToTwips(y, f);
  placeTag_.GetMatrix().SetTranslate(tx, ty);
}

// Changes one coordinate and leaves the other. The visual's units factor is preferred, with this
// object's own as the fallback when there is no visual.
void TFlashPlaceObject::SetTranslateX(std::int32_t x) {
  const int f = visual_ ? visual_->GetUnitsFactor() : GetUnitsFactor();
  placeTag_.GetMatrix().TranslateX = ToTwips(x, f);
}

void TFlashPlaceObject::SetTranslateY(std::int32_t y) {
  const int f = visual_ ? visual_->GetUnitsFactor() : GetUnitsFactor();
  placeTag_.GetMatrix().TranslateY = ToTwips(y, f);
}

void TFlashPlaceObject::SetScale(float scaleX, float scaleY) { placeTag_.GetMatrix().SetScale(scaleX, scaleY); }

// Clip actions raise the needed version from 3 to 5.
int TFlashPlaceObject::GetMinVersion() const { return placeTag_.ClipActions() ? 5 : 3; }

// An owner already set is kept, and the visual is shared with the source, not copied. The source
// must be a TFlashPlaceObject.
void TFlashPlaceObject::Assign(const TBasedSWFObject& source) {
  TFlashObject::Assign(source);
  const auto& s = static_cast<const TFlashPlaceObject&>(source);
  if (&s == this) return;
  if (!Owner()) SetOwner(s.Owner());
  placeTag_.Assign(s.placeTag_);
  visual_ = s.visual_;
}

// ----------------------------------------------------------------------------------- TFlashMovie

TFlashMovie::TFlashMovie(std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax, float frameRate,
                         bool usePixels)
    : TBasedSWFStream(xMin, yMin, xMax, yMax, frameRate, usePixels) {}

TFlashMovie::~TFlashMovie() = default;

TBasedSWFObject& TFlashMovie::AddObject(std::unique_ptr<TBasedSWFObject> object) {
  if (!object) throw std::invalid_argument("AddObject: no object");
  // An insertion may land among objects already written, which makes the body so far unusable.
  // Appending does not disturb it.
  if (InsertMode && InsertIndex >= 0) ForgetWrittenBefore(static_cast<std::size_t>(InsertIndex));
  return InsertIntoObjectList(objects_, std::move(object), InsertMode, InsertIndex);
}

// Both checks come before the insertion, so a failure adds nothing. With giveId false the object
// keeps the id it came with and the counter does not move.
TFlashIDObject& TFlashMovie::AddIDObject(std::unique_ptr<TFlashIDObject> object, bool giveId) {
  if (!object) throw std::invalid_argument("AddIDObject: no object");
  // The counter wraps to 0 after the last id has been given, so 0 marks that none is left.
  if (giveId && NextCharacterId == 0) throw SwfError("every character id of the movie is taken");
  TFlashIDObject& ref = *object;
  AddObject(std::unique_ptr<TBasedSWFObject>(std::move(object)));
  ref.SetOwner(this);
  if (giveId) ref.SetCharacterId(NextCharacterId++);
  return ref;
}

TFlashShape& TFlashMovie::AddShape(std::unique_ptr<TFlashShape> shape) {
  // A null argument means a new, empty shape.
  if (!shape) shape = std::make_unique<TFlashShape>(this);
  TFlashShape& ref = AddCharacter(std::move(shape));
  shapes_.Add(&ref);
  return ref;
}

namespace {

// A figure shape of the movie: bounds, a move to the top-left corner, the outline, the end.
template <class Draw>
std::unique_ptr<TFlashShape> Figure(TFlashMovie* movie, std::int32_t left, std::int32_t top, std::int32_t right,
                                    std::int32_t bottom, Draw draw) {
  // The sides are computed in 64 bits, because right - left can exceed 32 bits when the two have
  // opposite signs. Side narrows them again and throws if they do not fit.
  auto shape = std::make_unique<TFlashShape>(movie);
  shape->SetBounds(left, top, right, bottom);
  shape->Edges().MoveTo(left, top);
  draw(shape->Edges(), static_cast<std::int64_t>(right) - left, static_cast<std::int64_t>(bottom) - top);
  shape->Edges().EndShape();
  return shape;
}

std::int32_t Side(std::int64_t value) {
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    throw SwfError("figure side of " + std::to_string(value) + " beyond 32 bits");
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

TFlashShape& TFlashMovie::AddRectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  return AddShape(Figure(this, left, top, right, bottom, [](TFlashEdges& edges, std::int64_t w, std::int64_t h) {
    edges.Rectangle(Side(w), Side(h));
  }));
}

TFlashShape& TFlashMovie::AddRoundRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                       std::int32_t radius) {
  return AddShape(Figure(this, left, top, right, bottom, [radius](TFlashEdges& edges, std::int64_t w, std::int64_t h) {
    edges.RoundRect(Side(w), Side(h), radius);
  }));
}

TFlashShape& TFlashMovie::AddEllipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  return AddShape(Figure(this, left, top, right, bottom, [](TFlashEdges& edges, std::int64_t w, std::int64_t h) {
    edges.Ellipse(Side(w), Side(h));
  }));
}

TFlashShape& TFlashMovie::AddCircle(std::int32_t x, std::int32_t y, std::int32_t radius) {
  // A circle is an ellipse in its bounding square: x = 100 with radius 30 spans 70 to 130. The
  // sums are 64 bits wide so a centre near the limit throws instead of wrapping.
  return AddEllipse(Side(std::int64_t{x} - radius), Side(std::int64_t{y} - radius), Side(std::int64_t{x} + radius),
                    Side(std::int64_t{y} + radius));
}

TFlashShape& TFlashMovie::AddShapeImage(TFlashImage& image) {
  // The rectangle runs from 0 to the picture's size less one, so a width of 100 gives a right edge
  // of 99.
  auto shape = Figure(this, 0, 0, image.GetWidth() - 1, image.GetHeight() - 1,
                      [](TFlashEdges& edges, std::int64_t w, std::int64_t h) { edges.Rectangle(Side(w), Side(h)); });
  // The fill before the shape joins the movie: a picture without a size fails with nothing added.
  // The image stands before the new shape, so nothing has to move.
  shape->SetImageFill(image, ifmFit, 1, 1);
  return AddShape(std::move(shape));
}

TFlashImage& TFlashMovie::AddImage(const std::filesystem::path& fileName) {
  // The file is loaded in the constructor, before the image joins the movie, so one that cannot be
  // read leaves the movie unchanged.
  TFlashImage& image = AddCharacter(std::make_unique<TFlashImage>(this, fileName));
  images_.Add(&image);
  return image;
}

TFlashSound& TFlashMovie::AddSound(const std::filesystem::path& fileName) {
  TFlashSound& sound = AddCharacter(std::make_unique<TFlashSound>(this, fileName));
  sounds_.Add(&sound);
  return sound;
}

TSWFStartSound& TFlashMovie::StartSound(std::uint16_t characterId) {
  auto tag = std::make_unique<TSWFStartSound>();
  tag->SoundId = characterId;
  return AddObject(std::move(tag));
}

TSWFExportAssets& TFlashMovie::ExportAsset(const std::string& name, std::uint16_t characterId) {
  auto tag = std::make_unique<TSWFExportAssets>();
  tag->SetAsset(name, characterId);
  return AddObject(std::move(tag));
}

TFlashPlaceObject& TFlashMovie::PlaceObject(TFlashVisualObject* visual, std::uint16_t depth) {
  return AddObject(std::make_unique<TFlashPlaceObject>(this, visual, depth));
}

// With an object the tag names both its character and the depth; without one, RemoveObject2 clears
// whatever is at that depth.
TSWFObject& TFlashMovie::RemoveObject(std::uint16_t depth, TFlashIDObject* object) {
  if (object) {
    auto tag = std::make_unique<TSWFRemoveObject>();
    tag->CharacterId = object->GetCharacterId();
    tag->Depth = depth;
    return AddObject(std::move(tag));
  }
  auto tag = std::make_unique<TSWFRemoveObject2>();
  tag->Depth = depth;
  return AddObject(std::move(tag));
}

// Ends one or more frames; a count of 0 is treated as 1. The label and script collected for the
// frame go in front of the first ShowFrame tag and are then cleared, so further frames of the same
// call have neither. Everything is appended directly, whatever InsertMode says.
void TFlashMovie::ShowFrame(std::uint16_t count) {
  const int frames = std::max<int>(count, 1);
  // The sum is an int, so it can pass 65535 and be caught before it is stored in 16 bits. Nothing
  // has been added yet when this throws.
  if (FrameCount + frames > 0xFFFF) throw SwfError("a movie holds at most 65535 frames");
  if (!FrameLabel.empty()) {
    objects_.push_back(std::make_unique<TSWFFrameLabel>(FrameLabel));
    FrameLabel.clear();
  }
  if (frameScript_) objects_.push_back(std::move(frameScript_));
  for (int i = 0; i < frames; ++i) objects_.push_back(std::make_unique<TSWFShowFrame>());
  FrameCount = static_cast<std::uint16_t>(FrameCount + frames);
  CurrentFrame = FrameCount - 1;
}

// Created on first use for the frame being built. ShowFrame moves it into the object list, so the
// next call starts a new script.
TFlashActionScript& TFlashMovie::GetFrameActions() {
  if (!frameScript_) frameScript_ = std::make_unique<TFlashActionScript>(this);
  return *frameScript_;
}

TSWFRGB& TFlashMovie::GetBackgroundColor() {
  // Merely asking for the colour marks it as set, and the body then gets a background tag.
  hasBackgroundColor_ = true;
  return backgroundColor_;
}

// Created on first use and set to loop. It is not in objects_: StartBody writes its stream head
// and WriteNewObjects its blocks, one per frame.
TFlashSound& TFlashMovie::GetBackgroundSound() {
  if (!backgroundSound_) {
    backgroundSound_ = std::make_unique<TFlashSound>(this);
    backgroundSound_->Loop = true;
  }
  return *backgroundSound_;
}

// Moves an object forward to just before the anchor and shifts those between by one: with A B C D,
// moving D before B gives A D B C. Returns false if either is not in the list or the object does
// not stand behind the anchor.
bool TFlashMovie::PlaceBefore(const TBasedSWFObject& moved, const TBasedSWFObject& anchor) {
  const std::ptrdiff_t from = IndexOfObject(objects_, &moved);
  const std::ptrdiff_t to = IndexOfObject(objects_, &anchor);
  if (from < 0 || to < 0 || to >= from) return false;
  // Positions from the anchor on are about to change, so a body that already includes any of them
  // is dropped.
  ForgetWrittenBefore(static_cast<std::size_t>(to));
  const auto begin = objects_.begin();
  std::rotate(begin + to, begin + from, begin + from + 1);
  return true;
}

std::uint64_t TFlashMovie::EstimatedBodySize() const {
  // Tags without data of their own are small: a few dozen bytes each.
  std::uint64_t size = 64 * objects_.size() + 64;
  for (const auto& object : objects_) {
    // A non-zero library level marks objects that derive from TFlashObject, which is what makes
    // the cast valid.
    if (object->LibraryLevel() != 0) size += static_cast<const TFlashObject&>(*object).EstimatedSize();
  }
  if (backgroundSound_) size += backgroundSound_->EstimatedSize();
  return size;
}

// Empties the body and writes the tags that go before the movie's objects: background colour,
// sound stream head, protection. The highest version they need is kept as the starting point for
// the objects.
void TFlashMovie::StartBody() {
  Body.Clear();
  Body.Reserve(static_cast<std::size_t>(EstimatedBodySize()), kHeaderRoom);
  TBitsEngine engine(Body);
  int version = Version();
  if (hasBackgroundColor_) {
    TSWFSetBackgroundColor background;
    background.Color = backgroundColor_;
    background.WriteToStream(engine);
  }
  if (backgroundSound_) {
    version = std::max(version, backgroundSound_->GetMinVersion());
    TSWFSoundStreamHead2 head;
    backgroundSound_->PrepareStreamHead(head, GetFrameRate());
    head.WriteToStream(engine);
  }
  if (Protected) {
    TSWFProtect protect;
    protect.Password = ProtectPassword;
    version = std::max(version, protect.GetMinVersion());
    protect.WriteToStream(engine);
  }
  // Set last, so progress is recorded only once the opening tags are complete; its object and
  // frame counts start afresh.
  written_ = WrittenBody{.version = version};
}

// Writes the objects from written_->objects on to the end of the body. Needs written_ to be set,
// which BuildBodySoFar sees to.
void TFlashMovie::WriteNewObjects() {
  Body.Seek(Body.Size());
  TBitsEngine engine(Body);
  WrittenBody& written = *written_;
  const std::size_t count = objects_.size();
  for (std::size_t k = written.objects; k < count; ++k) {
    TBasedSWFObject& object = *objects_[k];
    ReportProgress(k + 1, count, spsBuildBody);
    written.version = std::max(written.version, object.GetMinVersion());
    if (object.LibraryLevel() != 0) {
      if (auto* place = dynamic_cast<TFlashPlaceObject*>(&object)) {
        // The placement is told the highest version needed so far, its own included because the
        // maximum was taken just above; it is capped to fit a byte.
        place->PlaceTag().SWFVersion = static_cast<std::uint8_t>(std::min(written.version, 255));
      }
    } else if (auto* tag = dynamic_cast<TSWFObject*>(&object); tag && tag->TagCode == kTagShowFrame) {
      // Video frames and the sound block belong to the frame being closed, so they must precede
      // its ShowFrame tag. At this point written.frames is the zero-based number of that frame.
      for (TFlashPlaceObject* video : videos_) video->WriteFrame(engine, written.frames);
      if (backgroundSound_) backgroundSound_->WriteStreamBlock(engine);
      ++written.frames;
    }
    object.WriteToStream(engine);
    written.objects = k + 1;
  }
}

void TFlashMovie::BuildBodySoFar() {
  try {
    if (!written_) StartBody();
    WriteNewObjects();
  } catch (...) {
    // An error can leave a half-written tag in Body, so the progress is forgotten and the next
    // build starts over.
    written_.reset();
    throw;
  }
}

void TFlashMovie::BuildBody() {
  // Whatever ends here, the next body starts afresh.
  struct Forget {
    // Held by reference and cleared on leaving the function, also by an exception. The reads of
    // written_ further down still come before that.
    std::optional<WrittenBody>& written;
    ~Forget() { written.reset(); }
  } forget{written_};
  BuildBodySoFar();
  // The end tag goes into the body but not into objects_, so more objects can be added later and
  // the body built again.
  if (objects_.empty() || !dynamic_cast<const TSWFEnd*>(objects_.back().get())) {
    TBitsEngine engine(Body);
    TSWFEnd().WriteToStream(engine);
  }
  // The count of frames really written replaces the running one, since ShowFrame tags may also
  // have been added directly.
  FrameCount = written_->frames;
  // The version is raised to what the objects need and is left alone when already high enough.
  if (Version() < written_->version) SetVersion(static_cast<std::uint8_t>(std::min(written_->version, 255)));
}

void TFlashMovie::ForgetWrittenBefore(std::size_t index) noexcept {
  // With 10 objects written, a change at index 10 or later keeps the body, and one at 9 or earlier
  // drops it.
  if (written_ && index < written_->objects) written_.reset();
}

}  // namespace swf
