// A test that runs on a headless harness pointed at a fresh fixture bundle.
#pragma once

#include <gtest/gtest.h>

#include "Harness.h"

namespace testing_support {

class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override { h.use(bundle); }

  TempDir dir;
  Harness h;
  Bundle bundle = makeBundle(dir.path());
};

}  // namespace testing_support
