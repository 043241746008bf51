#pragma once
// TFlashImage: a JPEG or BMP file embedded as a bitmap definition. A JPEG is written as it stands
// (DefineBitsJPEG2, or DefineBitsJPEG3 with an alpha plane); its bytes go from the file straight
// into the movie body when the movie is written. A BMP becomes a lossless bitmap
// (DefineBitsLossless, or DefineBitsLossless2 for 32 bits with alpha) whose zlib-compressed
// pixel data is built at the first write and kept.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "swf/flash_object.h"

namespace swf {

class MediaFileInput;
class TBMPReader;

// Lossless bitmap layouts the image builds (the SWF formats, with 1 for 32-bit pixels with alpha,
// which the tag records as format 5).
inline constexpr std::uint8_t kLosslessArgb = 1;
inline constexpr std::uint8_t kLosslessColorMapped = 3;
inline constexpr std::uint8_t kLossless15Bit = 4;
inline constexpr std::uint8_t kLossless24Bit = 5;

// What the image data holds.
enum class TImageDataState {
  None,          // nothing loaded
  Empty,         // a JPEG that could not be embedded (no size and not progressive)
  LosslessData,  // the compressed lossless pixel data, built
  JpegInMemory,  // a progressive JPEG re-encoded as baseline
  JpegFile,      // the JPEG file itself, embedded unchanged
};

class TFlashImage final : public TFlashIDObject {
 public:
  // Files larger than this are refused before anything is read.
  static constexpr std::uint64_t kMaxFileBytes = std::uint64_t{512} << 20;

  // An empty image, or one loaded from fileName (LoadFromFile; its exceptions pass).
  explicit TFlashImage(TFlashMovie* owner = nullptr, const std::filesystem::path& fileName = {});
  ~TFlashImage() override;

  // Reads size and data by the file's extension (JPG, JPEG or BMP in any case). Throws SwfError
  // "Image format "EXT" not supported!" for another extension, SwfError for a file too large or a
  // JPEG that libjpeg cannot read while converting, MediaError for a broken BMP and
  // std::system_error for a file that cannot be opened. A JPEG file stays open until the image
  // is freed or loads another file.
  void LoadFromFile(const std::filesystem::path& fileName);

  // Pixels.
  std::uint16_t GetWidth() const noexcept { return width_; }
  std::uint16_t GetHeight() const noexcept { return height_; }
  bool IsJPEG() const noexcept { return isJpeg_; }
  // A 32-bit BMP.
  bool HasAlpha() const noexcept { return hasAlpha_; }
  std::uint8_t LosslessFormat() const noexcept { return losslessFormat_; }
  // Row length of the lossless data, in pixels.
  std::uint16_t RowWidth() const noexcept { return rowWidth_; }
  int PaletteSize() const noexcept { return paletteSize_; }
  TImageDataState DataState() const noexcept { return state_; }
  // The image data held in memory: the re-encoded JPEG or the compressed lossless data (empty for
  // a JPEG embedded from its file, and for lossless data not built yet).
  std::span<const std::uint8_t> MemoryData() const noexcept { return imageData_; }

  bool ConvertProgressive() const noexcept { return convertProgressive_; }
  // Turning it on for a JPEG embedded from its file re-encodes the file into memory when it is
  // progressive (a baseline file stays embedded as it is). Throws SwfError when libjpeg cannot
  // read the file.
  void SetConvertProgressive(bool value);
  // A JPEG gets an alpha plane of Width x Height bytes of value and is written as
  // DefineBitsJPEG3. A BMP has no alpha plane: nothing happens.
  void FillAlpha(std::uint8_t value);
  std::span<const std::uint8_t> AlphaData() const noexcept { return alphaData_; }

  // 3 for DefineBitsJPEG3 and DefineBitsLossless2, else 2.
  int GetMinVersion() const override;
  // Copies every property and the data held in memory; a JPEG embedded from its file is opened
  // again (std::system_error when that fails), so the copy never shares the source's file.
  void Assign(const TBasedSWFObject& source) override;
  // Writes one bitmap tag. Throws SwfError when the JPEG file has become shorter than when it was
  // opened, or for a value the tag cannot hold.
  void WriteToStream(TBitsEngine& engine) override;
  std::uint64_t EstimatedSize() const override;

 private:
  void Reset();
  void LoadJpeg(const std::filesystem::path& fileName);
  void LoadBmp(const std::filesystem::path& fileName);
  // Re-encodes the JPEG bytes as baseline when they are progressive; answers whether they were.
  bool ConvertIfProgressive(std::span<const std::uint8_t> jpeg);
  std::vector<std::uint8_t> ReadWholeJpegFile() const;
  void BuildLosslessData();
  void WriteJpegTag(TBitsEngine& engine);
  void WriteLosslessTag(TBitsEngine& engine);

  std::filesystem::path fileName_;
  bool isJpeg_ = false;
  bool hasAlpha_ = false;
  bool convertProgressive_ = false;
  std::uint16_t width_ = 0;
  std::uint16_t height_ = 0;
  std::uint16_t rowWidth_ = 0;
  std::uint8_t losslessFormat_ = 0;
  int paletteSize_ = 0;
  TImageDataState state_ = TImageDataState::None;
  // The JPEG file (JpegFile) and how many of its bytes are embedded: up to its last end marker,
  // so bytes some cameras append after the picture do not spoil the stream.
  std::unique_ptr<MediaFileInput> jpegFile_;
  std::uint64_t jpegBytes_ = 0;
  std::vector<std::uint8_t> imageData_;
  std::vector<std::uint8_t> alphaData_;
  std::unique_ptr<TBMPReader> bmp_;
};

}  // namespace swf
