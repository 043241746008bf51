// TavPlayer: the projector of the EXE output. It plays the movie appended to its own file (see
// projector_file.h) in a window of the movie's size, through the movie view with Ruffle carried
// inside the program, so a copied output runs alone wherever Qt WebEngine is installed.
// Without a valid movie it says why on stderr and exits with 1.

#include <QApplication>
#include <QByteArray>

#include <cstdio>

#include "movie_view/movie_view.h"
#include "projector_file.h"

int main(int argc, char** argv) {
  std::string error;
  const auto movie = projector::ReadAppendedMovie("/proc/self/exe", error);
  if (!movie) {
    std::fprintf(stderr, "TavPlayer: %s\n", error.c_str());
    return 1;
  }
  movie_view::PrepareMovieEngine();
  QApplication application(argc, argv);
  QApplication::setApplicationName("TavPlayer");

  movie_view::MovieOptions options;
  options.autoplay = true;
  options.letterbox = movie_view::Letterbox::On;
  options.contextMenu = movie_view::ContextMenu::RightClickOnly;
  options.allowScriptAccess = false;
  movie_view::MovieView view(nullptr, options);
  view.setWindowTitle("TavPlayer");
  view.resize(640, 480);
  QObject::connect(&view, &movie_view::MovieView::loaded, [&view](const movie_view::MovieMetadata& metadata) {
    if (metadata.width > 0 && metadata.height > 0) view.resize(metadata.width, metadata.height);
  });
  int exitCode = 0;
  QObject::connect(&view, &movie_view::MovieView::failed, [&](const QString& reason) {
    std::fprintf(stderr, "TavPlayer: the movie cannot be played: %s\n", reason.toUtf8().constData());
    exitCode = 1;
    QApplication::quit();
  });
  view.show();
  view.LoadData(QByteArray(reinterpret_cast<const char*>(movie->data()), static_cast<qsizetype>(movie->size())));
  const int result = QApplication::exec();
  return exitCode != 0 ? exitCode : result;
}
