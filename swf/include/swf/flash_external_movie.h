#pragma once
// TFlashExternalMovie: another SWF file embedded into a movie, its character ids moved into the
// movie's range, either tag by tag into the movie body or as a sprite placed like any object.
// The file is outside input: it is read by the bounded movie reader, and a file that is not SWF
// is refused.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "swf/flash_object.h"
#include "swf/swf_stream.h"

namespace swf {

class TFlashSprite;

enum TExternalMovieMode {
  // Every tag into the movie body (its frames become the movie's frames).
  emAll = 0,
  // Definitions and scripts only: no placements, no frames.
  emDefinitionsOnly = 1,
  // Everything but the frames.
  emNoFrames = 2,
  // Definitions into the body, placements and frames into a sprite of the movie.
  emAsSprite = 3,
};

class TFlashExternalMovie final : public TFlashIDObject {
 public:
  // Loads the file (header and body). Throws SwfError for a missing or unreadable file, one that
  // is not SWF, or broken compressed data.
  TFlashExternalMovie(TFlashMovie* owner, const std::filesystem::path& fileName);
  // The same for the file's bytes (copied).
  TFlashExternalMovie(TFlashMovie* owner, std::span<const std::uint8_t> file);
  // The same for a whole file in a buffer, taken over.
  TFlashExternalMovie(TFlashMovie* owner, ByteBuffer&& file);
  ~TFlashExternalMovie() override;

  TExternalMovieMode Mode = emAll;

  TSWFStreamReader& Reader() noexcept { return reader_; }
  // In mode emAsSprite the sprite that carries the embedded frames (owned here, listed in the
  // movie's sprite list); otherwise null.
  TFlashSprite* Sprite() const noexcept { return sprite_.get(); }
  void SetSprite(std::unique_ptr<TFlashSprite> sprite);

  // The character definitions of the scanned file: defining tags (also those kept as error tags,
  // which are renumbered too) and the names of each ImportAssets tag that has an object.
  std::uint16_t CountDefinitions() const;
  // Gives the file's characters the ids base, base + 1, ...; answers the next free id. Throws
  // SwfError when they run past 65535.
  std::uint16_t RenumberIds(std::uint16_t base) { return reader_.RenumberCharacterIds(base); }

  // The highest version the file's tag objects need (1 without objects).
  int GetMinVersion() const override;
  // Not supported: the file stays with one movie (std::logic_error).
  void Assign(const TBasedSWFObject& source) override;
  // Writes the file's tags by the mode (nothing for a file without tags); in mode emAsSprite the
  // sprite is rebuilt from the file and written after the definitions. End tags are never copied.
  void WriteToStream(TBitsEngine& engine) override;
  std::uint64_t EstimatedSize() const override { return reader_.Body.Size(); }

 private:
  TSWFStreamReader reader_;
  std::unique_ptr<TFlashSprite> sprite_;
};

}  // namespace swf
