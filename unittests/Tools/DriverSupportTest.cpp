//===- DriverSupportTest.cpp - The drivers' fatal-error handler -----------===//

#include "DriverSupport.h"

#include "llvm/Support/ErrorHandling.h"

#include "gtest/gtest.h"

namespace {

// A fatal error of the libraries ends the process with one error line and
// exit code 1, not an abort; without an input file registered, the line
// names the tool.
TEST(FatalErrorHandlerTest, EndsWithOneLineAndExitCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        varn::driver::installFatalErrorHandler("some-tool");
        llvm::report_fatal_error("SmallVector unable to grow");
      },
      testing::ExitedWithCode(1),
      "^some-tool: error: SmallVector unable to grow\n$");
}

} // namespace
