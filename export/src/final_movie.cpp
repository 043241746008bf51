/*
 * Assembles the exported movie and writes it as a SWF, as an HTML page with a SWF, or as a program
 * with the movie appended. FinalMovie::Build fixes the order: a first frame of scripts, then the
 * music, then the plain or the template layout, and last Write. The movies of earlier steps come
 * in as sprites; the template layout first composes a main movie, which passes through the job's
 * temporary movies as they do. Foreseen failures are reported to the job and return false, while
 * other exceptions leave Build. The functions after the class copy blocks, escape text and compose
 * the page.
 */
#include "final_movie.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <optional>
#include <system_error>
#include <vector>

#include "frame_scripts.h"
#include "ostrana/ostrana.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "player_bar.h"
#include "projara/projara.h"
#include "projara/project_for_export.h"
#include "swf/flash_button.h"
#include "swf/flash_external_movie.h"
#include "swf/flash_image.h"
#include "swf/flash_movie.h"
#include "swf/flash_shape.h"
#include "swf/flash_sound.h"
#include "swf/flash_sprite.h"
#include "swf/swf_tools.h"
#include "title_pages.h"

namespace bildex {
namespace {

namespace fs = std::filesystem;

// A higher depth covers a lower one. Values 3 and 4 occur twice because the plain and the template
// layout never share a movie.
constexpr std::uint16_t kImageDepth = 3;
constexpr std::uint16_t kTextDepth = 4;
constexpr std::uint16_t kPreludeDepth = 3;
constexpr std::uint16_t kMainDepth = 4;
constexpr std::uint16_t kEndTitleDepth = 5;
constexpr std::uint16_t kWebLinkDepth = 8;
constexpr std::uint16_t kReplayDepth = 9;
// Entry j is read from StartFrames[j + 1], so StartFrames has to hold at least 202 elements.
constexpr int kStartFrameEntries = 201;
constexpr int kExtraMusicLoops = 100;
constexpr std::string_view kTrailerMarker = "TVRF";
// The most a block can hold: its size + 4 goes into 32 bits.
constexpr std::uint64_t kMostBlockBytes = 0xFFFFFFFFull - 4;

// The trailer of a block of size bytes: size + 4 as a 32-bit little-endian value and "TVRF".
bool AppendTrailer(std::uint64_t size, platform::SaveFile& target) {
  // The caller must have kept size within kMostBlockBytes, or the cast would wrap. A block of 1000
  // bytes gets 1004, written as EC 03 00 00, then the marker.
  const auto value = static_cast<std::uint32_t>(size + 4);
  const std::array<std::byte, 8> trailer = {
      std::byte(value & 0xFF), std::byte((value >> 8) & 0xFF), std::byte((value >> 16) & 0xFF), std::byte(value >> 24),
      std::byte(kTrailerMarker[0]), std::byte(kTrailerMarker[1]), std::byte(kTrailerMarker[2]), std::byte(kTrailerMarker[3])};
  return target.Write(trailer);
}

// A built movie as a block of the EXE, written straight into it.
bool AppendMovieBlock(swf::TBasedSWFStream& movie, platform::SaveFile& target) {
  std::uint64_t written = 0;
  try {
    written = movie.SaveToFile(target);
  } catch (const swf::SwfError&) {
    return false;
  }
  // The size is known only once the movie has been written, so the limit is tested afterwards and
  // before the trailer. On false the target may already hold part of the block and must not be
  // committed.
  return written <= kMostBlockBytes && AppendTrailer(written, target);
}

std::string ConfigText(const char16_t* key, const char* fallback) {
  std::u16string value;
  // An entry that exists but is empty counts as missing, so it cannot produce an empty address.
  if (QVGetConfigStr(key, value) && !value.empty()) return platform::ToUtf8(value);
  return fallback;
}

fs::path PathOf(std::u16string_view path) { return platform::ToUtf8(path); }
std::u16string Text16(const fs::path& path) { return platform::ToUtf16(path.string()); }

swf::TFlashSprite& EmbedMovie(swf::TFlashMovie& movie, const fs::path& file) {
  return *movie.AddExternalMovie(file, swf::emAsSprite, true).Sprite();
}

// A movie of the job's folder: from memory when the job kept it, else from its file.
swf::TFlashSprite& EmbedJobMovie(swf::TFlashMovie& movie, TFlash& job, std::string_view name) {
  if (std::optional<swf::ByteBuffer> kept = job.TakeTemporaryMovie(name)) {
    return *movie.AddExternalMovie(std::move(*kept), swf::emAsSprite, true).Sprite();
  }
  return EmbedMovie(movie, job.TemporaryPath(name));
}

// gotoAndPlay(1) on each path (the empty target between them as the builder writes it).
void AddRestart(swf::TFlashActionScript& script, std::initializer_list<const char*> paths) {
  // For _root and _root.TextMV the script reads: target _root, play, target empty, target
  // _root.TextMV, play. No reset follows the last path, so an action appended later would still go
  // to that path.
  bool first = true;
  for (const char* path : paths) {
    if (!first) script.SetTarget("");
    first = false;
    script.SetTarget(path);
    script.GotoAndPlay(1);
  }
}

// Builds one job's movie. job_, movie_, mask_ and replay_ are set in the course of Build, so the
// helpers below work only when called from it, in its order.
class FinalMovie final : public TFinalMovieStep {
 public:
  explicit FinalMovie(TOutputSources sources) : sources_(std::move(sources)) {}

  bool Build(TFlash& job) override {
    job_ = &job;
    movie_ = job.NewMovie(job.MovieWidth, job.MovieHeight);
    movie_->Body = job.TakeFinalBody();
    // As large as the stage: PlaceMasked uses it to clip the pictures or the main movie to the
    // visible frame.
    mask_ = &movie_->AddRectangle(0, 0, job.MovieWidth, job.MovieHeight);
    mask_->SetSolidColor(255, 0, 255, 0);

    AddStartFrameTable();
    swf::TFlashActionScript& first = movie_->GetFrameActions();
    // A restart jumps back to this frame, which silences music still playing; the next frame
    // starts it again. Without the stop a second copy would sound over the first.
    first.StopSounds();
    first.GotoAndPlay(2);
    movie_->ShowFrame();

    const std::u16string music(platform::View16(PFEGetBackgndMusic(job.ExportCopy)));
    if (!music.empty() && !AddBackgroundMusic(PathOf(music))) return false;
    if (!AddReplayButton()) return false;
    if (!(job.HasTemplate ? BuildWithTemplate() : BuildPlain())) return false;
    return Write();
  }

  bool ReadsTemporaryFiles() const override { return false; }

 private:
  void AddStartFrameTable() {
    swf::TFlashActionScript& script = movie_->GetFrameActions();
    script.ConstantPool({"_global", "ImgsStartFrame", "Array"});
    script.Push({std::string("_global")});
    script.GetVariable();
    // The order on the stack matters: NewObject takes the class name and the argument count 0 and
    // leaves the new array on top of _global and the member name, which is what SetMember takes.
    // The effect is _global.ImgsStartFrame = new Array().
    script.Push({std::string("ImgsStartFrame"), std::int64_t{0}, std::string("Array")});
    script.NewObject();
    script.SetMember();
    for (int j = 0; j < kStartFrameEntries; ++j) {
      PushGlobalMember(script, "ImgsStartFrame");
      // Array element 0 gets StartFrames[1], element 200 gets StartFrames[201]; StartFrames[0] is
      // left out because it holds the music's loop count.
      script.Push({std::int64_t{j}, std::int64_t{job_->StartFrames[j + 1]}});
      script.SetMember();
    }
  }

  bool AddBackgroundMusic(const fs::path& file) {
    std::error_code error;
    bool usable = fs::is_regular_file(file, error);
    // Stays null unless the file could be loaded; the test below looks at usable first, so the
    // null pointer is never followed.
    swf::TFlashSound* sound = nullptr;
    if (usable) {
      try {
        sound = &movie_->AddSound(file);
      } catch (const std::exception&) {
        usable = false;
      }
    }
    // A sound without samples has no length to loop by.
    if (!usable || sound->SampleCount() == 0 || sound->SampleRate() == 0) {
      job_->ReportFailure(u"FE_FILENOTFIND", Text16(file), EXPORT_ERR_MUSIC);
      return false;
    }
    movie_->ExportAsset("bksound", sound->GetCharacterId());
    const double soundSeconds = static_cast<double>(sound->SampleCount()) / sound->SampleRate();
    // A MusicSeconds of 300 and a sound of 1,323,000 samples at 44,100 per second, 30 seconds,
    // give 10 + 100 = 110 loops.
    job_->StartFrames[0] = platform::RoundToInt(job_->MusicSeconds / soundSeconds) + kExtraMusicLoops;

    swf::TFlashActionScript& script = movie_->GetFrameActions();
    script.ConstantPool({"_global", "bkmusic", "Sound", "bksound", "attachSound", "iSound"});
    script.Push({std::string("_global")});
    script.GetVariable();
    script.Push({std::string("bkmusic"), std::int64_t{0}, std::string("Sound")});
    script.NewObject();
    script.SetMember();
    CallAndDrop(script, {std::string("bksound")}, [&] { PushGlobalMember(script, "bkmusic"); }, "attachSound");
    script.Push({std::string("_global")});
    script.GetVariable();
    script.Push({std::string("iSound"), std::int64_t{0}});
    script.SetMember();
    // Arguments are pushed last one first: the player sees start(0, loops), offset before loop
    // count.
    CallAndDrop(script, {std::int64_t{job_->StartFrames[0]}, std::int64_t{0}},
                [&] { PushGlobalMember(script, "bkmusic"); }, "start");
    return true;
  }

  // The button is made whatever the options say, since both layouts attach its restart script;
  // only PlaceReplay shows it. A picture that cannot be loaded therefore fails the export even
  // without StopWithReplay.
  bool AddReplayButton() {
    try {
      std::array<swf::TFlashShape*, 3> shapes{};
      const std::array<const char*, 3> files = {"replay_n.bmp", "replay_o.bmp", "replay_h.bmp"};
      for (std::size_t i = 0; i < files.size(); ++i) {
        swf::TFlashImage& image = movie_->AddImage(sources_.resources / files[i]);
        swf::TFlashShape& shape = movie_->AddRoundRect(0, 0, image.GetWidth(), image.GetHeight(), 8);
        shape.SetImageFill(image, swf::ifmFit, 1.0f, 1.0f);
        shapes[i] = &shape;
        if (i == 0) replayWidth_ = image.GetWidth();
      }
      replay_ = &movie_->AddButton(false, true);
      replay_->AddRecord(*shapes[0], swf::ButtonStateBit(swf::bstUp) | swf::ButtonStateBit(swf::bstDown), 1);
      // Scaling works from the shape's origin, its top left corner: a picture 100 wide grows to
      // 108, to the right and downwards.
      replay_->AddRecord(*shapes[1], swf::ButtonStateBit(swf::bstOver), 1).GetMatrix().SetScale(1.08f, 1.08f);
      replay_->AddRecord(*shapes[2], swf::ButtonStateBit(swf::bstHitTest), 1);
    } catch (const std::exception&) {
      job_->ReportFailure(u"FE_FILENOTFIND", Text16(sources_.resources / "replay_n.bmp"), EXPORT_ERR_OTHER);
      return false;
    }
    return true;
  }

  void PlaceReplay() {
    // Needs the width stored by AddReplayButton. A button 100 wide on a 640 x 480 stage goes to x
    // 270 and y 240: centred across, with its top edge at half height.
    swf::TFlashPlaceObject& place = movie_->PlaceObject(replay_, kReplayDepth);
    place.SetTranslate(platform::RoundToInt((job_->MovieWidth - replayWidth_) / 2.0),
                       platform::RoundToInt(job_->MovieHeight / 2.0));
  }

  bool BuildPlain() {
    if (job_->Options.AddWebLink && !AddWebLinkButton(*movie_, *job_, sources_.resources)) return false;
    swf::TFlashSprite& captions = EmbedJobMovie(*movie_, *job_, "TVR_TmpTextF.swf");
    swf::TFlashPlaceObject& text = movie_->PlaceObject(&captions, kTextDepth);
    text.SetTranslate(job_->TextArea[0], job_->TextArea[1]);
    // The scripts below address the clips as _root.TextMV and _root.ImageMV, so a new name here
    // needs the same change there.
    text.SetName("TextMV");
    swf::TFlashSprite& pictures = EmbedJobMovie(*movie_, *job_, "TVR_TmpImgF.swf");
    movie_->PlaceMasked(&pictures, *mask_, kImageDepth).SetName("ImageMV");
    if (job_->ControlBar != 0 && !AddPlayerBar(*job_, *movie_, BarForm::Plain, sources_.resources)) return false;
    // The root gets as many frames as the pictures have, so the end frame below comes only after
    // the last picture.
    movie_->ShowFrame(pictures.GetFrameCount());
    movie_->ShowFrame();
    movie_->FrameLabel = "MovieEnd";

    AddRestart(replay_->GetActions(), {"_root", "_root.ImageMV.SrcShape", "_root.TextMV"});
    // This frame comes before the one for StopWithReplay. With both options set, playback jumps
    // back here and does not reach the stop.
    if (job_->Options.LoopToStart) {
      AddRestart(movie_->GetFrameActions(), {"_root", "_root.ImageMV.SrcShape", "_root.TextMV"});
      movie_->ShowFrame();
    }
    if (job_->Options.StopWithReplay) {
      PlaceReplay();
      swf::TFlashActionScript& script = movie_->GetFrameActions();
      bool first = true;
      // A clip runs on its own timeline, so stopping the root alone would leave pictures and
      // captions playing.
      for (const char* path : {"_root", "_root.ImageMV.SrcShape", "_root.TextMV"}) {
        if (!first) script.SetTarget("");
        first = false;
        script.SetTarget(path);
        script.Stop();
      }
      movie_->ShowFrame();
    }
    return true;
  }

  bool BuildWithTemplate() {
    if (!BuildPreludePage(*job_) || !BuildTemplateMainMovie() || !BuildEndTitlePage(*job_)) return false;
    swf::TFlashSprite& prelude = EmbedMovie(*movie_, job_->TemporaryPath("TVR_TmpPreludeF.swf"));
    movie_->PlaceObject(&prelude, kPreludeDepth);
    // The frame shown in Build already counts, hence the minus one: if FrameCount(9.0) is 135, 1 +
    // 134 frames pass before the main movie.
    movie_->ShowFrame(static_cast<std::uint16_t>(job_->FrameCount(9.0) - 1));
    movie_->RemoveObject(kPreludeDepth);
    swf::TFlashSprite& main = EmbedJobMovie(*movie_, *job_, "TVR_TmpMainF.swf");
    movie_->PlaceMasked(&main, *mask_, kMainDepth).SetName("MainMV");
    if (job_->ControlBar != 0 && !AddPlayerBar(*job_, *movie_, BarForm::Template, sources_.resources)) return false;
    movie_->ShowFrame(main.GetFrameCount());
    // Clears the main movie and whatever else stands up to depth 7; this has to come first, as the
    // end title takes depth 5.
    for (std::uint16_t depth = 4; depth <= 7; ++depth) movie_->RemoveObject(depth);
    swf::TFlashSprite& endTitle = EmbedMovie(*movie_, job_->TemporaryPath("TVR_TmpEndtitleF.swf"));
    movie_->PlaceObject(&endTitle, kEndTitleDepth);
    movie_->ShowFrame(static_cast<std::uint16_t>(job_->FrameCount(6.0)));
    movie_->ShowFrame();
    movie_->FrameLabel = "MovieEnd";

    // MainMV has been removed by now, so unlike in the plain layout only the root needs a restart.
    AddRestart(replay_->GetActions(), {"_root"});
    if (job_->Options.LoopToStart) {
      AddRestart(movie_->GetFrameActions(), {"_root"});
      movie_->ShowFrame();
    }
    if (job_->Options.StopWithReplay) {
      PlaceReplay();
      swf::TFlashActionScript& script = movie_->GetFrameActions();
      script.SetTarget("_root");
      script.StopSounds();
      script.Stop();
      movie_->ShowFrame();
    }
    return true;
  }

  bool BuildTemplateMainMovie() {
    std::unique_ptr<swf::TFlashMovie> main = job_->NewMovie(job_->MovieWidth, job_->MovieHeight);
    if (job_->Options.AddWebLink && !AddWebLinkButton(*main, *job_, sources_.resources)) return false;
    swf::TFlashSprite& frame = EmbedMovie(*main, PathOf(platform::ArrayText(job_->Template.MainMovie)));
    // The template lies over the pictures at depth 2 and under the captions at depth 4.
    main->PlaceObject(&frame, 3);
    swf::TFlashSprite& pictures = EmbedJobMovie(*main, *job_, "TVR_TmpImgF.swf");
    swf::TFlashPlaceObject& picturePlace = main->PlaceObject(&pictures, 2);
    picturePlace.SetTranslate(job_->PhotoArea[0], job_->PhotoArea[1]);
    picturePlace.SetScale(1.0f, 1.0f);
    picturePlace.SetName("ImageMV");
    swf::TFlashSprite& captions = EmbedJobMovie(*main, *job_, "TVR_TmpTextF.swf");
    swf::TFlashPlaceObject& textPlace = main->PlaceObject(&captions, 4);
    textPlace.SetTranslate(job_->TextArea[0], job_->TextArea[1]);
    textPlace.SetName("TextMV");
    main->ShowFrame(pictures.GetFrameCount());
    job_->ProgressPhase = 2;
    main->OnProgress = [this](swf::TBasedSWFStream&, int percent, swf::TSWFProgressStage) { job_->OnMovieProgress(percent); };
    main->BuildBody();
    // Hands the movie over under the name BuildWithTemplate embeds it by; the local references
    // must not be used after this.
    job_->KeepTemporaryMovie("TVR_TmpMainF.swf", std::move(main));
    return true;
  }

  bool Write() {
    job_->ProgressPhase = 3;
    movie_->OnProgress = [this](swf::TBasedSWFStream&, int percent, swf::TSWFProgressStage) { job_->OnMovieProgress(percent); };
    movie_->BuildBody();
    // A temporary movie that could not be written fails the job before the output is replaced.
    job_->WaitForTemporaryMovies();
    // The ending is appended with concat because replace_extension would turn a base of my.trip
    // into my.swf.
    const fs::path base = PathOf(job_->OutputBase);
    switch (job_->ExportType) {
      case kExportSwf:
        SaveMovie(fs::path(base).concat(".swf"));
        return true;
      case kExportHtml:
        SaveMovie(fs::path(base).concat(".swf"));
        return WriteHtmlPage(base);
      case kExportExe:
        return WriteProjectorExe(fs::path(base).concat(".exe"));
      default:
        return true;
    }
  }

  // The movie through a file beside the target, so a failed write keeps the previous output.
  void SaveMovie(const fs::path& target) {
    const fs::path temporary = fs::path(target).concat(".part");
    try {
      movie_->SaveToFile(temporary);
      fs::rename(temporary, target);
    } catch (...) {
      // Errors of the clean-up are dropped so that the original exception is the one passed on.
      std::error_code ignored;
      fs::remove(temporary, ignored);
      throw;
    }
  }

  bool WriteHtmlPage(const fs::path& base) {
    const fs::path page = fs::path(base).concat(".html");
    // The page refers to the movie by this title plus .swf, so the title has to match the file
    // name in OutputBase.
    const std::string text = HtmlPage(platform::View16(PFEGetExportFileTitleName(job_->ExportCopy)),
                                      job_->MovieWidth, job_->MovieHeight);
    if (!CopyRuffle(base.parent_path() / "ruffle") ||
        !platform::WriteFileAtomically(page, std::as_bytes(std::span(text.data(), text.size())))) {
      job_->ReportFailure(u"FE_CANNOTWRITEFILE", Text16(page), EXPORT_ERR_OTHER);
      return false;
    }
    return true;
  }

  static bool CopyRuffle(const fs::path& target) {
    std::error_code error;
    const fs::path source = platform::ProgramDir() / "ruffle";
    fs::create_directories(target, error);
    if (error) return false;
    // A source that cannot be opened gives an empty loop and leaves the error set, so the last
    // line returns false. Subfolders are skipped.
    for (const fs::directory_entry& entry : fs::directory_iterator(source, error)) {
      if (!entry.is_regular_file(error)) continue;
      fs::copy_file(entry.path(), target / entry.path().filename(), fs::copy_options::overwrite_existing, error);
      if (error) return false;
    }
    return !error;
  }

  // The projector, then the movie straight after it.
  bool WriteProjectorExe(const fs::path& exe) {
    std::unique_ptr<platform::SaveFile> output;
    try {
      output = std::make_unique<platform::SaveFile>(exe, platform::SaveFile::Sync::No);
    } catch (const std::exception&) {
      job_->ReportFailure(u"FE_CANNOTWRITEFILE", Text16(exe), EXPORT_ERR_WRITE_EXE);
      return false;
    }
    const fs::path& projector = sources_.projector;
    // The projector has to lead: the system recognises a program by the first bytes of the file.
    if (!AppendBlock(projector, *output)) {
      job_->ReportFailure(u"FE_FILENOTFIND", Text16(projector), EXPORT_ERR_OTHER);
      return false;
    }
    // Commit comes last, after both blocks and their trailers; an earlier return gives up the file
    // unfinished.
    if (!AppendMovieBlock(*movie_, *output) || !output->Commit()) {
      job_->ReportFailure(u"FE_BUILDEXEERR", {}, EXPORT_ERR_OTHER);
      return false;
    }
    // The projector runs as it is copied.
    std::error_code ignored;
    // Only possible after Commit, when the file exists under its final name. Execute bits are
    // added to those present, and a failure here does not fail the export.
    fs::permissions(exe, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, ignored);
    return true;
  }

  TOutputSources sources_;
  TFlash* job_ = nullptr;
  std::unique_ptr<swf::TFlashMovie> movie_;
  swf::TFlashShape* mask_ = nullptr;
  swf::TFlashButton* replay_ = nullptr;
  int replayWidth_ = 0;
};

}  // namespace

bool AddWebLinkButton(swf::TFlashMovie& movie, TFlash& job, const fs::path& resources) {
  const fs::path smallFile = resources / "WaterMark_s.bmp";
  const fs::path largeFile = resources / "WaterMark_b.bmp";
  // Follows the file being loaded, so that the failure report names the right picture.
  const fs::path* current = &smallFile;
  try {
    swf::TFlashImage& small = movie.AddImage(smallFile);
    current = &largeFile;
    swf::TFlashImage& large = movie.AddImage(largeFile);
    swf::TFlashShape& smallShape = movie.AddRoundRect(0, 0, small.GetWidth(), small.GetHeight(), 5);
    smallShape.SetImageFill(small, swf::ifmFit, 1.0f, 1.0f);
    swf::TFlashShape& largeShape = movie.AddRoundRect(0, 0, large.GetWidth(), large.GetHeight(), 5);
    largeShape.SetImageFill(large, swf::ifmFit, 1.0f, 1.0f);
    swf::TFlashButton& button = movie.AddButton(false, true);
    button.AddRecord(smallShape,
                     swf::ButtonStateBit(swf::bstUp) | swf::ButtonStateBit(swf::bstDown) |
                         swf::ButtonStateBit(swf::bstHitTest),
                     1);
    button.AddRecord(largeShape, swf::ButtonStateBit(swf::bstOver), 1).GetMatrix().SetScale(1.0f, 1.0f);
    button.GetActions().GetUrl(WebLinkUrl(), "_top");
    // Measured by the larger picture: on a stage 480 high a large picture of 30 goes to y 448 and
    // ends 2 pixels above the edge.
    movie.PlaceObject(&button, kWebLinkDepth).SetTranslate(50, job.MovieHeight - large.GetHeight() - 2);
  } catch (const std::exception&) {
    job.ReportFailure(u"FE_FILENOTFIND", Text16(*current), EXPORT_ERR_OTHER);
    return false;
  }
  return true;
}

TOutputSources TOutputSources::Installed() { return {platform::ResourceDir(), ProjectorProgram()}; }

std::unique_ptr<TFinalMovieStep> MakeFinalMovieStep(TOutputSources sources) {
  return std::make_unique<FinalMovie>(std::move(sources));
}

std::string WebLinkUrl() { return ConfigText(u"WebLinkUrl", "https://tavrino.example.org/"); }
std::string PlayerCabUrl() {
  return ConfigText(u"PlayerCabUrl", "https://download.tavrino.example.org/pub/shockwave/cabs/flash/swflash.cab");
}
std::string PlayerDownloadUrl() {
  return ConfigText(u"PlayerDownloadUrl", "https://www.tavrino.example.org/go/getflashplayer");
}

fs::path ProjectorProgram() { return platform::ProgramDir() / "TavPlayer"; }

bool AppendBlock(const fs::path& source, platform::SaveFile& target) {
  platform::UniqueFd input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  // A folder can be opened for reading too, and st_size gives the content length only for a
  // regular file.
  if (!input.Valid() || ::fstat(input.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const auto size = static_cast<std::uint64_t>(status.st_size);
  // Tested before copying, because AppendTrailer relies on the limit.
  if (size > kMostBlockBytes) return false;
  // Copied inside the kernel where it can: the projector never passes through memory.
  if (target.CopyFrom(input.Get(), 0, size) != platform::SaveFile::CopyResult::Done) return false;
  return AppendTrailer(size, target);
}

}  // namespace bildex

namespace bildex {

std::string HtmlEscape(std::u16string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  // Surrogate pairs are joined first, since a character reference names a whole code point: D83D
  // DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600, which is written as number 128512.
  const std::u32string points = [&] {
    std::u32string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t unit = text[i];
      if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
        result += static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
        ++i;
      } else {
        result += unit;
      }
    }
    return result;
  }();
  for (const char32_t point : points) {
    switch (point) {
      case U'&': escaped += "&amp;"; break;
      case U'<': escaped += "&lt;"; break;
      case U'>': escaped += "&gt;"; break;
      case U'"': escaped += "&quot;"; break;
      case U'\'': escaped += "&#39;"; break;
      default:
        // What is left outside printable ASCII becomes a number, such as 233 for é, so the page
        // needs no declared encoding.
        if (point >= 0x20 && point < 0x7F) {
          escaped += static_cast<char>(point);
        } else {
          escaped += "&#" + std::to_string(static_cast<std::uint32_t>(point)) + ";";
        }
    }
  }
  return escaped;
}

std::string PercentEncode(std::u16string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char byte : platform::ToUtf8(name)) {
    // char may be signed; without the cast a byte like C3 would give a negative index into kHex.
    const auto value = static_cast<unsigned char>(byte);
    // Left out are characters with a meaning in an address, such as #, ? and %: # becomes %23
    // instead of starting a fragment.
    const bool safe = (value >= 'A' && value <= 'Z') || (value >= 'a' && value <= 'z') || (value >= '0' && value <= '9') ||
                      std::string_view("-._~!$()*+,;=:@ ").find(static_cast<char>(value)) != std::string_view::npos;
    if (safe && value != 0) {
      encoded += static_cast<char>(value);
    } else {
      encoded += '%';
      encoded += kHex[value >> 4];
      encoded += kHex[value & 0x0F];
    }
  }
  return encoded;
}

std::string HtmlPage(std::u16string_view title, int width, int height) {
  const std::string name = HtmlEscape(title);
  // Encoding for the address comes first, then escaping for the attribute: a&b gives a%26b, while
  // the other order would give a%26amp;b.
  const std::string movie = HtmlEscape(platform::ToUtf16(PercentEncode(title))) + ".swf";
  const std::string w = std::to_string(width);
  const std::string h = std::to_string(height);
  const std::string q = "\"";
  const std::vector<std::string> lines = {
      "<html>",
      "<head>",
      "<title>",
      name,
      "</title>",
      // Ruffle plays the page's embed and starts it at once, as the plug-in did (muted where the
      // browser wants a click first).
      "<script>window.RufflePlayer={config:{autoplay:\"on\",splashScreen:false}};</script>"
      "<script src=\"ruffle/ruffle.js\"></script>",
      "</head>",
      "<body bgcolor=\"#FFFFFF\">",
      "<table width=100% height=100%>",
      "<tr>",
      "<td>",
      "<center>",
      "<object classid=" + q + "clsid:D27CDB6E-AE6D-11cf-96B8-444553540000" + q,
      "codebase=" + q + HtmlEscape(platform::ToUtf16(PlayerCabUrl())) + "#version=6,0,65,0" + q,
      "id=" + q + name + q,
      "width=" + q + w + q,
      "height=" + q + h + q + ">",
      "<param name=" + q + "movie" + q + " value=" + q + movie + q + ">",
      "<param name=\"bgcolor\" value=\"#FFFFFF\">",
      "<embed name=" + q + "TVR" + q + " src=" + q + movie + q,
      "quality=\"high\" bgcolor=\"#FFFFFF\" swLiveConnect=\"true\"",
      "width=" + q + w + q,
      "height=" + q + h + q,
      "type=\"application/x-shockwave-flash\"",
      "pluginspage=" + q + HtmlEscape(platform::ToUtf16(PlayerDownloadUrl())) + q + "></embed>",
      "</object>",
      "</center>",
      "</td>",
      "</tr>",
      "</table>",
      "</body>",
      "</html>",
  };
  std::string page;
  for (const std::string& line : lines) page += line + "\r\n";
  return page;
}

}  // namespace bildex
