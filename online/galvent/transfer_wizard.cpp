/*
 * Drives the album upload as a state machine that runs no transfer itself: a call updates the view
 * and returns a Step saying what the form must do next. A full pass goes through LogIn,
 * LoginFinished, AcceptAlbum, UploadFinished and RecordFinished, with the buttons disabled while
 * work is pending. The login answer and the album id are kept between these calls, because the
 * job, the record and the share link are built from them.
 */
#include "transfer_wizard.h"

#include <utility>

namespace galvent {
namespace {

const char* const kServerError = "There is an error in connection with sever!";

Step Tell(std::string text, Notice::Icon icon) { return Step{Step::Then::Stay, Notice{std::move(text), icon, false}}; }

}  // namespace

TransferWizard::TransferWizard(AlbumParameters parameters, std::string albumSite)
    : parameters_(std::move(parameters)), albumSite_(std::move(albumSite)), albumName_(AlbumNameOf(parameters_.moviePath)) {
  GoTo(0);
}

// Resets progress and the success text too, so nothing of an earlier upload shows when the page is
// entered again. nextEnabled is left as Busy last set it.
void TransferWizard::GoTo(int page) {
  view_.page = page;
  view_.previousEnabled = page != 0;
  const bool uploadPage = page == 3;
  view_.nextCaption = uploadPage ? "Finish" : "Next >";
  view_.uploadTextVisible = uploadPage;
  view_.progressVisible = uploadPage;
  view_.progress = 0;
  view_.successVisible = false;
  // AcceptAlbum overwrites albumName_, so going back from the upload page shows the typed name and
  // not the one derived from the movie path.
  if (page == 2) view_.albumName = albumName_;
}

void TransferWizard::Busy(bool busy) {
  view_.previousEnabled = !busy && view_.page != 0;
  view_.nextEnabled = !busy;
  view_.cancelEnabled = !busy;
}

Step TransferWizard::Next() {
  if (view_.page == 0) GoTo(1);
  if (view_.page == 3) return Step{Step::Then::EndProgram, std::nullopt};
  return {};
}

void TransferWizard::Previous() {
  if (view_.page > 0) GoTo(view_.page - 1);
}

Step TransferWizard::LogIn(const std::string& email, const std::string& password) {
  if (email.empty() || password.empty()) return Tell("Email or password can not be empty!", Notice::Icon::None);
  email_ = email;
  password_ = password;
  Busy(true);
  return Step{Step::Then::StartLogin, std::nullopt};
}

Step TransferWizard::LoginFinished(bool failed, const std::string& failure, const std::string& answer, std::int64_t movieSize) {
  Busy(false);
  if (failed) return Tell("There is an error in connection with sever:" + failure, Notice::Icon::Error);
  const auto login = ReadAlbumAnswer(answer, true);
  if (!login) return Tell(kServerError, Notice::Icon::Error);
  if (login->state != 1) return Tell("Invalid Email or Password!", Notice::Icon::Information);
  login_ = *login;
  // The page stays at 1 here, so the user can log in again after making space.
  if (RunsOutOfSpace(login_.userType, login_.size, movieSize)) {
    return Step{Step::Then::OpenAccountPageIfYes,
                Notice{"You are running out space, would you like go to PTX(Patronyx) to empty some space?",
                       Notice::Icon::Information, true}};
  }
  GoTo(2);
  return {};
}

Step TransferWizard::AcceptAlbum(const std::string& name, const std::string& description) {
  if (name.empty()) return Tell("Flash name can not be empty!", Notice::Icon::Information);
  albumName_ = name;
  description_ = description;
  // Must come before Busy(true): for page 3 GoTo enables Previous, which would otherwise stay
  // usable during the upload.
  GoTo(3);
  albumId_ = NewAlbumId();
  uploading_ = true;
  cancelledByUser_ = false;
  Busy(true);
  return Step{Step::Then::StartUpload, std::nullopt};
}

Step TransferWizard::UploadFinished(bool failed) {
  uploading_ = false;
  // The buttons stay disabled on success, since the record request follows directly;
  // RecordFinished enables them.
  if (!failed) return Step{Step::Then::StartRecord, std::nullopt};
  Busy(false);
  if (cancelledByUser_) return {};
  return Tell(kServerError, Notice::Icon::Error);
}

Step TransferWizard::RecordFinished(bool failed, const std::string& answer) {
  Busy(false);
  // A failed request and an unreadable answer both become an empty value, so the next test handles
  // them together with a state other than 1.
  const auto recorded = failed ? std::nullopt : ReadAlbumAnswer(answer, false);
  if (!recorded || recorded->state != 1) return Tell(kServerError, Notice::Icon::Error);
  view_.uploadTextVisible = false;
  view_.progressVisible = false;
  view_.successVisible = true;
  view_.link = ShareLink(albumSite_, login_.userType, login_.date, albumId_);
  return {};
}

// uploading_ covers the file upload alone, so during the login or the record request this returns
// false and marks nothing as cancelled.
bool TransferWizard::QuitConfirmed() {
  if (uploading_) cancelledByUser_ = true;
  return uploading_;
}

UploadJob TransferWizard::Job(const std::string& server, const std::string& user, const std::string& ftpPassword) const {
  return UploadJob{server, user, ftpPassword, login_.userType, login_.date, albumId_, parameters_.moviePath, parameters_.thumbnailPath};
}

AlbumRecord TransferWizard::Record(std::int64_t movieSize) const {
  return AlbumRecord{email_, password_, albumName_, albumId_, description_, login_.date, parameters_.width, parameters_.height, movieSize};
}

}  // namespace galvent
