#include <gtest/gtest.h>

#include "platform/text.h"
#include "projara/projara.h"
#include "test_project.h"
#include "test_support.h"

namespace {

TEST(Scratch, Write) {
  ProjectFile* file = PFCreate();
  projara_test::BuildGoldenProject(PFGetProjectData(file));
  EXPECT_GT(PFSaveAs(file, u"/tmp/pt/golden.tvp"), 0);
  PFDestroy(file);
}

}  // namespace
