// MixAudioToMp3File and the process-wide progress callback it reports to.

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "mixer.h"
#include "platform/text.h"
#include "sonerra/mix_item.h"
#include "sonerra/sonerra.h"
#include "sonerra/sound_reader.h"

namespace sonerra {

std::optional<std::filesystem::path> MixItemPath(const AudioMixItem& item) {
  const std::u16string_view whole(item.path, std::size(item.path));
  const std::size_t end = whole.find(u'\0');
  if (end == std::u16string_view::npos) return std::nullopt;
  return std::filesystem::path(platform::ToUtf8(whole.substr(0, end)));
}

namespace {

// The registered callback and the calls of it under way. Changing the callback waits until no
// other thread is inside the previous one, so its owner may go away once the change returns.
class ProgressCallbackSlot {
 public:
  static ProgressCallbackSlot& Instance() {
    static ProgressCallbackSlot slot;
    return slot;
  }

  void Set(Mp3ProgressCallback callback) {
    std::unique_lock lock(mutex_);
    const std::thread::id self = std::this_thread::get_id();
    callsEnded_.wait(lock, [&] { return std::all_of(callers_.begin(), callers_.end(), [&](std::thread::id id) { return id == self; }); });
    callback_ = callback;
  }

  // Calls the callback when one is registered; false when it asked to stop.
  bool Report(int percent) {
    std::unique_lock lock(mutex_);
    const Mp3ProgressCallback callback = callback_;
    if (!callback) return true;
    const std::thread::id self = std::this_thread::get_id();
    callers_.push_back(self);
    lock.unlock();
    struct CallEnd {
      ProgressCallbackSlot& slot;
      std::thread::id self;
      ~CallEnd() {
        {
          std::lock_guard guard(slot.mutex_);
          slot.callers_.erase(std::find(slot.callers_.begin(), slot.callers_.end(), self));
        }
        slot.callsEnded_.notify_all();
      }
    } end{*this, self};
    return callback(percent) != 0;
  }

 private:
  std::mutex mutex_;  // protects callback_ and callers_
  std::condition_variable callsEnded_;
  Mp3ProgressCallback callback_ = nullptr;
  std::vector<std::thread::id> callers_;  // one entry per call under way
};

}  // namespace
}  // namespace sonerra

extern "C" void SetMp3ProgressCallback(Mp3ProgressCallback callback) { sonerra::ProgressCallbackSlot::Instance().Set(callback); }

extern "C" std::int32_t MixAudioToMp3File(const AudioMixItem* const* items, std::int32_t count, const char16_t* outputPath, std::int32_t,
                                          std::int32_t, std::int32_t) {
  using namespace sonerra;
  // More items than any show can hold are refused rather than planned.
  constexpr std::int32_t kMaxItems = 100000;
  if (!items || count < 1 || count > kMaxItems || !outputPath || !*outputPath) return MIX_BAD_ARGUMENTS;
  try {
    std::vector<MixPart> parts;
    parts.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
      const AudioMixItem* item = items[i];
      if (!item) return MIX_BAD_ARGUMENTS;
      auto path = MixItemPath(*item);
      if (!path) return MIX_BAD_ARGUMENTS;
      parts.push_back(MixPart{std::move(*path), item->start, item->length, item->volume, item->lead_gap, item->trailing_gap});
    }
    int reported = -1;
    const MixProgress progress = [&reported](int percent) {
      if (percent == reported) return true;
      reported = percent;
      return ProgressCallbackSlot::Instance().Report(percent);
    };
    MixToMp3(parts, std::filesystem::path(platform::ToUtf8(platform::View16(outputPath))), progress);
    return MIX_OK;
  } catch (const SoundError&) {
    return MIX_BAD_SOUND;
  } catch (const MixStopped&) {
    return MIX_STOPPED;
  } catch (const std::invalid_argument&) {
    return MIX_BAD_ARGUMENTS;
  } catch (const std::system_error&) {
    return MIX_WRITE_FAILED;
  } catch (...) {
    return MIX_ENCODER_FAILED;
  }
}
