// movie_check IN.swf OUT.png [T]: plays a movie in the movie view, saves what the view shows T ms
// (default 1000) after its first frame was shown as a PNG of the movie's size (T = 0: exactly
// frame 1, the movie stopped there), and prints one JSON object:
// whether it loaded, the player's metadata, trace() output, fscommand() calls and the player's
// reason when it failed.
// Exit codes: 0 loaded and saved; 1 usage or the picture could not be saved; 2 the movie failed.
#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

#include "movie_view/movie_view.h"

namespace {

constexpr int kUsage = 1;
constexpr int kFailed = 2;

int Usage() {
  std::fputs("usage: movie_check IN.swf OUT.png [T]\n", stderr);
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  movie_view::PrepareMovieEngine();
  QApplication application(argc, argv);
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() < 3 || arguments.size() > 4) return Usage();
  const QString input = arguments[1];
  const QString output = arguments[2];
  int delay = 1000;
  if (arguments.size() == 4) {
    bool number = false;
    delay = arguments[3].toInt(&number);
    if (!number || delay < 0) return Usage();
  }

  QJsonObject report{{"input", input}, {"loaded", false}};
  QJsonArray traces;
  QJsonArray commands;
  int exitCode = kFailed;

  movie_view::MovieOptions options;
  options.autoplay = delay > 0;
  // A check rather waits on a busy machine than fails.
  options.loadTimeout = std::chrono::minutes(3);
  movie_view::MovieView view(nullptr, options);
  view.resize(550, 400);
  view.show();
  QObject::connect(&view, &movie_view::MovieView::traced, [&](const QString& message) { traces.append(message); });
  QObject::connect(&view, &movie_view::MovieView::fsCommand,
                   [&](const QString& command, const QString& args) { commands.append(QJsonArray{command, args}); });
  QObject::connect(&view, &movie_view::MovieView::failed, [&](const QString& reason) {
    report.insert("status", "failed");
    report.insert("error", reason);
    exitCode = kFailed;
    QApplication::exit();
  });
  QObject::connect(&view, &movie_view::MovieView::loaded, [&](const movie_view::MovieMetadata& metadata) {
    report.insert("loaded", true);
    report.insert("metadata", metadata.json);
    if (metadata.width > 0 && metadata.height > 0) view.resize(metadata.width, metadata.height);
  });
  QObject::connect(&view, &movie_view::MovieView::firstFrameShown, [&] {
    QTimer::singleShot(delay, &view, [&] {
      const QImage picture = view.grab().toImage();
      if (picture.save(output, "PNG")) {
        report.insert("status", "loaded");
        report.insert("output", output);
        exitCode = 0;
      } else {
        report.insert("status", "not saved");
        report.insert("error", QStringLiteral("cannot write ") + output);
        exitCode = kUsage;
      }
      QApplication::exit();
    });
  });
  if (!view.Load(input)) {
    report.insert("status", "failed");
    report.insert("error", QStringLiteral("no such file: ") + input);
  } else {
    QApplication::exec();
  }
  report.insert("trace", traces);
  report.insert("fscommands", commands);
  std::fputs(QJsonDocument(report).toJson(QJsonDocument::Indented).constData(), stdout);
  return exitCode;
}
