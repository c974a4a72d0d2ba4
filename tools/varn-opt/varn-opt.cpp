//===- varn-opt.cpp - Parse, verify and print hardware IR -----------------===//
//
// The opt driver: MLIR's opt main on a stream, with an output that a failed
// run leaves untouched.
//
//===----------------------------------------------------------------------===//

#include "DriverSupport.h"
#include "OutputFile.h"
#include "varn/Analysis/Passes.h"
#include "varn/Dialect/Dialects.h"

#include "mlir/IR/DialectRegistry.h"
#include "mlir/Pass/PassRegistry.h"
#include "mlir/Support/FileUtilities.h"
#include "mlir/Tools/mlir-opt/MlirOptMain.h"
#include "mlir/Transforms/Passes.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Process.h"

#include <csignal>
#include <cstdio>

using namespace mlir;
using namespace llvm;

static constexpr const char *toolName = "varn-opt";

/// MLIR's opt driver verifies the module after parsing it and after each
/// pass. When both are on, the module it prints has just been verified, so
/// the printer is told not to verify it again, unless the command line says
/// otherwise.
static void assumeVerifiedWhenVerified(const MlirOptMainConfig &config) {
  if (!config.shouldVerifyOnParsing() || !config.shouldVerifyPasses())
    return;
  auto &options = cl::getRegisteredOptions();
  auto it = options.find("mlir-print-assume-verified");
  if (it == options.end())
    return;
  auto *assumeVerified = dynamic_cast<cl::opt<bool> *>(it->second);
  if (assumeVerified && assumeVerified->getNumOccurrences() == 0)
    *assumeVerified = true;
}

static LogicalResult optMain(int argc, char **argv) {
  DialectRegistry registry;
  varn::registerHardwareDialects(registry);
  auto [inputFilename, outputFilename] = registerAndParseCLIOptions(
      argc, argv, "Hardware IR optimizer driver\n", registry);
  MlirOptMainConfig config = MlirOptMainConfig::createFromCLOptions();
  assumeVerifiedWhenVerified(config);
  if (config.shouldShowDialects()) {
    outs() << "Available Dialects: ";
    interleave(registry.getDialectNames(), outs(), ",");
    outs() << "\n";
    return success();
  }
  if (config.shouldListPasses()) {
    printRegisteredPasses();
    return success();
  }
  if (inputFilename == "-" &&
      sys::Process::FileDescriptorIsDisplayed(fileno(stdin)))
    errs() << "(processing input from stdin now, hit ctrl-c/ctrl-d to "
              "interrupt)\n";

  // An output that cannot be written fails before a large input is read.
  std::unique_ptr<varn::driver::OutputFile> output =
      varn::driver::OutputFile::open(toolName, outputFilename);
  if (!output)
    return failure();
  std::string errorMessage;
  std::unique_ptr<MemoryBuffer> input =
      openInputFile(inputFilename, &errorMessage);
  if (!input) {
    errs() << errorMessage << "\n";
    return failure();
  }
  if (failed(MlirOptMain(output->os(), std::move(input), registry, config)))
    return failure();
  return output->keep();
}

int main(int argc, char **argv) {
  InitLLVM initLLVM(argc, argv, /*InstallPipeSignalExitHandler=*/false);
  // A closed pipe is a write error like any other, reported when the
  // output is kept.
  std::signal(SIGPIPE, SIG_IGN);
  varn::driver::hideLibraryOptions();
  varn::driver::installOutOfMemoryHandler(toolName);
  registerTransformsPasses();
  varn::registerAnalysisPasses();
  return asMainReturnCode(optMain(argc, argv));
}
