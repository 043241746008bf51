// A small host of the edit panel for looking at it: loads a project, embeds the panel in a
// window of its own, shows one photo element and runs panel commands given on the command line.
//
//   pavenna_host PROJECT [--element N] [--size WxH] [--picture OUT.bmp] [--dialog NAME] [COMMAND ...]
//
// Commands: the panel's buttons by name (apply, left, right, flip, crop, undo, redo, restore,
// zoomin, zoomout, colourall, motionall, randomize, play, stop, delete), colourN (the colour box's
// entry N), trackN=V (track bar N, 0 bright .. 3 sharpen, to V) and select=X0,Y0,X1,Y1 (drag a
// crop selection in the view). Once the panel is on screen it prints "VIEW x y w h" (where the
// picture is drawn, in screen pixels), writes the picture shown to OUT.bmp, prints "READY" and
// runs until it is ended. With --dialog textsettings (or record) the panel's button of that name
// is pressed once the panel is ready; the Text Effect dialog prints "PREVIEW x y w h" (its
// preview's place on the screen) once the preview movie has loaded.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <string>

#include "edit_panel.h"
#include "image_show.h"
#include "movie_view/movie_view.h"
#include "text_effect_dialog.h"
#include "pavenna/pavenna.h"
#include "platform/files.h"
#include "platform/qt/message_queue.h"
#include "platform/qt/widget_window.h"
#include "platform/text.h"
#include "projara/projara.h"

namespace {

bool Run(pavenna::EditPanel& panel, const QString& command) {
  pavenna::EditPanelModel& model = panel.Model();
  if (command.startsWith(QLatin1String("colour"))) {
    model.ColourChanged(command.mid(6).toInt());
    return true;
  }
  if (command.startsWith(QLatin1String("track"))) {
    const QStringList parts = command.mid(5).split(QLatin1Char('='));
    model.TrackChanged(static_cast<pavenna::Track>(parts.value(0).toInt()), parts.value(1).toInt());
    model.RunPreview();
    return true;
  }
  if (command.startsWith(QLatin1String("select="))) {
    const QStringList at = command.mid(7).split(QLatin1Char(','));
    pavenna::ViewGeometry& view = model.View();
    view.MouseMove(at.value(0).toInt(), at.value(1).toInt(), false);
    view.ButtonDown(at.value(0).toInt(), at.value(1).toInt());
    view.MouseMove(at.value(2).toInt(), at.value(3).toInt(), true);
    view.ButtonUp(at.value(2).toInt(), at.value(3).toInt());
    panel.View().Refresh();
    return true;
  }
  return panel.Press(command);
}

}  // namespace

int main(int argc, char** argv) {
  movie_view::PrepareMovieEngine();
  QApplication application(argc, argv);
  platform::QtMessageQueue queue;
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() < 2) {
    std::fprintf(stderr, "usage: pavenna_host PROJECT [--element N] [--size WxH] [--picture OUT.bmp] [COMMAND ...]\n");
    return 2;
  }
  int element = 0;
  int width = 1140, height = 800;
  QString picture;
  QString dialog;
  QStringList commands;
  for (int i = 2; i < arguments.size(); ++i) {
    if (arguments[i] == QLatin1String("--element") && i + 1 < arguments.size()) {
      element = arguments[++i].toInt();
    } else if (arguments[i] == QLatin1String("--size") && i + 1 < arguments.size()) {
      const QStringList size = arguments[++i].split(QLatin1Char('x'));
      width = size.value(0).toInt();
      height = size.value(1).toInt();
    } else if (arguments[i] == QLatin1String("--picture") && i + 1 < arguments.size()) {
      picture = arguments[++i];
    } else if (arguments[i] == QLatin1String("--dialog") && i + 1 < arguments.size()) {
      dialog = arguments[++i];
    } else {
      commands << arguments[i];
    }
  }

  ProjectFile* project = PFCreate();
  if (!PFLoad(project, arguments[1].toStdU16String().c_str())) {
    std::fprintf(stderr, "cannot read the project %s\n", qPrintable(arguments[1]));
    return 1;
  }
  QWidget page;
  page.setWindowTitle(QStringLiteral("Edit"));
  page.setGeometry(0, 0, width, height);
  HWND pageWindow = platform::CreateWidgetWindow(page);
  HWND panelWindow = TECreateForm(nullptr, pageWindow, 0, 0, width, height);
  TESetProjectFile(project);
  page.show();
  auto* panel = static_cast<pavenna::EditPanel*>(platform::WidgetOfWindow(panelWindow));
  if (!panel || !TESetElement(PDGetElement(PFGetProjectData(project), 0, element))) {
    std::fprintf(stderr, "cannot show element %d\n", element);
  }
  for (const QString& command : commands) {
    if (!Run(*panel, command)) std::fprintf(stderr, "unknown command %s\n", qPrintable(command));
  }

  // Tells where the picture is once the window is on the screen.
  QTimer ready;
  QObject::connect(&ready, &QTimer::timeout, [&] {
    if (!page.windowHandle() || !page.windowHandle()->isExposed()) return;
    ready.stop();
    const pavenna::Rect rect = panel->Model().View().PictureRect();
    const QPoint origin = panel->View().mapToGlobal(QPoint(rect.left, rect.top));
    std::printf("VIEW %d %d %d %d\n", origin.x(), origin.y(), rect.Width(), rect.Height());
    if (!picture.isEmpty()) {
      const auto image = panel->Model().Shown().FileImage();
      platform::WriteFileAtomically(picture.toStdString(), std::as_bytes(image));
    }
    std::printf("READY\n");
    std::fflush(stdout);
    if (!dialog.isEmpty()) QTimer::singleShot(0, panel, [panel, dialog] { panel->Press(dialog); });
  });
  ready.start(50);
  // Where the caption preview plays, once it has loaded.
  QTimer preview;
  QObject::connect(&preview, &QTimer::timeout, [&] {
    movie_view::MovieView* view = panel ? panel->TextEffect().Preview() : nullptr;
    if (!view || !view->Metadata()) return;
    preview.stop();
    const QPoint origin = view->mapToGlobal(QPoint(0, 0));
    const QPoint dialogOrigin = panel->TextEffect().mapToGlobal(QPoint(0, 0));
    std::printf("PREVIEW %d %d %d %d\n", origin.x(), origin.y(), view->width(), view->height());
    std::printf("DIALOG %d %d %d %d\n", dialogOrigin.x(), dialogOrigin.y(), panel->TextEffect().width(),
                panel->TextEffect().height());
    std::fflush(stdout);
  });
  if (dialog == QLatin1String("textsettings")) preview.start(50);
  const int result = application.exec();
  TEDestroyForm(panelWindow);
  PFDestroy(project);
  return result;
}
