/*
 * Runs the dialog that edits a photo's captions and plays a preview of their effect. User input
 * goes through widget signals to TextEffectModel; the model calls back through its listeners, and
 * Refresh copies its state into the widgets, so the model holds the truth and the widgets only
 * mirror it. The refreshing_ flag keeps those copies from returning to the model as edits.
 * Previews asked for before the first showing wait, because the movie player is created only in
 * showEvent.
 */
#include "text_effect_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

#include "caption_preview.h"
#include "edit_panel.h"
#include "glyphra/glyphra.h"
#include "movie_view/movie_view.h"
#include "ostrana/ostrana.h"
#include "panel_model.h"
#include "photo_box.h"
#include "platform/text.h"
#include "skinned_widgets.h"
#include "work_picture.h"

namespace pavenna {
namespace {

// An effect whose data cannot be read is left out, so a position in this list can be lower than
// the library's own index.
std::vector<std::u16string> GlyphraEffects() {
  std::vector<std::u16string> names;
  const std::int32_t count = GetFTECount();
  for (std::int32_t i = 0; i < count; ++i) {
    TFTxtEffectForUI data{};
    if (GetFTEData(i, &data)) names.emplace_back(platform::View16(data.Name));
  }
  return names;
}

// The length is passed along, so the view need not end in a zero.
QString ToQ(std::u16string_view text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

// Red sits in the lowest byte: 0xFF8040 becomes red 64, green 128, blue 255.
QColor ColourOf(std::uint32_t bgr) {
  return {static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF)};
}

}  // namespace

// The initialisers build on each other: dialogs_ may point into ownDialogs_, and model_ uses
// dialogs_, so the class must declare them in that order. The body creates the widgets, connects
// them, installs the model's callbacks, and only then lays out and refreshes, since both steps
// touch every widget.
TextEffectDialog::TextEffectDialog(QWidget* parent, EditPanelModel* panel, PanelDialogs* dialogs,
                                   std::optional<std::vector<std::u16string>> effects)
    : BorderlessDialog(parent, QStringLiteral("Text Effect"), QStringLiteral("Text Settings")),
      ownDialogs_(dialogs ? nullptr : std::make_unique<QtPanelDialogs>(this)),
      dialogs_(dialogs ? dialogs : ownDialogs_.get()),
      model_(std::make_unique<TextEffectModel>(*dialogs_, effects ? std::move(*effects) : GlyphraEffects())),
      panel_(panel) {
  setModal(true);
  box_ = new FontPhotoBox(this);
  // The box reads the model's captions in place, so Refresh only has to repaint it after a change.
  box_->SetCaptions(&model_->Box());
  box_->SetMouse({[this](int x, int y) { model_->BoxMouseDown(x, y); },
                  [this](int x, int y) { model_->BoxMouseMove(x, y); }, [this] { model_->BoxMouseUp(); }});
  slide_ = MakeLabel(QString());
  list_ = new QListWidget(this);
  textTitle_ = MakeLabel(QStringLiteral("Text"));
  text_ = new QPlainTextEdit(this);
  font_ = new QFontComboBox(this);
  size_ = new QComboBox(this);
  // Filled in the order of kFontSizes, so the row chosen is the size index handed to the model.
  for (int size : kFontSizes) size_->addItem(QString::number(size));
  colour_ = new QPushButton(QStringLiteral("Color"), this);
  bold_ = new QCheckBox(QStringLiteral("Bold"), this);
  italic_ = new QCheckBox(QStringLiteral("Italic"), this);
  effectTitle_ = MakeLabel(QStringLiteral("Effect"));
  effect_ = new QComboBox(this);
  // The rows follow the model's effect list, which lets ChooseEffect take the row number directly.
  for (const std::u16string& name : model_->Effects()) effect_->addItem(ToQ(name));
  descriptionTitle_ = MakeLabel(QStringLiteral("Description"));
  description_ = new QPlainTextEdit(this);
  // The filter sees key presses before the editor does and can therefore refuse one.
  description_->installEventFilter(this);
  add_ = MakeButton(QStringLiteral("Add"));
  delete_ = MakeButton(QStringLiteral("Delete"));
  up_ = MakeButton(QStringLiteral("Up"));
  down_ = MakeButton(QStringLiteral("Down"));
  first_ = MakeButton(QStringLiteral("First"));
  previous_ = MakeButton(QStringLiteral("Previous"));
  next_ = MakeButton(QStringLiteral("Next"));
  last_ = MakeButton(QStringLiteral("Last"));
  done_ = MakeButton(QStringLiteral("Done"));
  // These do not depend on the photo's place in the project; Refresh switches the four move
  // buttons.
  for (ButtonShow* button : {add_, delete_, up_, down_, done_}) button->setEnabled(true);

  connect(add_, &ButtonShow::clicked, this, [this] {
    model_->Add();
    text_->setFocus();
  });
  connect(delete_, &ButtonShow::clicked, this, [this] { model_->Delete(); });
  connect(up_, &ButtonShow::clicked, this, [this] { model_->Up(); });
  connect(down_, &ButtonShow::clicked, this, [this] { model_->Down(); });
  connect(first_, &ButtonShow::clicked, this, [this] { model_->MoveTo(Move::kFirst); });
  connect(previous_, &ButtonShow::clicked, this, [this] { model_->MoveTo(Move::kPrevious); });
  connect(next_, &ButtonShow::clicked, this, [this] { model_->MoveTo(Move::kNext); });
  connect(last_, &ButtonShow::clicked, this, [this] { model_->MoveTo(Move::kLast); });
  connect(done_, &ButtonShow::clicked, this, &QWidget::close);
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Refresh selects the row itself, which must not count as a choice by the user.
    if (refreshing_) return;
    model_->Select(row);
    text_->setFocus();
  });
  connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // itemChanged also reports text changes, and Refresh sets both text and check mark, hence the
    // guard.
    if (!refreshing_) model_->SetChecked(list_->row(item), item->checkState() == Qt::Checked);
  });
  connect(text_, &QPlainTextEdit::textChanged, this, [this] {
    if (!refreshing_) model_->Type(text_->toPlainText().toStdU16String());
  });
  connect(font_, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
    // Setting the current font from code emits this signal too.
    if (!refreshing_) model_->SetFontName(font.family().toStdU16String());
  });
  // activated is sent only when the user picks an entry, so the two combo boxes need no guard.
  connect(size_, &QComboBox::activated, this, [this](int index) { model_->SetSizeIndex(index); });
  connect(effect_, &QComboBox::activated, this, [this](int index) { model_->ChooseEffect(index); });
  connect(colour_, &QPushButton::clicked, this, [this] { ChooseColour(); });
  connect(bold_, &QCheckBox::toggled, this, [this](bool on) {
    if (!refreshing_) model_->SetBold(on);
  });
  connect(italic_, &QCheckBox::toggled, this, [this](bool on) {
    if (!refreshing_) model_->SetItalic(on);
  });
  connect(description_, &QPlainTextEdit::textChanged, this, [this] {
    if (!refreshing_) model_->DescriptionEdited(description_->toPlainText().toStdU16String());
  });

  // The photo is filtered with the panel's filter code on a picture of the dialog's own.
  model_->SetPhotoChanged([this](BaseElement* element) {
    // Without a panel the picture is requested with neither cache nor history.
    box_->SetPicture(DialogPicture(element, panel_ ? &panel_->Cache() : nullptr, panel_ ? &panel_->History() : nullptr));
  });
  model_->SetOverlayRefresh([this](BaseElement* element) {
    if (panel_) panel_->RefreshTextOverlay(element);
  });
  model_->SetPreview([this](const CaptionPreview& preview) { PlayPreview(preview); });
  model_->SetPreviewRewind([this] { RewindPreview(); });
  model_->SetChangeListener([this] { Refresh(); });
  resize(740, 470);
  LayOut();
  Refresh();
}

// The callbacks capture this, so they are removed before the members go and nothing the model does
// while being destroyed can reach the dialog.
TextEffectDialog::~TextEffectDialog() {
  model_->SetChangeListener({});
  model_->SetPreview({});
  model_->SetPreviewRewind({});
  model_->SetPhotoChanged({});
  model_->SetOverlayRefresh({});
}

// The element is loaded before exec, which blocks until the dialog closes. A preview requested
// during loading is held by PlayPreview until showEvent.
void TextEffectDialog::Open(BaseElement* element, ProjectFile* file) {
  model_->LoadElement(element, file);
  CentreOnOwner();
  exec();
}

void TextEffectDialog::showEvent(QShowEvent* event) {
  BorderlessDialog::showEvent(event);
  // Later showings keep the player made by the first.
  if (preview_) return;
  // The player starts with the first showing; the preview due since then plays now.
  movie_view::MovieOptions options;
  options.deviceFonts = movie_view::DeviceFonts::Canvas;
  options.contextMenu = movie_view::ContextMenu::Off;
  preview_ = new movie_view::MovieView(this, options);
  // Placed by the box's final geometry, which LayOut has set in the constructor. LayOut reserves
  // this same area, so the two must change together.
  preview_->setGeometry(box_->geometry().left(), box_->geometry().bottom() + 12, kPreviewWidth, kPreviewHeight);
  preview_->show();
  // The held request is dropped because the model is asked for its preview again on the next line.
  pendingPreview_.reset();
  model_->ShowPreview();
}

void TextEffectDialog::PlayPreview(const CaptionPreview& preview) {
  // Only the latest request is kept; an earlier one is overwritten.
  if (!preview_) {
    pendingPreview_ = preview;
    return;
  }
  // Building the path is inside the try as well, so an exception there ends like a failed write:
  // the old movie is unloaded and the failure logged, and the dialog goes on.
  try {
    const std::filesystem::path file = CaptionPreviewPath();
    // A fresh load of the new movie from frame 1.
    if (WriteCaptionPreview(file, kPreviewWidth, kPreviewHeight, preview)) {
      preview_->Load(QString::fromStdString(file.string()));
      return;
    }
  } catch (const std::exception&) {
  }
  // No preview of another effect stays playing as if it were this one.
  preview_->Unload();
  QVLog(u"The caption preview could not be written.");
}

void TextEffectDialog::RewindPreview() {
  // A waiting preview is dropped too, or it would outlive the request to rewind.
  pendingPreview_.reset();
  if (preview_ && preview_->HasMovie()) preview_->Rewind(movie_view::AfterRewind::ShowFirstFrame);
}

void TextEffectDialog::ChooseColour() {
  const QColor chosen = QColorDialog::getColor(ColourOf(model_->State().colour), this, QStringLiteral("Color"));
  // Cancelling the colour dialog returns an invalid colour, and the caption keeps its own.
  if (!chosen.isValid()) return;
  // Packs the bytes as ColourOf unpacks them: red 64, green 128, blue 255 give 0xFF8040.
  model_->SetColour(static_cast<std::uint32_t>(chosen.red()) | static_cast<std::uint32_t>(chosen.green()) << 8 |
                    static_cast<std::uint32_t>(chosen.blue()) << 16);
}

// Reduces a key press in the description to one character and lets DescriptionKeyAllowed judge it
// against the text, cursor and selection. Returning true swallows the key, so the editor never
// sees it.
bool TextEffectDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == description_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Stays 0 for keys without printable text, such as the arrows, and these go through unjudged.
    char16_t typed = 0;
    if (key->key() == Qt::Key_Backspace) {
      typed = u'\b';
    } else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Both Enter keys count as a carriage return.
      typed = u'\r';
    } else if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
      typed = key->text().at(0).unicode();
    }
    if (typed != 0) {
      const QTextCursor cursor = description_->textCursor();
      if (!DescriptionKeyAllowed(description_->toPlainText().toStdU16String(), static_cast<std::size_t>(cursor.position()),
                                 cursor.hasSelection(), typed)) {
        return true;
      }
    }
  }
  return BorderlessDialog::eventFilter(watched, event);
}

// Copies the model's state into the widgets. Setting them emits signals, and the flag makes the
// guarded handlers ignore these; it also ends a nested call at once.
void TextEffectDialog::Refresh() {
  if (refreshing_) return;
  refreshing_ = true;
  const TextEffectState& s = model_->State();
  const CaptionBox& captions = model_->Box();
  // Items are rebuilt only when their number changes. Refresh can run from within the list's own
  // signals, and rewriting items in place keeps the one being handled alive.
  if (list_->count() != captions.Count()) {
    list_->clear();
    for (int i = 0; i < captions.Count(); ++i) {
      auto* item = new QListWidgetItem(list_);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    }
  }
  for (int i = 0; i < captions.Count(); ++i) {
    const FontInfo& text = captions.Texts()[static_cast<std::size_t>(i)];
    QListWidgetItem* item = list_->item(i);
    item->setText(ToQ(text.text));
    item->setCheckState(text.visible ? Qt::Checked : Qt::Unchecked);
  }
  // Clearing the list loses the current row, so the model's selection is set again.
  if (captions.Count() > 0) list_->setCurrentRow(captions.Selected());
  // setPlainText moves the cursor to the start and drops the undo history, so it is skipped when
  // the text already matches, as it does while the user types.
  if (text_->toPlainText().toStdU16String() != s.text) text_->setPlainText(ToQ(s.text));
  for (QWidget* control : std::initializer_list<QWidget*>{text_, font_, size_, colour_, bold_, italic_}) {
    control->setEnabled(s.textControls);
  }
  font_->setCurrentFont(QFont(ToQ(s.fontName)));
  // A negative index means no matching entry, and the box keeps what it shows.
  if (s.sizeIndex >= 0) size_->setCurrentIndex(s.sizeIndex);
  if (s.effectIndex >= 0) effect_->setCurrentIndex(s.effectIndex);
  // The label keeps the style's colours; the caption's colour shows in a swatch beside it.
  QPixmap swatch(14, 14);
  swatch.fill(ColourOf(s.colour));
  {
    // The inner scope ends the painter before the pixmap is made into an icon.
    QPainter frame(&swatch);
    frame.setPen(QColor(90, 90, 90));
    // drawRect with a one pixel pen reaches one pixel past the rectangle's size, so it is shrunk
    // by 1 to keep the right and bottom edges inside the 14 pixel swatch.
    frame.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
  }
  colour_->setIcon(QIcon(swatch));
  bold_->setChecked(s.bold);
  italic_->setChecked(s.italic);
  // Guarded like the caption text, to keep the cursor in place during typing.
  if (description_->toPlainText().toStdU16String() != s.description) description_->setPlainText(ToQ(s.description));
  slide_->setText(ToQ(s.slide));
  first_->setEnabled(s.nav.first);
  previous_->setEnabled(s.nav.previous);
  next_->setEnabled(s.nav.next);
  last_->setEnabled(s.nav.last);
  box_->update();
  refreshing_ = false;
}

// Places everything from the client area's top-left corner in two columns: box, preview and move
// buttons on the left, the editing controls on the right. Only Done hangs on the bottom-right
// corner.
void TextEffectDialog::LayOut() {
  const QRect area = ClientArea();
  const int left = area.left() + 12, top = area.top() + 10;
  box_->move(left, top);
  // Under the photo: the preview (made on first showing), the slide label, then the moves.
  slide_->setGeometry(left + kPreviewWidth + 12, top + box_->height() + 12, 100, 20);
  int x = left;
  // Leaves room for the preview: 12 pixels under the box, its own height, then 10 more.
  const int y = top + box_->height() + 12 + kPreviewHeight + 10;
  for (ButtonShow* button : {first_, previous_, next_, last_}) {
    button->move(x, y);
    x += button->width() + 4;
  }
  // The right column starts 16 pixels past the box, so a box 320 wide puts it at left + 336.
  const int right = left + box_->width() + 16;
  list_->setGeometry(right, top, 200, 110);
  add_->move(right + 210, top);
  delete_->move(right + 210, top + 28);
  up_->move(right + 210, top + 56);
  down_->move(right + 210, top + 84);
  textTitle_->setGeometry(right, top + 118, 200, 18);
  text_->setGeometry(right, top + 138, 290, 44);
  font_->setGeometry(right, top + 188, 180, 24);
  size_->setGeometry(right + 186, top + 188, 60, 24);
  colour_->setGeometry(right, top + 218, 80, 24);
  bold_->setGeometry(right + 90, top + 218, 70, 24);
  italic_->setGeometry(right + 160, top + 218, 70, 24);
  effectTitle_->setGeometry(right, top + 248, 60, 24);
  effect_->setGeometry(right + 60, top + 248, 186, 24);
  descriptionTitle_->setGeometry(right, top + 280, 200, 18);
  description_->setGeometry(right, top + 300, 380, 64);
  done_->move(area.right() - done_->width() - 12, area.bottom() - done_->height() - 10);
}

}  // namespace pavenna
