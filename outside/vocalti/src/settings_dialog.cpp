// The recorder's settings window: which input the recordings come from.

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "sources.h"
#include "vocalti/vocalti.h"

// Runs the window modally and blocks until the user closes it. REC_NOT_READY covers both a missing
// Qt application and a cancelled window, while REC_FILE_FAILED means the choice could not be
// saved.
extern "C" std::int32_t RecShowSettings() {
  if (!QApplication::instance()) return REC_NOT_READY;
  QDialog dialog(QApplication::activeWindow());
  dialog.setObjectName("RecorderSettings");
  dialog.setWindowTitle("Recorder settings");
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel("Record from:", &dialog));
  auto* inputs = new QComboBox(&dialog);
  inputs->setObjectName("Inputs");
  // The empty data stands for the server's default, because ChooseSource takes an empty name as no
  // choice. This entry stays selected when nothing was chosen or the chosen source is not in the
  // list.
  inputs->addItem("The system's default input", QString());
  const std::string chosen = vocalti::ChosenSource();
  for (const vocalti::Source& source : vocalti::ListSources()) {
    inputs->addItem(QString::fromStdString(source.description.empty() ? source.name : source.description),
                    QString::fromStdString(source.name));
    // The entry just added is the last one: the first source gets index 1, as the default holds 0.
    if (source.name == chosen) inputs->setCurrentIndex(inputs->count() - 1);
  }
  layout->addWidget(inputs);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return REC_NOT_READY;
  return vocalti::ChooseSource(inputs->currentData().toString().toStdString()) ? REC_OK : REC_FILE_FAILED;
}
