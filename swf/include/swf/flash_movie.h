#pragma once
// TFlashMovie: the movie builder. It gives every defined object a character id, keeps all builder
// objects and tags in one ordered list that becomes the movie body, places objects on the display
// list, closes frames with an optional label and frame script, and owns the background colour
// and the background stream sound. TFlashPlaceObject is one placement (a PlaceObject2 tag);
// TFlashObjectList is the typed, non-owning list the movie keeps per kind of object.
//
// The export engine, the motion effects and the transition and text-effect libraries all build
// into movies through this one definition (the library is shared by all of them). Coordinates
// given to a pixel movie are pixels, multiplied by kTwipsPerPixel into twips.
//
// Each Add operation (shapes, images, sounds, fonts and texts, sprites, buttons, embedded movies
// and masked placements) makes its object with this movie as owner, hands it to AddCharacter
// (owner, next id, object list) and appends it to its typed list; a sprite adds to its own control
// list with InsertIntoObjectList and moves a visual it places in front of itself with PlaceBefore;
// a video placement registers with AddVideoPlacement and writes its frames through
// TFlashPlaceObject::WriteFrame.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "swf/control_tags.h"
#include "swf/flash_action_script.h"
#include "swf/flash_external_movie.h"
#include "swf/flash_image.h"
#include "swf/flash_object.h"
#include "swf/flash_shape.h"
#include "swf/flash_sound.h"
#include "swf/place_object.h"
#include "swf/swf_stream.h"

namespace swf {

class TFlashButton;
class TFlashFont;
class TFlashSprite;
class TFlashText;
struct TFont;
class TFlashPlaceVideo;
class TFlashVideo;

// An owning, ordered list of builder and tag objects: the movie body, or a sprite's control list.
using TFlashObjects = std::vector<std::unique_ptr<TBasedSWFObject>>;

// Adds an object by the insert rule: with insertMode set, insertIndex not -1 and insertIndex
// before the last position, the object goes in at insertIndex (before the object there) and
// insertIndex grows by one; otherwise it is appended and insertIndex becomes the new last
// position. Answers the object, now owned by the list.
TBasedSWFObject& InsertIntoObjectList(TFlashObjects& list, std::unique_ptr<TBasedSWFObject> object, bool insertMode,
                                      std::ptrdiff_t& insertIndex);
// The position of an object in the list, searched from the end (new objects stand there); -1.
std::ptrdiff_t IndexOfObject(const TFlashObjects& list, const TBasedSWFObject* object) noexcept;

// A typed list of builder objects that does not own them (the movie's object list does).
template <class T>
class TFlashObjectList {
 public:
  // Appends; answers the index.
  std::size_t Add(T* object) {
    items_.push_back(object);
    return items_.size() - 1;
  }
  // std::out_of_range for an index beyond the list.
  T* GetItem(std::size_t index) const { return items_.at(index); }
  std::size_t Count() const noexcept { return items_.size(); }
  auto begin() const noexcept { return items_.begin(); }
  auto end() const noexcept { return items_.end(); }

 private:
  std::vector<T*> items_;
};

using TFlashButtonList = TFlashObjectList<TFlashButton>;
using TFlashFontList = TFlashObjectList<TFlashFont>;
using TFlashImageList = TFlashObjectList<TFlashImage>;
using TFlashShapeList = TFlashObjectList<TFlashShape>;
using TFlashSoundList = TFlashObjectList<TFlashSound>;
using TFlashSpriteList = TFlashObjectList<TFlashSprite>;
using TFlashTextList = TFlashObjectList<TFlashText>;

// One placement of a visual object at a depth (a PlaceObject2 tag).
class TFlashPlaceObject : public TFlashObject {
 public:
  // Places the visual's character (when given) at depth. The visual is not owned.
  TFlashPlaceObject(TFlashMovie* owner, TFlashVisualObject* visual, std::uint16_t depth);

  TFlashVisualObject* Visual() const noexcept { return visual_; }
  TSWFPlaceObject2& PlaceTag() noexcept { return placeTag_; }
  const TSWFPlaceObject2& PlaceTag() const noexcept { return placeTag_; }
  virtual std::uint16_t GetCharacterId() const { return placeTag_.CharacterId(); }

  // Stores the translation times the owner's units factor when x or y is not 0, the tag has a
  // matrix already or the move flag is set; otherwise nothing.
  void SetTranslate(std::int32_t x, std::int32_t y);
  // One axis of the translation, times the placed object's units factor (the owner's without).
  void SetTranslateX(std::int32_t x);
  void SetTranslateY(std::int32_t y);
  // 1.0 is the natural size; SwfError beyond the 16.16 range.
  void SetScale(float scaleX, float scaleY);
  // The placement modifies the character already at its depth.
  void SetMove(bool value) noexcept { placeTag_.PlaceFlagMove = value; }
  bool GetMove() const noexcept { return placeTag_.PlaceFlagMove; }
  void SetName(std::string name) { placeTag_.SetName(std::move(name)); }
  void SetRatio(std::uint16_t ratio) noexcept { placeTag_.SetRatio(ratio); }
  // The placed object masks the depths above its own up to depth.
  void SetClipDepth(std::uint16_t depth) noexcept { placeTag_.SetClipDepth(depth); }
  TSWFColorTransform& GetColorTransform() { return placeTag_.GetColorTransform(); }
  std::uint16_t GetDepth() const noexcept { return placeTag_.Depth; }

  // 5 with clip actions, else 3.
  int GetMinVersion() const override;
  // The owner when this has none, the tag and the placed object.
  void Assign(const TBasedSWFObject& source) override;
  void WriteToStream(TBitsEngine& engine) override { placeTag_.WriteToStream(engine); }
  // Called before every ShowFrame tag of the list a video placement is registered with, with the
  // frame's index from 0; a plain placement writes nothing.
  virtual void WriteFrame(TBitsEngine& /*engine*/, std::uint16_t /*frame*/) {}

 private:
  TFlashVisualObject* visual_;
  TSWFPlaceObject2 placeTag_;
};

class TFlashMovie : public TBasedSWFStream {
 public:
  // The frame (xmin, ymin, xmax, ymax) in pixels with usePixels, else twips; version 5, an empty
  // object list, first character id 1. Throws SwfError for a rate or frame the header cannot hold.
  TFlashMovie(std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax, float frameRate,
              bool usePixels);
  ~TFlashMovie() override;

  std::uint16_t NextCharacterId = 1;
  // See InsertIntoObjectList. ShowFrame always appends and leaves InsertIndex alone.
  bool InsertMode = false;
  std::ptrdiff_t InsertIndex = 0;
  // Written by the next ShowFrame, then cleared.
  std::string FrameLabel;
  // Index of the frame closed last (FrameCount - 1).
  int CurrentFrame = -1;
  // A Protect tag with this password (empty: none) is written at the body's start.
  bool Protected = false;
  std::string ProtectPassword;

  // Writes all objects into the body, from an empty body (or on from what BuildBodySoFar wrote);
  // can be called again after more was added. The body keeps room in front for the header
  // (TakeFileBytes). Exceptions of the objects pass (the body is then incomplete).
  void BuildBody() override;
  // Writes the objects added since the body was started, so that a long movie's body is built
  // while more is being added. The written objects must not change any more; BuildBody then
  // writes only the rest. An object put in front of a written one (InsertMode, PlaceBefore)
  // makes BuildBody start afresh. Exceptions of the objects pass; the next call starts afresh.
  void BuildBodySoFar();

  // --- Adding. Objects are owned by the movie from then on; the references stay valid until
  // the movie is freed. Exceptions of a failing object pass and nothing is added.

  // Any builder or tag object, by the insert rule; no id.
  TBasedSWFObject& AddObject(std::unique_ptr<TBasedSWFObject> object);
  template <class T>
  T& AddObject(std::unique_ptr<T> object) {
    T& ref = *object;
    AddObject(std::unique_ptr<TBasedSWFObject>(std::move(object)));
    return ref;
  }
  // AddObject, then the movie becomes the owner; with giveId the object gets the next id.
  TFlashIDObject& AddIDObject(std::unique_ptr<TFlashIDObject> object, bool giveId);
  // A character: the movie as owner, the next id, AddObject. Throws SwfError when every id is
  // taken. The caller appends it to its typed list.
  template <class T>
  T& AddCharacter(std::unique_ptr<T> object) {
    T& ref = *object;
    AddIDObject(std::unique_ptr<TFlashIDObject>(std::move(object)), true);
    return ref;
  }

  // The shape given, or a new empty one.
  TFlashShape& AddShape(std::unique_ptr<TFlashShape> shape = nullptr);
  // Figures in the movie's units; none sets a fill.
  TFlashShape& AddRectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  TFlashShape& AddRoundRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                            std::int32_t radius);
  TFlashShape& AddEllipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  TFlashShape& AddCircle(std::int32_t x, std::int32_t y, std::int32_t radius);
  // A rectangle one pixel narrower and lower than the picture, filled with it (fit mode). Throws
  // SwfError for an image without a size.
  TFlashShape& AddShapeImage(TFlashImage& image);
  // A JPEG or BMP file (see TFlashImage::LoadFromFile for its exceptions).
  TFlashImage& AddImage(const std::filesystem::path& fileName);
  // An event sound from a WAV or MP3 file (see TFlashSound for its exceptions; a name of no
  // existing file gives an empty sound).
  TFlashSound& AddSound(const std::filesystem::path& fileName);
  // An empty device font (fill in its name and size).
  TFlashFont& AddFont();
  // A font named after the platform font, bold and italic from its style, its size the absolute
  // value of its height, its charset from the font's.
  TFlashFont& AddFontFromTFont(const TFont& font, bool asDevice);
  // A static UTF-8 text in a box (movie units); the font (not owned, may be null) receives its
  // characters.
  TFlashText& AddText(const std::string& text, const TSWFRGBARec& color, TFlashFont* font, const TRect& bounds);
  // A static UTF-16 text anchored at (x, y) with an alignment (kTextAlign*).
  TFlashText& AddTextW(const std::u16string& text, const TSWFRGBARec& color, TFlashFont* font, std::int32_t x,
                       std::int32_t y, std::uint8_t align);
  // An edit text bound to the variable; the font counts as used by an edit text only (unless a
  // static text used it before).
  TFlashText& AddDynamicText(const std::string& variableName, const std::string& text, const TSWFRGBARec& color,
                             TFlashFont* font, const TRect& bounds);
  // A StartSound tag for the sound.
  TSWFStartSound& StartSound(std::uint16_t characterId);
  // An ExportAssets tag with one entry.
  TSWFExportAssets& ExportAsset(const std::string& name, std::uint16_t characterId);

  // --- Sprites, buttons, embedded movies and video.

  // A new sprite; a given visual is placed in it at depth 1.
  TFlashSprite& AddSprite(TFlashVisualObject* visual = nullptr);
  // A new button: DefineButton2 when advanced (with trackAsMenu), else DefineButton.
  TFlashButton& AddButton(bool trackAsMenu, bool advanced);
  // Another SWF file embedded by LoadExternalMovie. Throws SwfError for a file that is missing,
  // unreadable or not SWF, or whose ids do not fit the movie's range; nothing is added then.
  TFlashExternalMovie& AddExternalMovie(const std::filesystem::path& fileName, TExternalMovieMode mode,
                                        bool renumber);
  // The same for a whole movie file already in memory, taken over without a copy.
  TFlashExternalMovie& AddExternalMovie(ByteBuffer&& file, TExternalMovieMode mode, bool renumber);
  // Embeds a loaded file: it joins the object list with the next id E, its tags are scanned (as
  // objects only with renumber, which moves its ids to E, or E + 1 as a sprite) and the movie's
  // next id becomes E + its definitions + (1 as a sprite) + 1. In mode emAsSprite its sprite
  // (id E) joins the sprite list; the caller places it.
  TFlashExternalMovie& LoadExternalMovie(std::unique_ptr<TFlashExternalMovie> external, TExternalMovieMode mode,
                                         bool renumber);
  // A new sprite holding the mask at depth 1 (clipping depth 2) and the object at depth 2 named
  // "SrcShape", placed at depth; returns that placement.
  TFlashPlaceObject& PlaceMasked(TFlashVisualObject* object, TFlashShape& mask, std::uint16_t depth);
  // A video stream over an FLV file (see TFlashVideo::LoadFromFile for its exceptions).
  TFlashVideo& AddVideo(const std::filesystem::path& fileName);
  // A placement that plays the video from the frame being built on, one video frame per movie
  // frame; it joins the object list and the video placements.
  TFlashPlaceVideo& PlaceVideo(TFlashVideo& video, std::uint16_t depth);

  // --- Display list and frames.

  // A new placement at the end of the body; it stays valid until the movie is freed.
  TFlashPlaceObject& PlaceObject(TFlashVisualObject* visual, std::uint16_t depth);
  // RemoveObject with the object's id when one is given, else RemoveObject2; answers the tag.
  TSWFObject& RemoveObject(std::uint16_t depth, TFlashIDObject* object = nullptr);
  // Appends the pending label and frame script, then count ShowFrame tags (one for 0). Throws
  // SwfError beyond 65535 frames.
  void ShowFrame(std::uint16_t count = 1);
  // The pending frame script, made on first use; moves into the body at the next ShowFrame.
  TFlashActionScript& GetFrameActions();
  // The background colour, made on first use; every call has it written.
  TSWFRGB& GetBackgroundColor();
  bool HasBackgroundColor() const noexcept { return hasBackgroundColor_; }
  // The background stream sound (not in the object list), made on first use without file and
  // with Loop set; the caller loads a file into it. Its blocks go before every ShowFrame.
  TFlashSound& GetBackgroundSound();
  bool HasBackgroundSound() const noexcept { return backgroundSound_ != nullptr; }

  // The body's objects; callers may append tag objects directly.
  TFlashObjects& GetObjectList() noexcept { return objects_; }
  TFlashButtonList& GetButtonList() noexcept { return buttons_; }
  TFlashFontList& GetFontList() noexcept { return fonts_; }
  TFlashImageList& GetImageList() noexcept { return images_; }
  TFlashShapeList& GetShapeList() noexcept { return shapes_; }
  TFlashSoundList& GetSoundList() noexcept { return sounds_; }
  TFlashSpriteList& GetSpriteList() noexcept { return sprites_; }
  TFlashTextList& GetTextList() noexcept { return texts_; }

  // Video placements: registered placements (owned by the object list) write their frame
  // before every ShowFrame of the body.
  void AddVideoPlacement(TFlashPlaceObject& placement) { videos_.push_back(&placement); }
  std::size_t GetVideoCount() const noexcept { return videos_.size(); }
  TFlashPlaceObject* GetVideo(std::size_t index) const { return videos_.at(index); }

  // Moves `moved` in front of `anchor` when the anchor stands before it in the object list (the
  // anchor and what follows move up by one), so a definition comes before its first use. Answers
  // whether it moved.
  bool PlaceBefore(const TBasedSWFObject& moved, const TBasedSWFObject& anchor);

  // About the size the body of the objects so far takes, in bytes: what BuildBody reserves.
  std::uint64_t EstimatedBodySize() const;

 private:
  // The start of the body (its background, sound head and protection); the objects follow.
  void StartBody();
  // Writes the objects after those already in the body.
  void WriteNewObjects();
  // Drops what BuildBodySoFar wrote when the object list changes before index.
  void ForgetWrittenBefore(std::size_t index) noexcept;

  // How far the body is written: objects, frames and the version they need.
  struct WrittenBody {
    std::size_t objects = 0;
    std::uint16_t frames = 0;
    int version = 0;
  };
  std::optional<WrittenBody> written_;
  TFlashObjects objects_;
  std::unique_ptr<TFlashActionScript> frameScript_;
  TSWFRGB backgroundColor_;
  bool hasBackgroundColor_ = false;
  std::unique_ptr<TFlashSound> backgroundSound_;
  TFlashButtonList buttons_;
  TFlashFontList fonts_;
  TFlashImageList images_;
  TFlashShapeList shapes_;
  TFlashSoundList sounds_;
  TFlashSpriteList sprites_;
  TFlashTextList texts_;
  std::vector<TFlashPlaceObject*> videos_;
};

}  // namespace swf
