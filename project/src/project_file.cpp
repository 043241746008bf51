/*
 * Keeps one current project together with the path it is saved to, and passes the project's
 * announcements on to the registered windows and then to the secondary observer. A load fills a
 * fresh project with announcements off and then sends a single PFN_PROJECT_LOADED, whether it
 * worked or not. Receivers run synchronously and may start a load from inside an announcement, so
 * a replaced project that is still in use is parked in retired_ until a later sweep finds it idle.
 */
#include "project_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "common/project_notify.h"
#include "diagnostics.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/text.h"
#include "project_format.h"

namespace {

constexpr std::size_t kLogChars = 512;

// Whether a file can be opened for writing at path, without changing an existing one. Only a
// regular file counts, and a named pipe does not hold the test (O_NONBLOCK).
bool CanWrite(const std::string& path) {
  // O_EXCL succeeds only when the file did not exist, so the unlink below can only remove the
  // probe made here.
  platform::UniqueFd created(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (created.Valid()) {
    created.Reset();
    ::unlink(path.c_str());
    return true;
  }
  if (errno != EEXIST) return false;
  const platform::UniqueFd existing(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info{};
  // The mode bits are tested as well because a privileged process can open a file that has no
  // write permission set.
  return existing.Valid() && ::fstat(existing.Get(), &info) == 0 && S_ISREG(info.st_mode) &&
         (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Turns notifications back on when a load ends, whichever way it ends.
class NotificationsOff {
 public:
  explicit NotificationsOff(ProjectFile& file) : file_(file) { file_.SetNotificationsOn(false); }
  ~NotificationsOff() { file_.SetNotificationsOn(true); }
  NotificationsOff(const NotificationsOff&) = delete;
  NotificationsOff& operator=(const NotificationsOff&) = delete;

 private:
  ProjectFile& file_;
};

}  // namespace

ProjectFile::ProjectFile() : data_(std::make_unique<ProjectData>(this)) {}

ProjectFile::~ProjectFile() {
  // Receivers of the reset announcement find no project any more.
  std::unique_ptr<ProjectData> data = std::move(data_);
  data.reset();
  retired_.clear();
}

void ProjectFile::OnNotify(int code, std::intptr_t data) {
  // Announcements made while this is off are dropped, not queued.
  if (!notify_) return;
  ++deliveryDepth_;
  struct Leave {
    ProjectFile& file;
    ~Leave() {
      // Deliveries nest: a load started by a receiver takes the depth from 1 to 2 and back to 1,
      // and only the outermost return sweeps. A project whose operation is still running survives
      // even that sweep.
      if (--file.deliveryDepth_ == 0) file.FreeIdleRetired();
    }
  } leave{*this};
  // Receivers may register or unregister windows while a message is delivered.
  const std::vector<HWND> windows = windows_;
  for (HWND window : windows) {
    // An earlier receiver may have unregistered this window. One registered during the delivery is
    // not in the copy and starts with the next message.
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) continue;
    platform::SendMessage(window, WM_PROJECT_NOTIFY, static_cast<WPARAM>(code), static_cast<LPARAM>(data));
  }
  if (secondary_) secondary_->OnNotify(code, data);
}

void ProjectFile::ReplaceProject() {
  std::unique_ptr<ProjectData> old = std::exchange(data_, std::make_unique<ProjectData>(this));
  if (old->InUse()) {
    // The rest of the old project's running operation must not reach the windows as if it came
    // from the new one.
    old->DetachObserver();
    retired_.push_back(std::move(old));
  }
}

void ProjectFile::FreeIdleRetired() {
  std::erase_if(retired_, [](const std::unique_ptr<ProjectData>& project) { return !project->InUse(); });
}

bool ProjectFile::CreateNewFile(std::u16string_view path, std::u16string_view title) {
  const std::u16string file(path);
  const std::u16string name(title);
  projara::DebugTrace(u"PFCreateNewFile [%s] Title[%s] \r\n", file.c_str(), name.c_str());
  if (file.empty() || !CanWrite(platform::ToUtf8(file))) {
    projara::DebugTrace(u"Failed to ProjectFile::Create [%s] Title[%s]\r\n", file.c_str(), name.c_str());
    return false;
  }
  // Set before the title, whose announcement runs at once, so receivers already see the new path.
  path_ = file;
  data_->SetTitleText(name);
  return true;
}

bool ProjectFile::Load(std::u16string_view path) {
  const std::u16string file(path);
  projara::DebugTrace(u"PFLoad [%s]\r\n", file.c_str());
  FreeIdleRetired();
  bool loaded = false;
  {
    NotificationsOff quiet(*this);
    ReplaceProject();
    // An empty path counts as a failed load: it leaves an empty project and no path.
    if (!file.empty()) {
      try {
        loaded = projara::ReadProjectFile(*data_, file, projara::GlobalLogLine);
      } catch (const std::exception& error) {
        projara::GlobalLogLine(platform::Format16(kLogChars, u"Failed to ProjectFile::Load [%s]: %hs", file.c_str(), error.what()));
      }
    }
    if (loaded) {
      path_ = file;
    } else {
      // Nothing half-read stays, and no later Save may overwrite the file that failed to load.
      ReplaceProject();
      path_.clear();
    }
  }
  OnNotify(PFN_PROJECT_LOADED, 0);
  return loaded;
}

std::uint64_t ProjectFile::WriteTo(std::u16string_view path) {
  const std::u16string file(path);
  if (file.empty()) return 0;
  try {
    return projara::SaveProjectFile(*data_, platform::ToUtf8(file));
  } catch (const std::exception& error) {
    projara::GlobalLogLine(platform::Format16(kLogChars, u"Failed to ProjectFile::Save [%s]: %hs", file.c_str(), error.what()));
    return 0;
  }
}

// Without a path, as after a failed load, this writes nothing and returns 0.
std::uint64_t ProjectFile::Save() { return WriteTo(path_); }

std::uint64_t ProjectFile::SaveAs(std::u16string_view path) {
  const std::uint64_t size = WriteTo(path);
  // A failed write keeps the former path, so Save still goes to the old file.
  if (size > 0) path_ = path;
  return size;
}

void ProjectFile::RegisterWindow(HWND window) {
  if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
}

void ProjectFile::UnregisterWindow(HWND window) { std::erase(windows_, window); }
