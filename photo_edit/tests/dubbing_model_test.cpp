// The Photo Dubbing dialog's logic with a fake recorder, converter, player and message boxes on
// a real project of three photos: one table of scripts for the button states, pause and resume,
// closing, moves with Yes, No and a pending move, the replace question and the faults mended
// (conversions bound to their element, failed starts and conversions, late end notices).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dubbing_model.h"
#include "panel_test_support.h"
#include "platform/text.h"
#include "projara/projara.h"
#include "sonerra/sonerra.h"
#include "test_support.h"
#include "vocalti/vocalti.h"

namespace {

namespace fs = std::filesystem;
using namespace pavenna;
using namespace panel_testing;
using testing_support::TempDir;

// Writes "take 1", "take 2" and so on as the sound file's contents, so a test can tell which
// recording ended up in a narration. It also keeps the model's state variable, through which a
// script can report an early stop.
class FakeRecorder final : public SoundRecorder {
 public:
  std::int32_t Start(const fs::path& wav, std::int32_t* state) override {
    // Counted before the result is checked, so a refused start uses up a take number too. A
    // refused start writes no file and leaves the state alone.
    ++starts;
    if (startResult != REC_OK) return startResult;
    testing_support::WriteString(wav, "take " + std::to_string(starts));
    // The caller's variable must stay alive after Start returns, because the "early" step writes
    // through this pointer. That step therefore needs a successful "record" before it.
    this->state = state;
    *state = REC_STATE_RECORDING;
    return REC_OK;
  }
  void Pause() override { ++pauses; }
  void Resume() override { ++resumes; }
  std::int32_t Stop() override {
    ++stops;
    return stopResult;
  }
  void ShowSettings() override {}
  // Both results hold until a script changes them, so "nostart", "broken" and "diskfull" must come
  // before the call they are to affect.
  std::int32_t startResult = REC_OK;
  std::int32_t stopResult = REC_OK;
  std::int32_t* state = nullptr;
  int starts = 0, pauses = 0, resumes = 0, stops = 0;
};

// Start only notes the request; the conversion stays open until a script calls Finish. That gap
// lets scripts move, close, reopen or delete photos while a conversion is under way.
class FakeConverter final : public Mp3Converter {
 public:
  bool Start(const fs::path& from, const fs::path& to, HWND notify, UINT notice) override {
    wav = from;
    mp3 = to;
    window = notify;
    message = notice;
    // The take is read at the start, so the output names the recording handed over here even if
    // the file is changed or removed before the end.
    take = testing_support::ReadString(from);
    // Here starts is the answer given to the caller, not a count as in FakeRecorder.
    return starts;
  }
  std::int32_t LengthMilliseconds(const fs::path& sound) override {
    // Any sound with contents lasts 3210 ms and an empty one 0, whatever the bytes are.
    return testing_support::ReadString(sound).empty() ? 0 : 3210;
  }
  // Ends the conversion: writes its output (unless empty) and sends the notice.
  void Finish(LPARAM notice, const std::string& output) {
    // With empty output no file is written, so a "done" notice can arrive without an MP3 behind
    // it; the "empty" step uses this.
    if (!output.empty()) testing_support::WriteString(mp3, output);
    // The notice goes to the window and message given to the latest Start, so a conversion must
    // have been started first.
    platform::SendMessage(window, message, 0, notice);
  }
  bool starts = true;
  fs::path wav, mp3;
  std::string take;
  HWND window = nullptr;
  UINT message = 0;
};

// Enabled states as digits: Record Pause Stop Play Save, First Previous Next Last Done; then the
// Pause and Play captions.
std::string Buttons(const DubbingState& s) {
  auto d = [](bool on) { return on ? '1' : '0'; };
  // For example "10011 11111 Pause/Play" means Record, Play and Save are enabled, Pause and Stop
  // are not, and all moves and Done are allowed.
  return std::string{d(s.record), d(s.pause), d(s.stop), d(s.play), d(s.save), ' ', d(s.first), d(s.previous),
                     d(s.next),   d(s.last),  d(s.done), ' '} +
         platform::ToUtf8(s.pauseCaption) + "/" + platform::ToUtf8(s.playCaption);
}

// A dialog opened on a project of three photos.
struct DubbingRig {
  DubbingRig() {
    for (int i = 0; i < 3; ++i) photos_.push_back(project_.Add(folder_ / ("photo" + std::to_string(i) + ".png")));
    // This counts the closes the model asks for by itself, such as one put off until a conversion
    // ends. The "close" step adds those granted at once, so closes_ is the sum of both.
    model_.SetCloseRequest([this] { ++closes_; });
    model_.SetNarrationStored([this](BaseElement* element) { storedOn_.push_back(element); });
  }

  void Narrate(BaseElement* element, const char* bytes) {
    AudioItem item{};
    // Open hands this length to the dialog as 7 whole seconds.
    item.length = 7.0;
    item.volume = 100;
    item.data = reinterpret_cast<const std::uint8_t*>(bytes);
    // The size leaves out the terminating zero, so Narration() reads back exactly the same text.
    item.data_size = static_cast<std::int32_t>(std::char_traits<char>::length(bytes));
    IESetDubbing(element, &item);
  }

  void Open(int index) {
    AudioItem item{};
    // The fraction is cut off, so a stored 3.21 seconds opens as 3; a photo without narration
    // opens as 0.
    const int duration = IEGetDubbing(photos_[index], &item) ? static_cast<int>(item.length) : 0;
    model_.Setup(duration, photos_[index], project_.File());
    model_.Shown();
  }

  int At() const {
    for (std::size_t i = 0; i < photos_.size(); ++i) {
      if (photos_[i] == model_.Element()) return static_cast<int>(i);
    }
    // Reached when the model's element is none of the three photos, as the rows that delete the
    // photo or clear the project expect.
    return -1;
  }

  // Runs a script of space-separated steps.
  void Run(const std::string& script) {
    std::size_t from = 0;
    // An empty script runs no step. Steps must be parted by exactly one space, since a second one
    // would yield an empty step and fail as unknown.
    while (from < script.size()) {
      std::size_t to = script.find(' ', from);
      if (to == std::string::npos) to = script.size();
      Step(script.substr(from, to - from));
      from = to + 1;
    }
  }

  // Steps either call the model, end the conversion, or prepare what the fakes will answer. "yes"
  // and "no" are queued, so they stand before the step that asks and are written in the order of
  // the questions. "done" stores "mp3 of " plus the take noted at Start. "delete" reports photo 1
  // once a conversion has been started and null before that.
  void Step(const std::string& step) {
    if (step == "record") model_.Record();
    else if (step == "tick") model_.Tick();
    else if (step == "pause") model_.Pause();
    else if (step == "stop") model_.Stop();
    else if (step == "play") model_.Play();
    else if (step == "end") model_.PlayEnded();
    else if (step == "save") model_.Save();
    else if (step == "first") model_.MoveTo(Move::kFirst);
    else if (step == "previous") model_.MoveTo(Move::kPrevious);
    else if (step == "next") model_.MoveTo(Move::kNext);
    else if (step == "last") model_.MoveTo(Move::kLast);
    else if (step == "close") closes_ += model_.CloseRequested() ? 1 : 0;
    else if (step == "done") converter_.Finish(MP3N_DONE, "mp3 of " + converter_.take);
    else if (step == "empty") converter_.Finish(MP3N_DONE, "");
    else if (step == "fail") converter_.Finish(MP3N_FAILED, "");
    else if (step == "yes") dialogs_.answers.push_back(true);
    else if (step == "no") dialogs_.answers.push_back(false);
    else if (step == "nostart") recorder_.startResult = REC_NO_SERVER;
    else if (step == "broken") recorder_.stopResult = REC_BROKEN;
    else if (step == "diskfull") recorder_.stopResult = REC_DISK_FULL;
    else if (step == "early") *recorder_.state = REC_STATE_STOPPED_EARLY;
    else if (step == "unplayable") player_.opens = false;
    else if (step == "delete") model_.ElementDeleted(converter_.window ? photos_[1] : nullptr);
    else if (step == "clear") model_.Clear();
    else if (step == "reopen0") Open(0);
    else ADD_FAILURE() << "no step " << step;
  }

  std::string Narration(int index) {
    AudioItem item{};
    // An absent narration and one without data both read as empty text.
    if (!IEGetDubbing(photos_[index], &item) || !item.data) return "";
    return std::string(reinterpret_cast<const char*>(item.data), static_cast<std::size_t>(item.data_size));
  }

  TempDir folder_;
  PhotoProject project_;
  // Most scripts open the middle photo, index 1, which has a neighbour on either side; from photo
  // 0 or 2 two of the move buttons are disabled.
  std::vector<BaseElement*> photos_;
  AnsweringDialogs dialogs_;
  RecordingPlayer player_;
  FakeRecorder recorder_;
  FakeConverter converter_;
  // Must stay below the dialogs, player, recorder, converter and folder: members are built in
  // order of declaration, and this one is constructed from them. It is also destroyed before them.
  DubbingModel model_{dialogs_, &player_, recorder_, converter_, folder_.Path()};
  int closes_ = 0;
  // One entry for each time the model reports a stored narration, in order.
  std::vector<BaseElement*> storedOn_;
};

// One row: a starting situation, the steps to run and everything expected afterwards. In "next,
// yes" the answer is queued, "next" asks whether to save, and the move to photo 2 is complete
// after "done" with the take stored on photo 1.
struct Script {
  const char* name;
  bool narrated;        // photo 1 holds a narration ("old") before the script
  const char* steps;    // run on the dialog opened on photo 1 of 3
  const char* buttons;  // Buttons() afterwards
  int at;               // the dialog's photo afterwards
  const char* narration;  // photo 1's narration afterwards
  int narrationOn0or2;    // which other photo got "mp3 of take 1" (-1: none)
  // Questions are yes/no prompts and messages are plain notices, as counted by the dialogs fake;
  // plays counts starts of the player.
  int questions, messages, closes, plays;
  // What Saved() answers, which is true as soon as a conversion has begun ("saving") and false
  // again when it fails ("failed conversion").
  bool saved;
};

// clang-format off
const Script kScripts[] = {
  {"shown",                   false, "",                              "10001 11111 Pause/Play",  1, "",             -1, 0, 0, 0, 0, true},
  {"shown with narration",    true,  "",                              "10011 11111 Pause/Play",  1, "old",          -1, 0, 0, 0, 0, true},
  {"recording",               false, "record tick tick tick",         "01100 00000 Pause/Play",  1, "",             -1, 0, 0, 0, 0, false},
  {"paused",                  false, "record pause",                  "01100 00000 Resume/Play", 1, "",             -1, 0, 0, 0, 0, false},
  {"resumed",                 false, "record pause pause",            "01100 00000 Pause/Play",  1, "",             -1, 0, 0, 0, 0, false},
  {"stopped",                 false, "record tick tick tick stop",    "10011 11111 Pause/Play",  1, "",             -1, 0, 0, 0, 0, false},
  {"close while recording",   false, "record close close",            "01100 00000 Pause/Play",  1, "",             -1, 0, 0, 0, 0, false},
  {"playing the take",        false, "record stop play",              "00010 00000 Pause/Stop",  1, "",             -1, 0, 0, 0, 1, false},
  {"close while playing",     false, "record stop play close",        "00010 00000 Pause/Stop",  1, "",             -1, 0, 0, 0, 1, false},
  {"playback ends",           false, "record stop play end",          "10011 11111 Pause/Play",  1, "",             -1, 0, 0, 0, 1, false},
  {"late end after stop",     false, "record stop play play end",     "10011 11111 Pause/Play",  1, "",             -1, 0, 0, 0, 1, false},
  {"playing the narration",   true,  "play end",                      "10011 11111 Pause/Play",  1, "old",          -1, 0, 0, 0, 1, true},
  {"saving",                  false, "record stop save",              "00000 00001 Pause/Play",  1, "",             -1, 0, 0, 0, 0, true},
  {"saved",                   false, "record stop save done",         "10000 11111 Pause/Play",  1, "mp3 of take 1", -1, 0, 0, 0, 0, true},
  {"save with nothing new",   true,  "save",                          "10011 11111 Pause/Play",  1, "old",          -1, 0, 0, 0, 0, true},
  {"replace: yes",            true,  "record stop yes save done",     "10000 11111 Pause/Play",  1, "mp3 of take 1", -1, 1, 0, 0, 0, true},
  {"replace: no",             true,  "record stop no save",           "10011 11111 Pause/Play",  1, "old",          -1, 1, 0, 0, 0, false},
  {"next, no",                false, "record stop no next",           "10001 11001 Pause/Play",  2, "",             -1, 1, 0, 0, 0, true},
  {"next, yes",               false, "record stop yes next done",     "10000 11001 Pause/Play",  2, "mp3 of take 1", -1, 1, 0, 0, 0, true},
  {"pending move waits",      true,  "record stop yes no next",       "10011 11111 Pause/Play",  1, "old",          -1, 2, 0, 0, 0, false},
  {"pending move runs later", true,  "record stop yes no next yes save done", "10000 11001 Pause/Play", 2, "mp3 of take 1", -1, 3, 0, 0, 0, true},
  {"a move drops a stale one", true, "record stop yes no next no first record stop save done", "10000 00111 Pause/Play", 0, "old", 0, 3, 0, 0, 0, true},
  {"close, no",               false, "record stop no close",          "10011 11111 Pause/Play",  1, "",             -1, 1, 0, 1, 0, true},
  {"close, yes",              false, "record stop yes close done",    "10000 11111 Pause/Play",  1, "mp3 of take 1", -1, 1, 0, 1, 0, true},
  {"failed conversion",       false, "record stop save fail",         "10001 11111 Pause/Play",  1, "",             -1, 0, 1, 0, 0, false},
  {"failed, retried",         false, "record stop save fail save done", "10000 11111 Pause/Play", 1, "mp3 of take 1", -1, 0, 1, 0, 0, true},
  {"empty MP3 fails",         true,  "record stop yes save empty",    "10011 11111 Pause/Play",  1, "old",          -1, 1, 1, 0, 0, false},
  {"failure drops the move",  false, "record stop yes next fail",     "10001 11111 Pause/Play",  1, "",             -1, 1, 1, 0, 0, false},
  {"failure drops the close", false, "record stop yes close fail",    "10001 11111 Pause/Play",  1, "",             -1, 1, 1, 0, 0, false},
  {"no sound input",          true,  "nostart record",                "10011 11111 Pause/Play",  1, "old",          -1, 0, 1, 0, 0, true},
  {"narration is no sound",   true,  "unplayable play",               "10011 11111 Pause/Play",  1, "old",          -1, 0, 1, 0, 0, true},
  {"broken take",             false, "broken record stop save",       "10001 11111 Pause/Play",  1, "",             -1, 0, 1, 0, 0, true},
  {"full disk keeps the take", false, "diskfull record tick early tick save done", "10010 11111 Pause/Play", 1, "mp3 of take 1", -1, 0, 1, 0, 0, true},
  {"reopened while saving",   false, "record stop save reopen0",      "00000 00001 Pause/Play",  0, "",             -1, 0, 0, 0, 0, true},
  {"stored on its own photo", false, "record stop save reopen0 done", "10000 00111 Pause/Play",  0, "mp3 of take 1", -1, 0, 0, 0, 0, true},
  {"photo deleted: dropped",  false, "record stop save delete done",  "10001 00001 Pause/Play", -1, "",             -1, 0, 0, 0, 0, true},
  {"project cleared: dropped", false, "record stop save clear done",  "10001 00001 Pause/Play", -1, "",             -1, 0, 0, 0, 0, true},
};
// clang-format on

TEST(DubbingDialog, Scripts) {
  for (const Script& script : kScripts) {
    SCOPED_TRACE(script.name);
    DubbingRig fresh;  // each script on a dialog and project of its own
    // Must come before Open, which reads the stored narration to get the duration it passes to the
    // dialog.
    if (script.narrated) fresh.Narrate(fresh.photos_[1], "old");
    fresh.Open(1);
    fresh.Run(script.steps);
    EXPECT_EQ(Buttons(fresh.model_.State()), script.buttons);
    // In "pending move runs later" the user agrees to save but not to replace, so the dialog stays
    // on photo 1. The later save, with its own yes, carries out the waiting move and ends on photo
    // 2.
    EXPECT_EQ(fresh.At(), script.at);
    EXPECT_EQ(fresh.Narration(1), script.narration);
    for (int other : {0, 2}) {
      // The one row that names another photo records twice: take 1 is given up by answering no to
      // "first", and take 2 is then recorded and saved on photo 0. The old move to the next photo
      // must not run after that save.
      EXPECT_EQ(fresh.Narration(other), other == script.narrationOn0or2 ? "mp3 of take 2" : "") << other;
    }
    // Counts catch a prompt too many or too few: "replace: yes" asks once, while "pending move
    // waits" asks twice, first about saving and then about replacing.
    EXPECT_EQ(fresh.dialogs_.asked.size(), static_cast<std::size_t>(script.questions));
    EXPECT_EQ(fresh.dialogs_.shown.size(), static_cast<std::size_t>(script.messages));
    EXPECT_EQ(fresh.closes_, script.closes);
    // A second "play" during playback stops it, so "late end after stop" counts one play, and the
    // end notice that follows changes nothing.
    EXPECT_EQ(fresh.player_.plays, script.plays);
    EXPECT_EQ(fresh.model_.Saved(), script.saved);
  }
}

TEST(DubbingDialog, TheTimerCountsTheLabelTheStoredLengthIsTheSoundsOwn) {
  DubbingRig rig;
  rig.Open(1);
  // The first "pause" halts the recording and the second resumes it, giving 3 + 3 counted ticks of
  // half a second and 2 uncounted ones.
  rig.Run("record tick tick tick pause tick tick pause tick tick tick stop");
  // Six ticks while recording: three seconds; ticks while paused count nothing.
  EXPECT_EQ(rig.model_.State().length, u"00:00:03");
  EXPECT_FALSE(rig.model_.TimerRunning());
  rig.Run("save done");
  AudioItem item{};
  ASSERT_TRUE(IEGetDubbing(rig.photos_[1], &item));
  // The converter's 3210 ms as seconds, not the 3 seconds counted by the timer.
  EXPECT_DOUBLE_EQ(item.length, 3.21);
  EXPECT_EQ(item.volume, 100);
  EXPECT_DOUBLE_EQ(item.begin_time, -1.0);
  // The narration is stored as data in the element, with no file name beside it.
  EXPECT_EQ(platform::ArrayText(item.filename), u"");
  // The stored notice must come once only, and for the photo that was recorded.
  ASSERT_EQ(rig.storedOn_.size(), 1u);
  EXPECT_EQ(rig.storedOn_[0], rig.photos_[1]);
}

TEST(DubbingDialog, AConversionWorksOnFilesOfItsOwn) {
  DubbingRig rig;
  rig.Open(1);
  rig.Run("record stop save");
  // The checks below read the paths the converter was given, which mean nothing unless a
  // conversion has started.
  ASSERT_TRUE(rig.model_.Converting());
  // Separate files keep a new take written to RecordingPath() from replacing the sound still being
  // converted.
  EXPECT_NE(rig.converter_.wav, rig.model_.RecordingPath());
  EXPECT_NE(rig.converter_.mp3.filename(), "~TVRtemp.mp3");
  // Copied because the converter's own fields are overwritten by its next Start.
  const fs::path wav = rig.converter_.wav, mp3 = rig.converter_.mp3;
  // A failed start removes the old take before anything else.
  rig.Run("done");
  // Once the narration is stored, neither working file may be left behind.
  EXPECT_FALSE(fs::exists(wav));
  EXPECT_FALSE(fs::exists(mp3));
  rig.recorder_.startResult = REC_NO_SERVER;
  rig.Run("record");
  // The fake writes nothing when it refuses to start, so a file found here could only be left from
  // an earlier take and might be played or saved as if it were new.
  EXPECT_FALSE(fs::exists(rig.model_.RecordingPath()));
}

}  // namespace
