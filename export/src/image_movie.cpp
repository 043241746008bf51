// Step 3: the picture movie "TVR_TmpImgF.swf". Per photo of layer 0 with a picture: its bitmap,
// its head transition, then the photo standing alone (a motion effect or a still placement) with
// its captions and narration. Depths of a photo with base depth D:
//   D           the photo during its transition (or what the transition places there)
//   D + 1       the photo while it stands alone
//   D + 5 + n   caption n (1 to 10), named "FunnyText" + n
//   D + 20      the narration sprite, named "Dubbing"
// Before a photo's transition D to D + 20 are cleared, after it D - 1 to D - 5 (the previous
// photo), so the previous photo stays under the transition and its captions and narration end
// when the transition begins.

#include <algorithm>
#include <system_error>

#include "flash_job.h"
#include "frame_scripts.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "projara/projara.h"
#include "projara/project_for_export.h"
#include "swf/flash_external_movie.h"
#include "swf/flash_movie.h"
#include "swf/flash_sprite.h"
#include "swf/swf_tools.h"

namespace bildex {
namespace {

namespace fs = std::filesystem;

constexpr float kStillScale = static_cast<float>(1.0 / kPictureMargin);
// Depths above a photo's base depth.
constexpr int kStillOffset = 1;
constexpr int kCaptionOffset = 5;     // + the caption's number from 1
constexpr int kMostCaptions = 10;
constexpr int kNarrationOffset = 20;  // above the captions, below the next photo's band
constexpr int kBandSize = 20;         // D to D + 20 are cleared before a transition
constexpr int kPreviousBand = 5;      // D - 1 to D - 5 after it
// The narration plays this loud, the other sounds of the movie while it stands.
constexpr std::int64_t kNarrationVolume = 60;
constexpr std::int64_t kFullVolume = 100;
// The bodies are reserved once a tenth of the photos is in the picture movie, with a quarter more
// room than those photos foretell.
constexpr int kPhotosBeforeReserving = 10;
constexpr double kReserveMargin = 1.25;
// The narration movie's frame in pixels.
constexpr int kNarrationMovieSize = 50;

std::uint16_t Depth(int depth) { return static_cast<std::uint16_t>(depth); }

fs::path PathOf(std::u16string_view path) { return platform::ToUtf8(path); }

std::string PlacementName(const char* prefix, int number) { return prefix + std::to_string(number); }

// The control bar learns which photo runs, may go back from the second photo on, and may not
// pause during the transition.
void AddGuideScript(swf::TFlashActionScript& script, int index, int count) {
  script.SetTarget("_root.tavGuide");
  SetVariable(script, "ftSwf", std::to_string(index + 1) + "/" + std::to_string(count));
  script.SetTarget("");
  script.SetTarget("_root.tavGuide.bPrior");
  SetVariable(script, "enabled", index != 0);
  script.SetTarget("");
  script.SetTarget("_root.tavGuide.bPause");
  SetVariable(script, "enabled", false);
}

}  // namespace

bool TFlash::BuildImageMovie() {
  // The photo views point into the movie, which ends with this step, however it ends.
  struct ForgetViews {
    TFlash& job;
    ~ForgetViews() {
      job.pictureMovie_.reset();
      std::fill(job.PhotoShapes.begin(), job.PhotoShapes.end(), nullptr);
      std::fill(job.PhotoImages.begin(), job.PhotoImages.end(), nullptr);
    }
  } forgetViews{*this};
  if (!ReleaseDraft()) return false;
  if (!pictureMovie_) StartPictureMovie();
  while (nextPicture_ < static_cast<int>(Photos.size())) {
    if (!AddPhotoToMovie(nextPicture_++)) return false;
  }
  swf::TFlashMovie& movie = *pictureMovie_;
  UseReservedBodies(movie);
  movie.GetFrameActions().Stop();
  movie.ShowFrame();
  ProgressPhase = 1;
  movie.OnProgress = [this](swf::TBasedSWFStream&, int percent, swf::TSWFProgressStage) { OnMovieProgress(percent); };
  movie.BuildBody();
  movie.OnProgress = nullptr;
  KeepTemporaryMovie("TVR_TmpImgF.swf", std::move(pictureMovie_));
  // The pictures are in the movie now. Deleted before the output is written, their pages of the
  // file cache are free again for it.
  PFEDeletePictureFiles(ExportCopy);
  return true;
}

void TFlash::StartPictureMovie() {
  pictureMovie_ = NewMovie(PhotoAreaWidth, PhotoAreaHeight);
  nextPicture_ = 0;
  outgoingPhoto_ = -1;
}

bool TFlash::AddPhotoToMovie(int index) {
  if (Photos[index].FileName.empty()) return true;
  swf::TFlashMovie& movie = *pictureMovie_;
  if (!AddPhotoImage(movie, index) || !AddTransition(movie, index, outgoingPhoto_) || !AddPhotoShow(movie, index)) {
    return false;
  }
  outgoingPhoto_ = index;
  return true;
}

void TFlash::DraftPhoto(int index) {
  // Progress reports beyond layer 0 are other layers' elements.
  if (draftEnded_ || index != filledPhotos_ || index >= static_cast<int>(Photos.size())) return;
  const std::size_t heldBefore = fillLines_.size();
  try {
    HoldLines hold(*this, fillLines_);
    FillPhotoEntry(index);
    ++filledPhotos_;
  } catch (...) {
    // FillPhotoTable fills the entry again and meets the fault itself.
    fillLines_.resize(heldBefore);
    draftEnded_ = true;
    return;
  }
  DraftCaption(index);
  HoldLines hold(*this, draftLines_);
  try {
    if (!pictureMovie_) StartPictureMovie();
    if (!AddPhotoToMovie(nextPicture_++)) {
      draftEnded_ = draftFailed_ = true;
    } else if (!reservedBodies_.valid() && nextPicture_ * kPhotosBeforeReserving >= static_cast<int>(Photos.size())) {
      ReserveBodiesAhead();
    }
  } catch (...) {
    // Kept for step 3, which would have thrown it.
    draftException_ = std::current_exception();
    draftEnded_ = true;
  }
}

void TFlash::ReserveBodiesAhead() {
  const double perPhoto = static_cast<double>(pictureMovie_->EstimatedBodySize()) / nextPicture_;
  const auto pictureBytes = static_cast<std::size_t>(perPhoto * static_cast<double>(Photos.size()) * kReserveMargin);
  // The final movie holds the pictures, the captions and the bar.
  const std::size_t finalBytes = pictureBytes + pictureBytes / 8;
  reservedBodies_ = std::async(std::launch::async, [pictureBytes, finalBytes] {
    ReservedBodies bodies;
    bodies.pictureMovie.ReserveTouched(pictureBytes, swf::TBasedSWFStream::kHeaderRoom);
    bodies.finalMovie.ReserveTouched(finalBytes, swf::TBasedSWFStream::kHeaderRoom);
    return bodies;
  });
}

void TFlash::UseReservedBodies(swf::TFlashMovie& pictures) {
  if (!reservedBodies_.valid()) return;
  try {
    ReservedBodies bodies = reservedBodies_.get();
    pictures.Body = std::move(bodies.pictureMovie);
    finalBody_ = std::move(bodies.finalMovie);
  } catch (const std::bad_alloc&) {
    // The bodies are then reserved as they are written.
  }
}

bool TFlash::ReleaseDraft() {
  ReleaseLines(draftLines_);
  if (draftException_) std::rethrow_exception(std::exchange(draftException_, nullptr));
  return !draftFailed_;
}

bool TFlash::AddPhotoImage(swf::TFlashMovie& movie, int index) {
  TImageLayerInfo& photo = Photos[index];
  try {
    swf::TFlashImage& image = movie.AddImage(PathOf(photo.FileName));
    PhotoImages[index] = &image;
    PhotoShapes[index] = &movie.AddShapeImage(image);
    photo.ImageWidth = image.GetWidth();
    photo.ImageHeight = image.GetHeight();
  } catch (const std::exception&) {
    ReportFailure(u"FE_FILENOTFIND", photo.FileName, EXPORT_ERR_IMAGE);
    return false;
  }
  return true;
}

bool TFlash::AddTransition(swf::TFlashMovie& movie, int index, int outgoing) {
  const TImageLayerInfo& photo = Photos[index];
  const int depth = photo.Depth;
  for (int d = depth; d <= depth + kBandSize; ++d) movie.RemoveObject(Depth(d));
  AddGuideScript(movie.GetFrameActions(), index, static_cast<int>(Photos.size()));

  // Frames of at least 1 were checked while the project was loaded.
  const int frames = FrameCount(photo.TransSeconds);
  const float scale = static_cast<float>(PhotoAreaWidth) / static_cast<float>(photo.ImageWidth);
  bool placed = false;
  if (!photo.TransitionId.empty()) {
    // The first photo goes over itself.
    const int from = outgoing >= 0 ? outgoing : index;
    const TImageLayerInfo& previous = Photos[from];
    tagSwitchEffect effect{};
    effect.Movie = &movie;
    effect.IncomingVisual = PhotoShapes[index];
    effect.OutgoingVisual = PhotoShapes[from];
    effect.OutgoingScale = outgoing >= 0 ? previous.MotionResult.Scale : 0.0f;
    effect.OutgoingImage = PhotoImages[from];
    effect.IncomingImage = PhotoImages[index];
    effect.OutgoingX = outgoing >= 0 ? previous.MotionResult.X : 0;
    effect.OutgoingY = outgoing >= 0 ? previous.MotionResult.Y : 0;
    effect.AreaWidth = PhotoAreaWidth;
    effect.AreaHeight = PhotoAreaHeight;
    effect.ImageWidth = photo.ImageWidth;
    effect.ImageHeight = photo.ImageHeight;
    effect.Depth = depth;
    effect.FrameCount = frames;
    effect.Scale = scale;
    effect.IncomingStill = photo.MotionEffect.empty() ? 1 : 0;
    const std::int32_t result = Effects().switchEffect(photo.TransitionId.c_str(), effect);
    if (result == TESSIVO_NO_EFFECT) {
      // A transition Tessivo does not know would add no frames: the photo cuts in instead.
      LogText(u"FE_UNKNOWNEFFECT", photo.TransitionId);
    } else if (result != TESSIVO_DONE) {
      ReportFailure(u"FE_EFFECTHASERR", photo.TransitionId, EXPORT_ERR_OTHER);
      return false;
    } else {
      placed = true;
    }
  }
  if (!placed) {
    swf::TFlashPlaceObject& place = movie.PlaceObject(PhotoShapes[index], Depth(depth));
    if (photo.MotionEffect.empty()) {
      place.SetScale(scale, scale);
    } else {
      place.SetTranslate(platform::RoundToInt((PhotoAreaWidth - photo.ImageWidth) / 2.0),
                         platform::RoundToInt((PhotoAreaHeight - photo.ImageHeight) / 2.0));
    }
    movie.ShowFrame(static_cast<std::uint16_t>(frames));
  }
  for (int d = depth - 1; d >= depth - kPreviousBand; --d) movie.RemoveObject(Depth(d));
  return true;
}

bool TFlash::AddPhotoShow(swf::TFlashMovie& movie, int index) {
  TImageLayerInfo& photo = Photos[index];
  if (!AddFunnyTexts(movie, index) || !AddDubbing(movie, index)) return false;
  swf::TFlashActionScript& script = movie.GetFrameActions();
  script.SetTarget("");
  script.SetTarget("_root.tavGuide.bPause");
  SetVariable(script, "enabled", true);

  const int frames = FrameCount(photo.ShowSeconds);
  const float scale = static_cast<float>(PhotoAreaWidth) / static_cast<float>(photo.ImageWidth);
  if (photo.MotionEffect.empty()) {
    photo.MotionResult = {0, 0, 0, 0, scale};
    ShowPhoto(movie, index, kStillScale);
  } else {
    const TMotionEffectParams params{&movie,          PhotoShapes[index], 0, 0, PhotoAreaWidth, PhotoAreaHeight,
                                     photo.ImageWidth, photo.ImageHeight,  photo.Depth + kStillOffset, frames,
                                     scale};
    const std::int32_t result = Effects().motionEffect(photo.MotionEffect.c_str(), params, &photo.MotionResult);
    if (result == KINEMO_NO_EFFECT) {
      // Kinemo's list was checked while loading; should it still not know the effect, the photo
      // stands still rather than vanish.
      LogText(u"FE_UNKNOWNEFFECT", photo.MotionEffect);
      photo.MotionResult = {0, 0, 0, 0, scale};
      ShowPhoto(movie, index, kStillScale);
    } else if (result != KINEMO_DONE) {
      ReportFailure(u"FE_EFFECTHASERR", photo.MotionEffect, EXPORT_ERR_OTHER);
      return false;
    }
  }
  // Runs when the next photo's transition starts: a narration's damping ends there.
  SetSoundVolume(movie.GetFrameActions(), kFullVolume);
  return true;
}

void TFlash::ShowPhoto(swf::TFlashMovie& movie, int index, float scale) {
  swf::TFlashPlaceObject& place = movie.PlaceObject(PhotoShapes[index], Depth(Photos[index].Depth + kStillOffset));
  place.SetScale(scale, scale);
  movie.ShowFrame(static_cast<std::uint16_t>(FrameCount(Photos[index].ShowSeconds)));
}

bool TFlash::AddFunnyTexts(swf::TFlashMovie& movie, int index) {
  const TImageLayerInfo& photo = Photos[index];
  BaseElement* element = PFEGetElement(ExportCopy, 0, index);
  const int count = IEGetInterestTextCount(element);
  if (count > kMostCaptions) {
    // Further captions would reach the narration's depth and the next photo's band.
    LogText(u"FE_TOOMANYCAPTIONS", platform::View16(IEGetFileName(element)));
  }
  const int areaWidth = PhotoAreaWidth;
  const int areaHeight = PhotoAreaHeight;
  for (int k = 0; k < std::min(count, kMostCaptions); ++k) {
    TextItem item{};
    IEGetInterestTextItem(element, k, &item);
    const std::u16string text(platform::ArrayText(item.text));
    const std::u16string fontName(platform::ArrayText(item.font_name));
    const std::u16string effectName(platform::ArrayText(item.effect));
    tagFTxtEffect effect{};
    effect.Movie = &movie;
    effect.AreaWidth = areaWidth;
    effect.AreaHeight = areaHeight;
    effect.Number = k + 1;
    effect.FrameCount = FrameCount(photo.ShowSeconds);
    effect.Text = text.c_str();
    effect.X = platform::RoundToInt(static_cast<double>(item.area[0]) * areaWidth / 10000.0);
    effect.Y = platform::RoundToInt(static_cast<double>(item.area[1]) * areaHeight / 10000.0);
    effect.Area2 = item.area[2];
    effect.Area3 = item.area[3];
    effect.FontName = fontName.c_str();
    effect.FontColor = item.font_color & 0x00FFFFFF;  // colours read from a file carry 0xFF on top
    effect.FontSize = platform::RoundToInt(static_cast<double>(item.font_size) * areaWidth / 320.0);
    effect.Style = item.style;
    swf::TFlashSprite* sprite = nullptr;
    if (Effects().captionEffect(effectName.c_str(), effect, &sprite) != GLYPHRA_DONE || !sprite) {
      ReportFailure(u"FE_EFFECTHASERR", effectName, EXPORT_ERR_OTHER);
      return false;
    }
    swf::TFlashPlaceObject& place = movie.PlaceObject(sprite, Depth(photo.Depth + kCaptionOffset + k + 1));
    place.SetTranslate(effect.X, effect.Y);
    place.SetName(PlacementName("FunnyText", k + 1));
  }
  return true;
}

bool TFlash::AddDubbing(swf::TFlashMovie& movie, int index) {
  AudioItem narration{};
  if (IEGetDubbing(PFEGetElement(ExportCopy, 0, index), &narration) != 1) return true;
  fs::path sound;
  if (!NarrationFile(narration, index, sound)) return false;
  if (sound.empty()) return true;
  const fs::path movieFile = TemporaryPath("dubbing.swf");
  if (!WriteNarrationMovie(sound, narration.length, movieFile)) return false;

  swf::TFlashExternalMovie& external = movie.AddExternalMovie(movieFile, swf::emAsSprite, true);
  swf::TFlashPlaceObject& place = movie.PlaceObject(external.Sprite(), Depth(Photos[index].Depth + kNarrationOffset));
  place.SetName("Dubbing");
  // The other sounds are damped while the narration speaks.
  SetSoundVolume(movie.GetFrameActions(), kNarrationVolume);
  return true;
}

bool TFlash::NarrationFile(const AudioItem& narration, int index, fs::path& file) {
  if (narration.data && narration.data_size > 0) {
    // The pre-processing could not write the recording to a file: the job writes it into its own
    // folder.
    file = TemporaryPath("narration" + std::to_string(index + 1) + ".mp3");
    const auto bytes = std::as_bytes(std::span(narration.data, static_cast<std::size_t>(narration.data_size)));
    if (!platform::WriteFileAtomically(file, bytes)) {
      ReportFailure(u"FE_FILENOTFIND", platform::ToUtf16(file.string()), EXPORT_ERR_OTHER);
      return false;
    }
    return true;
  }
  const std::u16string name(platform::ArrayText(narration.filename));
  if (name.empty()) return true;
  file = PathOf(name);
  std::error_code error;
  if (!fs::is_regular_file(file, error)) {
    ReportFailure(u"FE_FILENOTFIND", name, EXPORT_ERR_OTHER);
    return false;
  }
  return true;
}

bool TFlash::WriteNarrationMovie(const fs::path& sound, double seconds, const fs::path& movieFile) {
  // The sound's blocks are cut for the frame rate the movie plays at: the job's.
  swf::TFlashMovie narration(0, 0, kNarrationMovieSize, kNarrationMovieSize, static_cast<float>(FrameRate), true);
  narration.SetCompressed(false);
  narration.SetVersion(6);
  try {
    swf::TFlashSound& stream = narration.GetBackgroundSound();
    stream.LoadFromFile(sound);
    stream.Loop = false;  // a narration speaks once
    // A length below 0 stands for the whole recording.
    if (seconds < 0) seconds = stream.Duration();
  } catch (const std::exception&) {
    ReportFailure(u"FE_FILENOTFIND", platform::ToUtf16(sound.string()), EXPORT_ERR_OTHER);
    return false;
  }
  // The sprite ends with the photo anyway; a longer narration is cut to what a movie holds.
  const int frames = std::min<int>(FrameCount(seconds), kMostFrames - 1);
  narration.ShowFrame(static_cast<std::uint16_t>(frames));
  narration.GetFrameActions().Stop();
  narration.ShowFrame();
  narration.BuildBody();
  narration.SaveToFile(movieFile);
  return true;
}

}  // namespace bildex
