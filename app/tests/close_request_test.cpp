// The update program's close request: it waits for modal dialogs, stops a publishing job first
// and a transition preview just before the window's normal Close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "close_request.h"

namespace tvr {
namespace {

class CloseRequestTest : public ::testing::Test {
 protected:
  CloseRequest request_{CloseRequestServices{
      [this] { return publishing_; }, [this] { calls_.push_back("abort"); }, [this] { return modal_; },
      [this] { calls_.push_back("stop previews"); }, [this] { calls_.push_back("close"); }}};
  bool publishing_ = false;
  bool modal_ = false;
  std::vector<std::string> calls_;
};

TEST_F(CloseRequestTest, ClosesAtOnceWhenNothingStandsInTheWay) {
  request_.Request();
  EXPECT_FALSE(request_.Pending());
  EXPECT_EQ(calls_, (std::vector<std::string>{"stop previews", "close"}));
  // Nothing is left to retry.
  EXPECT_FALSE(request_.Retry());
  EXPECT_EQ(calls_.size(), 2u);
}

TEST_F(CloseRequestTest, WaitsForAModalDialogToEnd) {
  modal_ = true;
  request_.Request();
  EXPECT_TRUE(request_.Retry());
  EXPECT_TRUE(request_.Retry());
  EXPECT_TRUE(calls_.empty()) << "nothing closes under the dialog";
  modal_ = false;
  EXPECT_FALSE(request_.Retry());
  EXPECT_EQ(calls_, (std::vector<std::string>{"stop previews", "close"}));
}

TEST_F(CloseRequestTest, StopsARunningPublishingJobFirst) {
  publishing_ = true;
  modal_ = true;  // the publishing dialog
  request_.Request();
  EXPECT_TRUE(request_.Retry());
  EXPECT_EQ(calls_, std::vector<std::string>{"abort"}) << "asked once, not at every retry";
  // The job has ended; its dialog's last box is still open.
  publishing_ = false;
  EXPECT_TRUE(request_.Retry());
  EXPECT_EQ(calls_.size(), 1u);
  modal_ = false;
  EXPECT_FALSE(request_.Retry());
  EXPECT_EQ(calls_, (std::vector<std::string>{"abort", "stop previews", "close"}));
  // A later request asks a later job to stop again.
  publishing_ = true;
  request_.Request();
  EXPECT_EQ(calls_.back(), "abort");
  EXPECT_EQ(calls_.size(), 4u);
}

}  // namespace
}  // namespace tvr
