#pragma once
// The album wizard without widgets: its pages and buttons, what each step asks the user or
// tells them, and what runs next. The form shows a TransferView, shows the notices, runs the
// transfers on its worker and reports their ends here.

#include <cstdint>
#include <optional>
#include <string>

#include "album_answer.h"
#include "album_parameters.h"
#include "album_upload.h"

namespace galvent {

inline constexpr const char* kAlbumTitle = "Albrisa";

struct TransferView {
  int page = 0;  // 0 welcome, 1 account, 2 album, 3 upload
  bool previousEnabled = false, nextEnabled = true, cancelEnabled = true;
  std::string nextCaption = "Next >";
  bool uploadTextVisible = false, progressVisible = false;
  bool successVisible = false;  // the success text, the link and its two buttons
  int progress = 0;
  std::string albumName;  // edtFlashName, filled on entering the album page
  std::string link;       // mmoRetURL
};

// A message box to show: its text, icon and buttons (all titled kAlbumTitle).
struct Notice {
  enum class Icon { None, Information, Error };
  std::string text;
  Icon icon = Icon::None;
  bool yesNo = false;  // Yes and No, else OK
  bool operator==(const Notice&) const = default;
};

// What the form does after a step: show a notice (maybe nothing), start a transfer, or end.
struct Step {
  enum class Then { Stay, StartLogin, StartUpload, StartRecord, OpenAccountPageIfYes, EndProgram };
  Then then = Then::Stay;
  std::optional<Notice> notice;
};

class TransferWizard {
 public:
  TransferWizard(AlbumParameters parameters, std::string albumSite);
  const TransferView& View() const { return view_; }

  // "Next >" on the welcome and upload pages; the account and album pages go through LogIn and
  // AcceptAlbum with the typed values.
  Step Next();
  void Previous();
  // The account page's "Next >": checks the typed values and starts the login.
  Step LogIn(const std::string& email, const std::string& password);
  // The login's end: failed with its message, or the answer's text.
  Step LoginFinished(bool failed, const std::string& failure, const std::string& answer, std::int64_t movieSize);
  // The album page's "Next >": keeps name and description and starts the upload.
  Step AcceptAlbum(const std::string& name, const std::string& description);
  void UploadProgress(int percent) { view_.progress = percent; }
  Step UploadFinished(bool failed);
  Step RecordFinished(bool failed, const std::string& answer);

  // The user confirmed "Are you sure to quit?": true when a running upload must be cancelled
  // (its failure is then not reported).
  bool QuitConfirmed();

  const std::string& Email() const { return email_; }
  const std::string& Password() const { return password_; }
  bool Uploading() const { return uploading_; }
  // The job and the record of the current upload (valid after AcceptAlbum).
  UploadJob Job(const std::string& server, const std::string& user, const std::string& ftpPassword) const;
  AlbumRecord Record(std::int64_t movieSize) const;

 private:
  void GoTo(int page);
  void Busy(bool busy);

  AlbumParameters parameters_;
  std::string albumSite_;
  TransferView view_;
  std::string albumName_, description_;
  std::string email_, password_;
  AlbumAnswer login_;
  std::string albumId_;
  bool uploading_ = false;
  bool cancelledByUser_ = false;
};

}  // namespace galvent
