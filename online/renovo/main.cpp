// renovo: the update program. The first run (from the installed program's folder) checks its
// command line and restarts from a copy in the private temporary folder; the copy asks the
// update service for a newer version and, when the user accepts, downloads and installs it.
#include <QApplication>

#include <cstdio>

#include "online/service_settings.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/qt/message_queue.h"
#include "platform/resources.h"
#include "renovo_windows.h"
#include "startup.h"

namespace {

constexpr std::uint64_t kMostResourceBytes = 1 << 20;

std::string ReadOwnResource(const platform::ResourceKey& key) {
  const auto image = platform::ResourceImage::OpenRunningProgram();
  const auto bytes = image.Read(image.Get(key), kMostResourceBytes);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The language file is written beside the program from its resource at every start, then read.
renovo::LanguageTexts LoadLanguage() {
  const std::string text = ReadOwnResource({"LANG", 101, 0});
  const auto path = platform::ProgramDir() / "Default.sil";
  platform::WriteFileAtomically(path, std::as_bytes(std::span(text.data(), text.size())));
  try {
    const auto bytes = platform::ReadFileBytes(path, renovo::kMostLanguageFileBytes);
    return renovo::LanguageTexts::Read({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  } catch (const std::exception&) {
    return renovo::LanguageTexts::Read(text);
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    renovo::RemoveRunningCopy();
    const auto lock = renovo::InstanceLock::Acquire(std::chrono::milliseconds(1000));
    if (!lock) return 0;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto options = renovo::ParseStartOptions(arguments);
    if (!options) return 0;
    renovo::UpdateSettings settings(options->productId);
    if (renovo::UpdatedTooRecently(settings.LastUpdate(), options->minimumDays)) return 0;
    if (!options->restarted) {
      renovo::RestartFromCopy(arguments, *lock);
      return 0;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName("Update");
    platform::QtMessageQueue queue;
    const auto services = online::ServiceSettings::Load();
    renovo::RenovoContext context{*options, LoadLanguage(), renovo::PublicKey::FromPem(ReadOwnResource({"PUBKEY", 1, 0})),
                                  services.updateService, services.BaseOptions()};
    renovo::MainForm form(context, settings);
    form.StartCheck();
    return application.exec();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "renovo: %s\n", error.what());
    return 1;
  }
}
