// Shows one of the publishing dialogs on its own, for screenshots:
//   publish_dialogs_host target|saver|progress|publishing
// "progress" shows the publishing dialog at 40 % of a job that never ends; "publishing" runs a
// real job on an empty project, so its error dialog opens over it with the job's log. Prints
// READY once the dialog is up.

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "platform/qt/message_queue.h"
#include "polylingo/polylingo.h"
#include "projara/projara.h"
#include "publish_dialogs.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  platform::QtMessageQueue queue;
  MLInit(u"Language");
  MLLoadLanguageResByName(u"English");
  const char* which = argc > 1 ? argv[1] : "";
  tvr::QtMessageBoxes boxes(nullptr);
  QTimer::singleShot(0, [] {
    std::printf("READY\n");
    std::fflush(stdout);
  });

  ExportSettings settings{};
  settings.width = 640;
  settings.height = 480;
  settings.frame_rate = 25;
  if (std::strcmp(which, "target") == 0) {
    tvr::PubSettingPresenter presenter(tvr::kPublishHtml, u"HTML", settings, false);
    presenter.SetTarget(u"/home/anna/Shows/Summer.html");
    tvr::PubSettingDialog dialog(presenter, boxes, nullptr);
    return dialog.exec();
  }
  if (std::strcmp(which, "saver") == 0) {
    tvr::PubSaverPresenter presenter(u"/home/anna/Summer.tvp", "/home/anna/Documents");
    tvr::PubSaverDialog dialog(presenter, boxes, "/tmp", nullptr);
    return dialog.exec();
  }
  if (std::strcmp(which, "progress") == 0) {
    tvr::PublishJob job;
    job.kind = tvr::kPublishSwf;
    tvr::PublishingDialog dialog(job, boxes, {}, {}, nullptr, [](ProjectData*, HWND window, TExportOptions) {
      platform::PostMessage(window, WM_EXPORT_NOTIFY, EXPORT_PROGRESS, 40);
      return static_cast<TBildexThread*>(nullptr);
    });
    return dialog.exec();
  }
  if (std::strcmp(which, "publishing") == 0) {
    ProjectFile* file = PFCreate();
    tvr::PublishJob job;
    job.project = PFGetProjectData(file);
    job.kind = tvr::kPublishSwf;
    job.options = tvr::PublishOptions(0);
    tvr::PublishingDialog dialog(job, boxes, {}, {}, nullptr);
    const int result = dialog.exec();
    PFDestroy(file);
    return result;
  }
  std::fprintf(stderr, "usage: publish_dialogs_host target|saver|publishing\n");
  return 2;
}
