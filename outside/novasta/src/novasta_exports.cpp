// CheckNewVersion: one checker for the process, made on the first call's thread; its notices
// are message boxes of the program's language texts, owned by the main window.

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <unistd.h>

#include <memory>

#include "borderless.h"
#include "novasta/novasta.h"
#include "online/adapter_address.h"
#include "online/service_settings.h"
#include "platform/folders.h"
#include "platform/qt/widget_window.h"
#include "polylingo/polylingo.h"
#include "version_checker.h"

namespace {

// The text of an id in the program's language; the id itself when it has none.
QString LanguageText(const char16_t* id) { return QString::fromUtf16(MLGetTextOrId(id)); }

void TellUser(HWND mainWindow, novasta::Notice notice, const std::string& detail) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  QString text;
  switch (notice) {
    case novasta::Notice::NothingNew: text = LanguageText(u"FUI_NONEWVERSION"); break;
    case novasta::Notice::CheckFailed: text = LanguageText(u"FUI_UPDATECHECKERROR"); break;
    case novasta::Notice::StartFailed: text = LanguageText(u"FUI_UPDATESTARTERROR"); break;
  }
  if (!detail.empty()) text += QStringLiteral("\n\n") + QString::fromStdString(detail);
  const bool failed = notice != novasta::Notice::NothingNew;
  online_ui::ShowMessage(platform::WidgetOfWindow(mainWindow), LanguageText(failed ? u"FUI_DLGERROR" : u"FUI_DLGINFO"),
                         text, failed ? QMessageBox::Critical : QMessageBox::Information, QMessageBox::Ok);
}

}  // namespace

extern "C" std::int32_t CheckNewVersion(const char* version, const char* uninstaller, const char* productId,
                                        const char* email, std::int32_t userType, HWND mainWindow,
                                        std::int32_t language, std::int32_t minimumDays) {
  try {
    renovo::StartOptions options;
    options.version = version ? version : "";
    options.uninstaller = uninstaller ? uninstaller : "";
    options.productId = productId ? productId : "";
    options.email = email ? email : "";
    options.userType = userType == 0 ? 0 : 1;
    options.mainWindow = reinterpret_cast<std::uintptr_t>(mainWindow);
    options.mainProcess = ::getpid();
    options.language = language;
    options.minimumDays = minimumDays;
    // The update program would refuse what it cannot read back.
    if (!renovo::ParseStartOptions(renovo::StartArguments(options))) return 0;

    // The window whose message boxes tell the outcome: the last one a check was started for.
    static HWND owner = nullptr;
    static std::unique_ptr<novasta::VersionChecker> checker;
    if (!checker) {
      const auto settings = online::ServiceSettings::Load();
      checker = std::make_unique<novasta::VersionChecker>(novasta::CheckerServices{
          settings.updateService, settings.BaseOptions(), &online::FirstAdapterAddress,
          platform::ProgramDir() / "renovo",
          [](novasta::Notice notice, const std::string& detail) { TellUser(owner, notice, detail); }});
    }
    if (!checker->Start(std::move(options))) return 0;
    owner = mainWindow;
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}
