/*
 * Turns the music list into mixer records laid end to end on a millisecond clock and trims them to
 * the end of the show. PlanMix builds each record with MakeMixItem, shows it to the caller's check
 * and adds its gap and length to a running position. The first record to pass the end is trimmed
 * and closes the list; if none does, the mix is shorter than the show.
 */
#include "music_plan.h"

#include <algorithm>
#include <limits>

#include "platform/numbers.h"

namespace projara {
namespace {

constexpr double kMillisecondsPerSecond = 1000.0;

std::int32_t Milliseconds(double seconds) { return platform::TruncToInt(seconds * kMillisecondsPerSecond); }

// Values of hostile files may add up past 32 bits; the sums are kept in 64 and stored saturated.
std::int32_t Saturated(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

AudioMixItem MakeMixItem(const AudioValue& music) {
  AudioMixItem item{};
  CopyCut(music.filename, item.path);
  item.start = Milliseconds(music.physicalBegin);
  // The length query reads item.path, so the path must be copied first.
  item.length = music.length < 0 ? GetAudioLength(item.path) : Milliseconds(music.length);
  item.volume = music.volume;
  item.lead_gap = Milliseconds(music.offset);
  item.trailing_gap = 0;
  return item;
}

std::vector<AudioMixItem> PlanMix(const std::vector<AudioValue>& music, double seconds,
                                  const std::function<void(const AudioMixItem&)>& check) {
  const std::int64_t end = Milliseconds(seconds);
  std::int64_t used = 0;
  std::vector<AudioMixItem> items;
  for (const AudioValue& value : music) {
    AudioMixItem& item = items.emplace_back(MakeMixItem(value));
    check(item);
    const std::int64_t soundStart = used + item.lead_gap;
    const std::int64_t soundEnd = soundStart + item.length;
    const std::int64_t itemEnd = soundEnd + item.trailing_gap;
    // With the end at 10000, used at 8000 and a lead gap of 3000, the sound would start at 11000:
    // the gap becomes 2000 and the path is emptied.
    if (soundStart > end) {
      item.lead_gap = Saturated(end - used);
      item.path[0] = u'\0';
      item.trailing_gap = 0;
      break;
    }
    if (soundEnd > end) {
      // With the end at 10000 and a sound from 8500 to 12500, the length becomes 1500.
      item.length = Saturated(end - soundStart);
      break;
    }
    if (itemEnd > end) {
      item.trailing_gap = Saturated(end - soundEnd);
      break;
    }
    used = itemEnd;
  }
  return items;
}

}  // namespace projara
