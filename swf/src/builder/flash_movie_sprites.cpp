// The movie's operations for sprites, buttons, embedded movies and video.
#include <string>

#include "swf/flash_button.h"
#include "swf/flash_external_movie.h"
#include "swf/flash_movie.h"
#include "swf/flash_sprite.h"
#include "swf/flash_video.h"
#include "swf/swf_error.h"

namespace swf {

// The movie's sprite list gets a plain pointer, as the unique_ptr itself goes to AddCharacter. A
// null visual leaves the sprite empty, which is how PlaceMasked asks for one; otherwise the visual
// goes to depth 1.
TFlashSprite& TFlashMovie::AddSprite(TFlashVisualObject* visual) {
  TFlashSprite& sprite = AddCharacter(std::make_unique<TFlashSprite>(this));
  sprites_.Add(&sprite);
  if (visual) sprite.PlaceObject(visual, 1);
  return sprite;
}

TFlashButton& TFlashMovie::AddButton(bool trackAsMenu, bool advanced) {
  TFlashButton& button = AddCharacter(std::make_unique<TFlashButton>(this, trackAsMenu, advanced));
  buttons_.Add(&button);
  return button;
}

TFlashExternalMovie& TFlashMovie::AddExternalMovie(const std::filesystem::path& fileName, TExternalMovieMode mode,
                                                   bool renumber) {
  return LoadExternalMovie(std::make_unique<TFlashExternalMovie>(this, fileName), mode, renumber);
}

TFlashExternalMovie& TFlashMovie::AddExternalMovie(ByteBuffer&& file, TExternalMovieMode mode, bool renumber) {
  return LoadExternalMovie(std::make_unique<TFlashExternalMovie>(this, std::move(file)), mode, renumber);
}

TFlashExternalMovie& TFlashMovie::LoadExternalMovie(std::unique_ptr<TFlashExternalMovie> external,
                                                    TExternalMovieMode mode, bool renumber) {
  if (!external) throw std::invalid_argument("LoadExternalMovie: no movie");
  if (NextCharacterId == 0) throw SwfError("every character id of the movie is taken");
  // Everything that can fail is done before the movie joins the list, so a failure adds nothing.
  const std::uint16_t id = NextCharacterId;
  const bool asSprite = mode == emAsSprite;
  external->Mode = mode;
  TSWFStreamReader& reader = external->Reader();
  reader.ReadTags(renumber, false);
  // Summed in 32 bits so that passing 65535 shows instead of wrapping. With id 10 and 5
  // definitions the result is 16, or 17 as a sprite, which takes id 10 itself and makes
  // renumbering start at 11.
  std::uint32_t next = std::uint32_t{id} + external->CountDefinitions() + (asSprite ? 1 : 0) + 1;
  if (renumber) {
    // The reader's answer counts the ids it gave; the definitions' count should match it.
    const std::uint32_t given = external->RenumberIds(static_cast<std::uint16_t>(asSprite ? id + 1 : id));
    next = std::max(next, given + 1);
  }
  // Exactly 65536 still passes: the cast below turns it into the 0 that the check at the top
  // refuses on the next call.
  if (next > 0x10000) {
    throw SwfError("the embedded movie's " + std::to_string(next - id) + " characters do not fit the movie's ids");
  }
  if (asSprite) {
    auto sprite = std::make_unique<TFlashSprite>(this);
    sprite->SetCharacterId(id);
    sprite->SetFrameCount(reader.FrameCount);
    external->SetSprite(std::move(sprite));
  }
  // The external pointer is empty after this move, so the sprite has to be attached before it and
  // is reached through the added movie afterwards.
  TFlashExternalMovie& added = static_cast<TFlashExternalMovie&>(AddIDObject(std::move(external), true));
  // Ids past 65535 are all taken: 0 marks that.
  NextCharacterId = static_cast<std::uint16_t>(next);
  if (asSprite) sprites_.Add(added.Sprite());
  return added;
}

// Each call builds a new sprite, so depths 1 and 2 are free in it. With clip depth 2 the mask at
// depth 1 is not drawn but limits what shows of the object at depth 2. The caller's depth applies
// to the whole sprite.
TFlashPlaceObject& TFlashMovie::PlaceMasked(TFlashVisualObject* object, TFlashShape& mask, std::uint16_t depth) {
  TFlashSprite& sprite = AddSprite();
  sprite.PlaceObject(&mask, 1).SetClipDepth(2);
  sprite.PlaceObject(object, 2).SetName("SrcShape");
  return PlaceObject(&sprite, depth);
}

TFlashVideo& TFlashMovie::AddVideo(const std::filesystem::path& fileName) {
  return AddCharacter(std::make_unique<TFlashVideo>(this, fileName));
}

// StartFrame takes the movie's frame count at the time of the call and is set before AddObject
// takes the placement over.
TFlashPlaceVideo& TFlashMovie::PlaceVideo(TFlashVideo& video, std::uint16_t depth) {
  auto placement = std::make_unique<TFlashPlaceVideo>(this, &video, depth);
  placement->StartFrame = FrameCount;
  TFlashPlaceVideo& added = AddObject(std::move(placement));
  AddVideoPlacement(added);
  return added;
}

}  // namespace swf
