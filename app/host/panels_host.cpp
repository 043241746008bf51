// A window that shows one of the main window's hosted panels on its own, for looking at them:
//   panels_host browse FOLDER   the Browse page's photo viewer listing FOLDER
//   panels_host theme           the Theme page's panel on a new project
// Prints READY once the window is shown.

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "photo_viewer.h"
#include "platform/qt/message_queue.h"
#include "platform/qt/widget_window.h"
#include "polylingo/polylingo.h"
#include "projara/projara.h"
#include "theme/theme.h"

int main(int argc, char** argv) {
  if (argc < 2 || (std::strcmp(argv[1], "browse") == 0 && argc < 3)) {
    std::fprintf(stderr, "usage: panels_host browse FOLDER | theme\n");
    return 2;
  }
  QApplication application(argc, argv);
  platform::QtMessageQueue queue;
  // The language texts give a new project its default title texts.
  MLInit(u"Language");
  MLLoadLanguageResByName(u"English");
  QWidget window;
  window.setWindowTitle("Tavrino panel");
  window.resize(1000, 620);
  ProjectFile* file = PFCreate();
  if (std::strcmp(argv[1], "browse") == 0) {
    tvr::TPhotoViewer* viewer = tvr::CreatePhotoViewer(&window, tvr::PhotoViewerKind::Browse);
    viewer->setGeometry(window.rect());
    const std::filesystem::path folder = argv[2];
    viewer->events.QvOnViewCreated = [viewer, folder] {
      viewer->AddPhotos(tvr::ListPictures(folder));
      viewer->SortByName();
    };
  } else {
    HWND panel = THCreateForm(nullptr, platform::CreateWidgetWindow(window), 0, 0, 1000, 620);
    THSetProjectFile(file);
    THLoadProject(1);
    if (panel == nullptr) return 1;
  }
  window.show();
  QTimer::singleShot(0, [] {
    std::printf("READY\n");
    std::fflush(stdout);
  });
  const int result = application.exec();
  THDestroyForm(nullptr);
  PFDestroy(file);
  MLClose();
  return result;
}
