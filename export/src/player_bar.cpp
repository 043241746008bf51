/*
 * Builds the bar's shapes, buttons and clips in the movie and writes the button scripts as stack
 * operations, operands before operators. BarBuilder loads the pictures first, makes button faces
 * of them, assembles the panel and the music switch as two-frame clips, and places both on the
 * main timeline last. The scripts share state through _global: the start-frame table, the sound
 * object bkmusic and the paused position iSound. They reach clips by path, so the names given at
 * placement must match the paths in the scripts.
 */
#include "player_bar.h"

#include <array>
#include <memory>
#include <string>

#include "final_movie.h"
#include "frame_scripts.h"
#include "platform/text.h"
#include "swf/flash_button.h"
#include "swf/flash_font.h"
#include "swf/flash_image.h"
#include "swf/flash_movie.h"
#include "swf/flash_shape.h"
#include "swf/flash_sprite.h"
#include "swf/flash_text.h"
#include "swf/platform_font.h"

namespace bildex {
namespace {

// The panel's size in pixels.
constexpr int kPanelWidth = 180;
constexpr int kPanelHeight = 30;
// The music switch and the guide button stand this far from the movie's lower corners.
constexpr int kCornerX = 15;
constexpr int kCornerY = 12;
// Pause and play reach the clips FunnyText1 to FunnyText10; a caption with a higher number would
// run on through a pause.
constexpr int kMostCaptions = 10;

// The nine pictures in building order and their faces' indices.
enum Picture { kPlay, kPause, kStop, kPrior, kNext, kGuide, kClose, kAudioPlay, kAudioStop, kPictureCount };
// The order must follow Picture, whose values index this table as well as images_ and faces_.
constexpr std::array<const char*, kPictureCount> kPictureFiles = {
    "play.jpg", "pause.jpg", "stop.jpg", "prior.jpg", "next.jpg", "guide.jpg", "close.jpg", "AudioPlay.jpg", "AudioStop.jpg"};

// Where one form keeps its picture and caption clips, and how frames of _root relate to the
// start-frame table, which counts frames of the picture movie.
struct FormPaths {
  std::string images;
  std::string texts;
  int rootOffset;   // subtracted from _root's current frame before the search
  int priorTarget;  // added to the found start frame on _root
  int nextTarget;
};

FormPaths PathsOf(BarForm form, const TFlash& job) {
  if (form == BarForm::Plain) return {"_root.ImageMV.SrcShape", "_root.TextMV", 1, 2, 1};
  // The main part begins after the opening page, FrameCount(9.0) frames from the movie's second
  // frame: 136 and 135 at 15 frames per second, and in step with the page at any other rate.
  const int opening = job.FrameCount(9.0);
  return {"_root.MainMV.SrcShape.ImageMV", "_root.MainMV.SrcShape.TextMV", opening + 1, opening, opening};
}

enum class Direction { Previous, Next };

template <class Action>
void Append(swf::TFlashActionScript& script) {
  script.Actions().Add(std::make_shared<Action>());
}

// Pushes _global.ImgsStartFrame[i + plus].
void PushStartFrame(swf::TFlashActionScript& script, const char* indexVariable, int plus) {
  // GetMember takes the object and the index from the stack, so the table goes on first, then the
  // index variable's name, which GetVariable replaces by its value.
  PushGlobalMember(script, "ImgsStartFrame");
  script.Push({std::string(indexVariable)});
  script.GetVariable();
  if (plus != 0) {
    script.Push({std::int64_t{plus}});
    script.Add2();
  }
  script.GetMember();
}

// On target: finds the photo whose start frames hold the current frame (minus offset) and goes
// to the start of the one before or after it (plus target).
void AddPhotoSearch(swf::TFlashActionScript& script, const std::string& target, Direction direction, int photoCount,
                    int offset, int targetOffset) {
  // The target holds for the actions that follow, so both the frame read below and the final jump
  // belong to this clip.
  script.SetTarget(target);
  script.ConstantPool({"ImagesCount", "x", "Index", "", "i", "_global", "ImgsStartFrame"});
  script.Push({std::string("ImagesCount"), std::int64_t{photoCount}});
  script.DefineLocal();
  script.Push({std::string("x")});
  script.DefineLocal2();
  script.Push({std::string("Index")});
  script.DefineLocal2();
  // x = _currentframe - offset
  script.Push({std::string("x"), std::string(), std::int64_t{4}});
  // The name x pushed before the property's operands stays beneath the result until SetVariable
  // takes name and value together.
  script.GetProperty();
  script.Push({std::int64_t{offset}});
  script.Subtract();
  script.SetVariable();
  // for (i = 0; i < ImagesCount; ++i)
  script.Push({std::string("i"), std::int64_t{0}});
  script.DefineLocal();
  const auto loopStart = script.SetMarker(nullptr, true);
  script.Push({std::string("i")});
  script.GetVariable();
  script.Push({std::string("ImagesCount")});
  script.GetVariable();
  script.Less2();
  script.Not();
  // If jumps when its operand is true, hence the Not before it: the loop is left once i <
  // ImagesCount fails. The marker is set after the loop and also serves the jump that ends the
  // search early.
  const auto loopEnd = script.If().GetTargetMarker();
  // ImgsStartFrame[i] <= x && x < ImgsStartFrame[i + 1], short-circuit
  script.Push({std::string("x")});
  script.GetVariable();
  PushStartFrame(script, "i", 0);
  script.Less2();
  script.Not();
  // The copy decides the jump while the original stays as the result of the whole condition. When
  // the first half is false, the jump leaves that false on the stack; otherwise Pop drops it and
  // the second comparison takes its place. Either way one value is left at andEnd.
  script.PushDuplicate();
  script.Not();
  const auto andEnd = script.If().GetTargetMarker();
  script.Pop();
  script.Push({std::string("x")});
  script.GetVariable();
  PushStartFrame(script, "i", 1);
  script.Less2();
  script.SetMarker(andEnd, false);
  script.Not();
  const auto nextRound = script.If().GetTargetMarker();
  // With start frames 1, 62 and 123 and x = 70, the loop stops at i = 1: Previous stores 0 and
  // Next stores 2.
  script.Push({std::string("Index"), std::string("i")});
  script.GetVariable();
  script.Push({std::int64_t{1}});
  if (direction == Direction::Previous) {
    script.Subtract();
  } else {
    script.Add2();
  }
  script.SetVariable();
  // Leaves the loop at the first match, so i is not increased and Index keeps its value.
  script.Jump().SetTargetMarker(loopEnd);
  script.SetMarker(nextRound, false);
  script.Push({std::string("i"), std::string("i")});
  script.GetVariable();
  script.Increment();
  script.SetVariable();
  script.Jump().SetTargetMarker(loopStart);
  script.SetMarker(loopEnd, false);
  // Going back from photo 0 gives -1, which is set to 0 so that the first photo starts again.
  // Going forward from the last photo needs no such limit, as the table has an entry after it,
  // which the loop's i + 1 reads too.
  if (direction == Direction::Previous) {
    script.Push({std::string("Index")});
    script.GetVariable();
    script.Push({std::int64_t{0}});
    script.Less2();
    script.Not();
    const auto inRange = script.If().GetTargetMarker();
    SetVariable(script, "Index", std::int64_t{0});
    script.SetMarker(inRange, false);
  }
  PushStartFrame(script, "Index", 0);
  script.Push({std::int64_t{targetOffset}});
  script.Add2();
  // Takes the frame number from the stack. In the plain form a start frame of 123 becomes 124 on
  // _root when going forward, while the picture and caption clips go to 123 itself.
  script.GotoFrame2(true, 0);
}

// _global.iSound = _global.bkmusic.position / 1000; _global.bkmusic.stop()
void AddMusicPause(swf::TFlashActionScript& script) {
  script.ConstantPool({"_global", "iSound", "bkmusic", "position", "stop"});
  script.Push({std::string("_global")});
  script.GetVariable();
  // SetMember needs object, name and value in this order, so the name waits on the stack while the
  // position is read and divided.
  script.Push({std::string("iSound")});
  PushGlobalMember(script, "bkmusic");
  script.Push({std::string("position")});
  script.GetMember();
  // Sound.position counts milliseconds but Sound.start takes its offset in seconds: 42500 is kept
  // as 42.5, ready for AddMusicResume.
  script.Push({std::int64_t{1000}});
  script.Divide();
  script.SetMember();
  CallAndDrop(script, {}, [&] { PushGlobalMember(script, "bkmusic"); }, "stop");
}

// Attaches the music again, loops it from the start when it completes, and starts it where it was
// paused.
void AddMusicResume(swf::TFlashActionScript& script, int loops) {
  script.ConstantPool({"_global", "bkmusic", "onSoundComplete", "callback1", "iSound", "start"});
  CallAndDrop(script, {std::string("bksound")}, [&] { PushGlobalMember(script, "bkmusic"); }, "attachSound");
  PushGlobalMember(script, "bkmusic");
  script.Push({std::string("onSoundComplete")});
  // Marks the end of the function body. The start call written before the marker belongs to the
  // function and runs only when the sound completes; the SetMember after it stores the function in
  // onSoundComplete.
  auto functionEnd = std::make_shared<swf::TSWFOffsetMarker>();
  script.DefineFunction("", {}, functionEnd);
  // Arguments are pushed last to first, so this is start(0, loops).
  CallAndDrop(script, {std::int64_t{loops}, std::int64_t{0}}, [&] { PushGlobalMember(script, "bkmusic"); }, "start");
  script.SetMarker(functionEnd, false);
  script.SetMember();
  // Calls start(iSound): argument, argument count, object and method name, in the order CallMethod
  // expects. Without a loop count the rest of the piece plays once, then onSoundComplete starts
  // the looping from the beginning. Pop drops the method's result.
  PushGlobalMember(script, "iSound");
  script.Push({std::int64_t{1}});
  PushGlobalMember(script, "bkmusic");
  script.Push({std::string("start")});
  script.CallMethod();
  script.Pop();
}

// Serves one Build call. The pointers it keeps refer to objects obtained from the movie and are
// null until the step that makes them has run.
class BarBuilder {
 public:
  BarBuilder(TFlash& job, swf::TFlashMovie& movie, BarForm form)
      : job_(job), movie_(movie), paths_(PathsOf(form, job)) {}

  // The order matters: faces need the loaded pictures, the clips need the faces, and PlaceAll
  // needs the finished clips. When a picture fails, the font, the panel shapes and earlier
  // pictures are already in the movie, but nothing has been placed.
  bool Build() {
    swf::TFont platformFont;
    platformFont.Name = "Times New Roman";
    platformFont.Height = -13;
    font_ = &movie_.AddFontFromTFont(platformFont, true);
    panel_ = &movie_.AddRoundRect(0, 0, kPanelWidth, kPanelHeight, 5);
    panel_->SetSolidColor(168, 167, 170, 150);
    // Four pixels narrower than the panel and placed at x = 2, so a margin of 2 pixels stays on
    // both sides.
    strip_ = &movie_.AddRoundRect(0, 0, kPanelWidth - 4, 10, 2);
    strip_->SetSolidColor(204, 203, 204, 150);
    if (!LoadPictures()) return false;
    MakeFaces();
    BuildGuide();
    BuildAudio();
    PlaceAll();
    return true;
  }

 private:
  bool LoadPictures() {
    for (int i = 0; i < kPictureCount; ++i) {
      const std::filesystem::path file = ResourceFile(kPictureFiles[i]);
      try {
        swf::TFlashImage& image = movie_.AddImage(file);
        image.FillAlpha(i == kClose ? 150 : 200);
        images_[i] = &image;
      } catch (const std::exception&) {
        job_.ReportFailure(u"FE_FILENOTFIND", platform::ToUtf16(file.string()), EXPORT_ERR_OTHER);
        return false;
      }
    }
    return true;
  }

  void MakeFaces() {
    for (int i = 0; i < kPictureCount; ++i) {
      // The close face has its centre at (5, 5), so its placement point is its upper left corner:
      // at x = 170 it ends at the panel's right edge, 180. The other faces are centred on their
      // placement point.
      swf::TFlashShape& face = i == kClose ? movie_.AddCircle(5, 5, 5) : movie_.AddCircle(0, 0, 10);
      face.SetSolidColor(255, 255, 255, 255);
      face.SetImageFill(*images_[i], swf::ifmFit, 1.0f, 1.0f);
      faces_[i] = &face;
    }
  }

  // A button of one shape: up, down and hit-test as drawn; over brighter (alpha + 255) or, for the
  // drag strip, redder.
  swf::TFlashButton& MakeButton(swf::TFlashShape& shape, bool redOver = false) {
    swf::TFlashButton& button = movie_.AddButton(false, true);
    button.AddRecord(shape, swf::ButtonStateBit(swf::bstUp) | swf::ButtonStateBit(swf::bstDown) |
                                swf::ButtonStateBit(swf::bstHitTest), 1);
    // A colour transform belongs to a record, so the Over state needs a record of its own. It can
    // share depth 1 because the two records have no state in common.
    swf::TSWFButtonRecord& over = button.AddRecord(shape, swf::ButtonStateBit(swf::bstOver), 1);
    if (redOver) {
      over.GetColorTransform().SetAddR(175);
    } else {
      over.GetColorTransform().SetAddA(255);
    }
    return button;
  }

  void BuildGuide() {
    const std::string guidePath = "_root.tavGuide";
    swf::TFlashSprite& guide = movie_.AddSprite();
    guide_ = &guide;
    // Holds the clip on its first frame, which shows the pause button; the second shows play. The
    // pause and play scripts step between the two.
    guide.GetFrameActions().Stop();
    guide.PlaceObject(panel_, 0);

    swf::TFlashButton& top = MakeButton(*strip_, true);
    // Last argument first: startDrag(false, 0, 0, MovieWidth, MovieHeight). In a button's handler,
    // this is the clip that holds the button, so the whole panel moves.
    CallAndDrop(top.GetOnPressActions(),
                {std::int64_t{job_.MovieHeight}, std::int64_t{job_.MovieWidth}, std::int64_t{0}, std::int64_t{0}, false},
                [&] { PushThis(top.GetOnPressActions()); }, "startDrag");
    CallAndDrop(top.GetOnReleaseActions(), {}, [&] { PushThis(top.GetOnReleaseActions()); }, "stopDrag");
    Place(guide, top, 1, "bTop", 2, 0);

    swf::TFlashButton& close = MakeButton(*faces_[kClose]);
    // Closing only hides the panel, so the clip and its current frame remain for the guide button
    // to show again.
    SetClipVariable(close.GetActions(), "_root.GuideZoom", "_visible", true);
    SetClipVariable(close.GetActions(), guidePath, "_visible", false);
    Place(guide, close, 9, "bClose", 170, 0);

    swf::TFlashText& counter = movie_.AddDynamicText("ftSwf", "0", {0, 0, 0, 255}, font_, {0, 0, 68, 25});
    counter.ReadOnly = true;
    counter.NoSelect = true;
    counter.SetAlign(swf::kTextAlignCenter);
    // The 68 pixels from x = 56 fill the gap between the next button, which ends at 46 + 10, and
    // the pause button, which begins at 134 - 10.
    guide.PlaceObject(&counter, 6).SetTranslate(56, 8);

    swf::TFlashButton& prior = MakeButton(*faces_[kPrior]);
    AddSearches(prior.GetActions(), Direction::Previous);
    Place(guide, prior, 3, "bPrior", 18, 20);
    swf::TFlashButton& next = MakeButton(*faces_[kNext]);
    AddSearches(next.GetActions(), Direction::Next);
    Place(guide, next, 4, "bNext", 46, 20);

    swf::TFlashButton& stop = MakeButton(*faces_[kStop]);
    stop.GetActions().SetTarget("_root");
    // Relies on a frame of _root labelled MovieEnd, which this class does not create.
    stop.GetActions().GoToLabel("MovieEnd");
    stop.GetActions().SetTarget(paths_.images);
    stop.GetActions().Stop();
    Place(guide, stop, 5, "bStop", 162, 20);

    swf::TFlashButton& pause = MakeButton(*faces_[kPause]);
    AddPause(pause.GetActions());
    Place(guide, pause, 2, "bPause", 134, 20);
    guide.ShowFrame();
    // Pause and play share depth 2 and one position, so pause must go before play is placed. The
    // objects at other depths stay for the second frame.
    guide.RemoveObject(2);
    swf::TFlashButton& play = MakeButton(*faces_[kPlay]);
    AddPlay(play.GetActions());
    Place(guide, play, 2, "bPlay", 134, 20);
    guide.ShowFrame();
  }

  void BuildAudio() {
    swf::TFlashSprite& audio = movie_.AddSprite();
    audio_ = &audio;
    audio.GetFrameActions().Stop();
    swf::TFlashButton& off = MakeButton(*faces_[kAudioStop]);
    // Steps the switch's own clip to the frame with the other button. AddMusicPause sets no target
    // and finds the sound through _global.
    off.GetActions().NextFrame();
    AddMusicPause(off.GetActions());
    Place(audio, off, 1, "bAudioStop", 0, 0);
    audio.ShowFrame();
    audio.RemoveObject(1);
    swf::TFlashButton& on = MakeButton(*faces_[kAudioPlay]);
    // Must come before SetTarget, or it would move _root instead of the switch.
    on.GetActions().PreviousFrame();
    on.GetActions().SetTarget("_root");
    AddMusicResume(on.GetActions(), job_.StartFrames[0]);
    Place(audio, on, 1, "bAudioPlay", 0, 0);
    audio.ShowFrame();
  }

  void PlaceAll() {
    swf::TFlashPlaceObject& guide = movie_.PlaceObject(guide_, 5);
    // The panel's upper left corner: (620, 570) in a movie of 800 x 600. The guide button at (785,
    // 588) lies within the same area, which is why the scripts show one and hide the other.
    guide.SetTranslate(job_.MovieWidth - kPanelWidth, job_.MovieHeight - kPanelHeight);
    guide.SetName("tavGuide");
    guide.GetColorTransform().SetAddB(255);
    swf::TFlashPlaceObject& audio = movie_.PlaceObject(audio_, 7);
    audio.SetTranslate(kCornerX, job_.MovieHeight - kCornerY);
    audio.SetName("tavAudio");
    swf::TFlashButton& zoom = MakeButton(*faces_[kGuide]);
    SetClipVariable(zoom.GetActions(), "_root.GuideZoom", "_visible", false);
    SetClipVariable(zoom.GetActions(), "_root.tavGuide", "_visible", true);
    swf::TFlashPlaceObject& guideButton = movie_.PlaceObject(&zoom, 6);
    guideButton.SetTranslate(job_.MovieWidth - kCornerX, job_.MovieHeight - kCornerY);
    guideButton.SetName("GuideZoom");
    // The panel is open at the start, so the button that reopens it begins hidden.
    SetClipVariable(movie_.GetFrameActions(), "_root.GuideZoom", "_visible", false);
    movie_.GetFrameActions().SetTarget("");
  }

  static void PushThis(swf::TFlashActionScript& script) {
    script.Push({std::string("this")});
    script.GetVariable();
  }

  static void Place(swf::TFlashSprite& sprite, swf::TFlashButton& button, int depth, const char* name, int x, int y) {
    swf::TFlashPlaceObject& placement = sprite.PlaceObject(&button, static_cast<std::uint16_t>(depth));
    placement.SetTranslate(x, y);
    placement.SetName(name);
  }

  void AddSearches(swf::TFlashActionScript& script, Direction direction) {
    // The count is written into the script as a constant, so the photos must be final before the
    // bar is built.
    const int photos = static_cast<int>(job_.Photos.size());
    const int rootTarget = direction == Direction::Previous ? paths_.priorTarget : paths_.nextTarget;
    AddPhotoSearch(script, "_root", direction, photos, paths_.rootOffset, rootTarget);
    AddPhotoSearch(script, paths_.images, direction, photos, 0, 0);
    AddPhotoSearch(script, paths_.texts, direction, photos, 0, 0);
    // The searches leave the target on the caption clip. The panel returns to its first frame,
    // with the pause button, to match the clips that now play.
    script.SetTarget("_root.tavGuide");
    script.GotoAndStop(1);
  }

  void SetEnabled(swf::TFlashActionScript& script, bool enabled) {
    // The switch shows one of its two buttons at a time, so both are named to cover whichever is
    // on the stage.
    for (const char* button : {"_root.tavGuide.bPrior", "_root.tavGuide.bNext", "_root.tavAudio.bAudioStop",
                               "_root.tavAudio.bAudioPlay"}) {
      SetClipVariable(script, button, "enabled", enabled);
    }
  }

  void ForEachPlayingClip(swf::TFlashActionScript& script, void (swf::TFlashActionScript::*act)()) {
    // Leaves the target on the last caption, so callers set a new one before their next timeline
    // action.
    for (int n = 1; n <= kMostCaptions; ++n) {
      script.SetTarget(paths_.images + ".FunnyText" + std::to_string(n));
      (script.*act)();
    }
  }

  void AddPause(swf::TFlashActionScript& script) {
    // Moves the panel to its play button, and so must precede the first SetTarget.
    script.NextFrame();
    SetEnabled(script, false);
    script.SetTarget("_root");
    script.Stop();
    SetClipVariable(script, "_root.tavGuide.bStop", "enabled", true);
    script.SetTarget(paths_.images);
    script.Stop();
    ForEachPlayingClip(script, &swf::TFlashActionScript::Stop);
    script.SetTarget("_root");
    AddMusicPause(script);
    script.SetTarget(paths_.images + ".Dubbing");
    script.Stop();
    script.SetTarget(paths_.texts);
    script.Stop();
  }

  void AddPlay(swf::TFlashActionScript& script) {
    script.PreviousFrame();
    SetEnabled(script, true);
    script.SetTarget("_root");
    script.Play();
    SetClipVariable(script, "_root.tavGuide.bStop", "enabled", true);
    script.SetTarget(paths_.images);
    script.Play();
    ForEachPlayingClip(script, &swf::TFlashActionScript::Play);
    script.SetTarget(paths_.images + ".Dubbing");
    script.Play();
    script.SetTarget("_root");
    AddMusicResume(script, job_.StartFrames[0]);
    script.SetTarget("_root.tavAudio");
    // The music plays again, so the switch returns to the frame with its stop button, even if the
    // music had been switched off before the pause.
    script.GotoAndPlay(1);
    script.SetTarget(paths_.texts);
    script.Play();
  }

  TFlash& job_;
  swf::TFlashMovie& movie_;
  FormPaths paths_;
  swf::TFlashFont* font_ = nullptr;
  swf::TFlashShape* panel_ = nullptr;
  swf::TFlashShape* strip_ = nullptr;
  // Both arrays are indexed by Picture.
  std::array<swf::TFlashImage*, kPictureCount> images_{};
  std::array<swf::TFlashShape*, kPictureCount> faces_{};
  swf::TFlashSprite* guide_ = nullptr;
  swf::TFlashSprite* audio_ = nullptr;
};

}  // namespace

bool AddPlayerBar(TFlash& job, swf::TFlashMovie& movie, BarForm form) { return BarBuilder(job, movie, form).Build(); }

}  // namespace bildex
