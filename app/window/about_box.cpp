#include "about_box.h"

#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace tvr {

std::string GetFileVersionText() { return TAVRINO_VERSION_TEXT; }
QString VersionText() { return QString::fromStdString(GetFileVersionText()); }

AboutBox::AboutBox(QWidget* owner, std::function<void()> openSite)
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint), open_site_(std::move(openSite)) {
  setWindowTitle(QStringLiteral("About Tavrino"));
  setFixedSize(417, 264);
  // Closing deletes the object, so it must be made with new and not used after close().
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(28, 60, 28, 16);
  auto* version = new QLabel(QStringLiteral("Ver ") + VersionText(), this);
  auto* maker = new QLabel(QStringLiteral("Photo slide shows for the web, the desktop and the screen saver."), this);
  maker->setWordWrap(true);
  for (QLabel* label : {version, maker}) label->setStyleSheet(QStringLiteral("color: white;"));
  layout->addWidget(version);
  layout->addWidget(maker);
  if (open_site_) {
    auto* site = new QLabel(QStringLiteral("<a href=\"site\" style=\"color:#cfe0ff\">Visit the Tavrino web site</a>"), this);
    connect(site, &QLabel::linkActivated, this, [this] { open_site_(); });
    layout->addWidget(site);
  }
  layout->addStretch(1);
  auto* warning = new QLabel(
      QStringLiteral("Warning: this program is protected by copyright law. Unauthorised reproduction or distribution "
                     "of it, or of any part of it, may result in civil and criminal penalties."),
      this);
  warning->setWordWrap(true);
  warning->setStyleSheet(QStringLiteral("color: #dde3f0; font-size: 9pt;"));
  layout->addWidget(warning);
  // Lets clicks on the plain labels fall through to the box, which closes on them. The link label
  // starts with '<' and is left out, so it still gets its clicks.
  for (QLabel* label : findChildren<QLabel*>())
    if (label->textFormat() != Qt::RichText && !label->text().startsWith(QLatin1Char('<')))
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AboutBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, width(), height());
  gradient.setColorAt(0, QColor(58, 84, 140));
  gradient.setColorAt(1, QColor(24, 36, 70));
  painter.fillRect(rect(), gradient);
  QFont font = painter.font();
  font.setPointSize(20);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(28, 14, width() - 56, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Corvanta Tavrino"));
}

// Clicks on the link are handled by its label; a press elsewhere closes the box.
void AboutBox::mousePressEvent(QMouseEvent*) { close(); }

void ShowAboutBox(QWidget* owner, std::function<void()> openSite) {
  auto* box = new AboutBox(owner, std::move(openSite));
  box->setWindowModality(Qt::ApplicationModal);
  // Subtracting the box's own centre from the owner's gives the top left corner that lines both
  // centres up.
  if (owner) box->move(owner->geometry().center() - box->rect().center());
  box->show();
}

}  // namespace tvr
