// Painting text needs the application object; every test of this program may paint.
#include <gtest/gtest.h>

#include "picture/Headless.h"

namespace {

class CHeadlessGui : public ::testing::Environment {
 public:
  void SetUp() override { EnsureHeadlessGui(); }
};

const auto* const kHeadless = ::testing::AddGlobalTestEnvironment(new CHeadlessGui);

}  // namespace
