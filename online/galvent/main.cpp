// galvent: the album upload program. The main program starts it with the FTP account (the
// password on standard input with "-P -") and a parameter file naming the movie and thumbnail.
#include <QApplication>

#include <iostream>

#include "platform/qt/message_queue.h"
#include "transfer_form.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto options = galvent::ParseGalventOptions(arguments, [] {
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  });
  if (!options) return 0;
  const auto parameters = galvent::ReadAlbumParameterFile(options->parameterFile);
  if (!parameters) return 0;
  QApplication application(argc, argv);
  platform::QtMessageQueue queue;
  galvent::TransferForm form(*options, *parameters, online::ServiceSettings::Load());
  form.show();
  return application.exec();
}
