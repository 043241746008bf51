/*
 * Asks the PulseAudio server for its record sources and keeps the user's choice as one entry in a
 * settings file. The listing drives its own main loop on the calling thread, first until the
 * connection settles and then until the callback has seen the end of the list. Failures do not
 * throw from the listing's server calls or the settings access: they come back as an empty list,
 * an empty name or false.
 */
#include "sources.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <memory>

#include "platform/folders.h"
#include "platform/settings_file.h"

namespace vocalti {
namespace {

// A server that does not answer within this long counts as none.
constexpr auto kAnswerTime = std::chrono::seconds(5);

struct MainloopDeleter {
  void operator()(pa_mainloop* loop) const noexcept { pa_mainloop_free(loop); }
};
struct ContextDeleter {
  void operator()(pa_context* context) const noexcept {
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
};
struct OperationDeleter {
  void operator()(pa_operation* operation) const noexcept { pa_operation_unref(operation); }
};

struct Listing {
  std::vector<Source> sources;
  bool done = false;
};

// PulseAudio calls this for each source with end at 0, then once more with a nonzero end and no
// info. A negative end reports an error, which also finishes the wait.
void OnSource(pa_context*, const pa_source_info* info, int end, void* data) {
  auto& listing = *static_cast<Listing*>(data);
  if (end != 0 || !info) {
    listing.done = true;
    return;
  }
  listing.sources.push_back({info->name ? info->name : "", info->description ? info->description : ""});
}

// Runs the loop until done() holds, the deadline passes or the loop fails.
template <typename Done>
bool RunUntil(pa_mainloop* loop, Done done, std::chrono::steady_clock::time_point deadline) {
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // The wait is capped at 100 ms so that the deadline is checked again even when the server is
    // silent: with 5 s left it polls for 100000 microseconds, with 40 ms left for 40000.
    if (pa_mainloop_prepare(loop, static_cast<int>(std::min<long long>(left.count(), 100000))) < 0 ||
        pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<Source> ListSources() {
  // Both waits share this deadline, so if connecting takes 4 s, the list has 1 s left.
  const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
  // Declared before the context so that it is destroyed after it, since the context runs on this
  // loop's API.
  std::unique_ptr<pa_mainloop, MainloopDeleter> loop(pa_mainloop_new());
  if (!loop) return {};
  std::unique_ptr<pa_context, ContextDeleter> context(pa_context_new(pa_mainloop_get_api(loop.get()), "Tavrino"));
  if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return {};
  const auto settled = [&] {
    const pa_context_state_t state = pa_context_get_state(context.get());
    // A failed connection also counts as settled, which ends the wait at once; the state is
    // therefore checked again below.
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  };
  if (!RunUntil(loop.get(), settled, deadline) || pa_context_get_state(context.get()) != PA_CONTEXT_READY) return {};
  Listing listing;
  std::unique_ptr<pa_operation, OperationDeleter> operation(
      pa_context_get_source_info_list(context.get(), &OnSource, &listing));
  if (!operation || !RunUntil(loop.get(), [&] { return listing.done; }, deadline)) return {};
  return std::move(listing.sources);
}

std::filesystem::path SettingsPath() { return platform::SettingsDir() / "recorder"; }

std::string ChosenSource() {
  try {
    return platform::SettingsFile::Load(SettingsPath()).Get("Source");
  } catch (const std::exception&) {
    return {};
  }
}

bool ChooseSource(const std::string& name) {
  try {
    auto settings = platform::SettingsFile::Load(SettingsPath());
    if (name.empty()) {
      settings.Remove("Source");
    } else {
      settings.Set("Source", name);
    }
    return settings.Save();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace vocalti
