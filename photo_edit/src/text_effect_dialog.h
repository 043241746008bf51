#pragma once
// The Text Effect window (TForm1): the caption box over the photo (filtered with the panel's
// filter code on a picture of its own), the caption list, the text, font, size, colour, style
// and effect controls, the description, the moves and Done, and the effect preview played in
// the system's movie view. Edits go to the caption logic (TextEffectModel), which stores them.
//
// The movie view is made when the dialog is first shown, so that making the dialog does not
// start the web engine; the first preview is made then.

#include <QPointer>

#include <memory>
#include <optional>

#include "dialog_frame.h"
#include "text_effect_model.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace movie_view {
class MovieView;
}

namespace pavenna {

class ButtonShow;
class EditPanelModel;
class FontPhotoBox;

class TextEffectDialog final : public BorderlessDialog {
  Q_OBJECT
 public:
  static constexpr int kPreviewWidth = 200;
  static constexpr int kPreviewHeight = 100;

  // panel: whose filter code, edit cache and caption overlay the dialog uses (may be null).
  // dialogs (not owned): null makes the dialog's own message boxes. effects: the effect names (empty: those
  // Glyphra offers).
  TextEffectDialog(QWidget* parent, EditPanelModel* panel, PanelDialogs* dialogs = nullptr,
                   std::optional<std::vector<std::u16string>> effects = std::nullopt);
  ~TextEffectDialog() override;

  TextEffectModel& Model() { return *model_; }
  // The panel's Text Settings button: loads the element and shows the dialog modally.
  void Open(BaseElement* element, ProjectFile* file);
  FontPhotoBox& Box() { return *box_; }
  // The preview's movie view; null until the dialog was first shown.
  movie_view::MovieView* Preview() const { return preview_; }
  // The description box, for tests of its key filter.
  QPlainTextEdit& Description() { return *description_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refresh();
  void LayOut();
  void PlayPreview(const CaptionPreview& preview);
  void RewindPreview();
  void ChooseColour();

  std::unique_ptr<PanelDialogs> ownDialogs_;  // when none was given
  PanelDialogs* dialogs_;
  std::unique_ptr<TextEffectModel> model_;
  EditPanelModel* panel_;
  bool refreshing_ = false;
  std::optional<CaptionPreview> pendingPreview_;
  movie_view::MovieView* preview_ = nullptr;
  FontPhotoBox* box_;
  QListWidget* list_;
  QPlainTextEdit* text_;
  QPlainTextEdit* description_;
  QFontComboBox* font_;
  QComboBox* size_;
  QComboBox* effect_;
  QPushButton* colour_;
  QCheckBox *bold_, *italic_;
  QLabel *slide_, *textTitle_, *descriptionTitle_, *effectTitle_;
  ButtonShow *add_, *delete_, *up_, *down_, *first_, *previous_, *next_, *last_, *done_;
};

}  // namespace pavenna
