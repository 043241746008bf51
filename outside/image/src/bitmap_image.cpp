// BitmapImage and its flat BI functions.

#include <new>
#include <optional>

#include "image/image.h"
#include "image/picture.h"
#include "decoders.h"
#include "picture_file.h"

using imaging::DecodedPicture;
using imaging::ImageError;
using imaging::Picture;
using imaging::Size;

// Loads one picture file, resizes it on request and hands it out as a BMP file image, putting off
// work until its result is needed. Load leaves either the raw bytes of a JPEG or a decoded
// picture; Realize, called by Resize and GetBitmapData, turns that into the flattened picture_
// once. The background colour therefore counts only until the first of those calls to succeed
// after a Load. An ImageError or a lack of memory empties the object and leaves its reason in
// lastError_, except that a refused Resize size keeps the picture. The BI functions wrap the class
// for C callers.
class BitmapImage::Impl {
 public:
  bool Load(const char16_t* path) {
    Clear();
    return Attempt([&] {
      std::vector<std::byte> file = imaging::detail::ReadPictureFile(path, limits_);
      const auto bytes = imaging::detail::AsUnsigned(file);
      const auto format = imaging::SniffFormat(bytes);
      if (!format) throw ImageError("not a BMP, DIB, JPEG, PNG or TIFF file");
      if (*format == imaging::PictureFormat::Jpeg) {
        // Only the header now; the pixels when the wanted size is known.
        size_ = imaging::ReadJpegSize(bytes, limits_);
        jpegFile_ = std::move(file);
      } else {
        decoded_ = imaging::DecodeAs(*format, bytes, limits_);
        size_ = decoded_->picture.Dimensions();
      }
    });
  }

  Size Dimensions() const { return size_; }
  void SetBackColor(imaging::Colour colour) { backColour_ = colour; }

  // The target size goes to Realize as the minimum, so a waiting JPEG is decoded no larger than
  // needed: 4000x3000 resized to 600x450 is decoded at 1/4 as 1000x750 and then resampled. Once
  // realized, a further Resize starts from the reduced pixels, so enlarging again does not bring
  // detail back.
  bool Resize(Size size) {
    if (size_.width == 0) return Fail("nothing is loaded");
    try {
      imaging::detail::CheckPictureSize(size.width, size.height, limits_, "resize");
    } catch (const ImageError& e) {
      lastError_ = e.what();  // a wrong size keeps the picture
      return false;
    }
    return Attempt([&] {
      Realize(size);
      if (picture_.Dimensions() != size) picture_ = imaging::Resample(picture_, size, limits_);
      // Realize has set size_ to the decoded dimensions, which may be a JPEG's reduced scale, so
      // the requested size is entered last.
      size_ = size;
    });
  }

  // The pointer leads into picture_ and holds until a Load, a Resize to another size, a failure
  // that clears the object, or its destruction. Repeated calls return the same bytes, since
  // Realize then finds nothing waiting.
  const std::uint8_t* GetBitmapData(int* byteCount) {
    if (byteCount) *byteCount = 0;
    if (size_.width == 0) {
      Fail("nothing is loaded");
      return nullptr;
    }
    if (!Attempt([&] { Realize({}); })) return nullptr;
    const auto image = picture_.FileImage();
    if (byteCount) *byteCount = static_cast<int>(image.size());
    return image.data();
  }

  const std::string& LastError() const { return lastError_; }

 private:
  // Turns what Load kept into the final picture, decoding a waiting JPEG at the smallest scale
  // that still covers minimum.
  void Realize(Size minimum) {
    if (!jpegFile_.empty()) {
      decoded_ = imaging::DecodeAs(imaging::PictureFormat::Jpeg, imaging::detail::AsUnsigned(jpegFile_), limits_, minimum);
      jpegFile_ = {};
    }
    if (decoded_) {
      picture_ = imaging::Flatten(std::move(*decoded_), backColour_);
      decoded_.reset();
      size_ = picture_.Dimensions();
    }
  }

  // Runs one operation and turns the two expected kinds of exception into false plus a message.
  // Other exceptions pass through to the caller; the BI functions stop them there.
  template <typename Action>
  bool Attempt(Action action) {
    try {
      action();
      lastError_.clear();
      return true;
    } catch (const ImageError& e) {
      return Fail(e.what());
    } catch (const std::bad_alloc&) {
      return Fail("out of memory");
    }
  }

  bool Fail(std::string reason) {
    Clear();
    lastError_ = std::move(reason);
    return false;
  }

  // Leaves lastError_ and backColour_ alone: Fail sets its message after clearing, and a
  // background colour carries over to the next Load.
  void Clear() {
    jpegFile_ = {};
    decoded_.reset();
    picture_ = Picture();
    size_ = {};
  }

  imaging::DecodeLimits limits_;
  imaging::Colour backColour_ = imaging::kWhite;
  std::vector<std::byte> jpegFile_;        // a JPEG whose pixels are not decoded yet
  std::optional<DecodedPicture> decoded_;  // decoded, transparency not yet flattened
  Picture picture_;
  Size size_;
  std::string lastError_;
};

BitmapImage::BitmapImage() : impl_(std::make_unique<Impl>()) {}
// Defined here because Impl must be a complete type where it is destroyed.
BitmapImage::~BitmapImage() = default;

bool BitmapImage::Load(const char16_t* path) { return impl_->Load(path); }
int BitmapImage::GetBitmapWidth() const { return impl_->Dimensions().width; }
int BitmapImage::GetBitmapHeight() const { return impl_->Dimensions().height; }
void BitmapImage::SetBackColor(std::uint32_t colour) { impl_->SetBackColor(colour); }
bool BitmapImage::Resize(int width, int height) { return impl_->Resize({width, height}); }
const std::uint8_t* BitmapImage::GetBitmapData(int* size) { return impl_->GetBitmapData(size); }
const std::string& BitmapImage::LastError() const { return impl_->LastError(); }

extern "C" {

BitmapImage* BICreate() {
  try {
    return new BitmapImage();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void BIDestroy(BitmapImage* image) { delete image; }

int BILoad(BitmapImage* image, const char16_t* path) {
  try {
    return image && image->Load(path) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int BIGetBitmapWidth(BitmapImage* image) { return image ? image->GetBitmapWidth() : 0; }
int BIGetBitmapHeight(BitmapImage* image) { return image ? image->GetBitmapHeight() : 0; }

int BIResize(BitmapImage* image, int width, int height) {
  try {
    return image && image->Resize(width, height) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// The size is zeroed before the null check, so a null image also reports 0 bytes.
const std::uint8_t* BIGetBitmapData(BitmapImage* image, int* size) {
  if (size) *size = 0;
  try {
    return image ? image->GetBitmapData(size) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

}  // extern "C"
