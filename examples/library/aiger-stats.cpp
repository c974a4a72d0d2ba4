//===- aiger-stats.cpp - What an AIGER file holds -------------------------===//
//
// aiger-stats FILE
//
// Imports the AIGER file through the installed library and walks the
// hardware module with the dialects' typed operations: prints its ports, its
// registers by name and the number of gates and properties.
//
//===----------------------------------------------------------------------===//

#include "aiger/ImportAIGER.h"
#include "varn/Dialect/Dialects.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Support/FileUtilities.h"
#include "mlir/Support/Timing.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <string>

int main(int argc, char **argv) {
  if (argc != 2) {
    llvm::errs() << "usage: aiger-stats FILE\n";
    return 2;
  }
  std::string error;
  std::unique_ptr<llvm::MemoryBuffer> file =
      mlir::openInputFile(argv[1], &error);
  if (!file) {
    llvm::errs() << "aiger-stats: " << error << "\n";
    return 1;
  }

  mlir::MLIRContext context;
  llvm::SourceMgr sourceMgr;
  sourceMgr.AddNewSourceBuffer(std::move(file), llvm::SMLoc());
  // Errors are printed with their file, line and column.
  mlir::SourceMgrDiagnosticHandler diagnostics(sourceMgr, &context);
  mlir::OwningOpRef<mlir::ModuleOp> module =
      mlir::ModuleOp::create(mlir::UnknownLoc::get(&context));
  mlir::TimingScope ts;
  if (mlir::failed(varn::aiger::importAIGER(sourceMgr, &context, ts, *module,
                                            /*options=*/nullptr)))
    return 1;

  for (ondo::OndoModuleOp hw : module->getOps<ondo::OndoModuleOp>()) {
    llvm::outs() << "module " << hw.getSymName() << ": "
                 << hw.getNumInputPorts() << " inputs, "
                 << hw.getNumOutputPorts() << " outputs\n";
    unsigned gates = 0, inverters = 0, assertions = 0, assumptions = 0;
    hw.walk([&](mlir::Operation *op) {
      if (auto reg = llvm::dyn_cast<rilt::CompRegOp>(op)) {
        llvm::outs() << "register " << reg.getName().value_or("(unnamed)")
                     << "\n";
      } else if (auto gate = llvm::dyn_cast<mavo::aig::AndInverterOp>(op)) {
        // A gate of one inverted input is a NOT.
        if (gate.getInputs().size() == 1)
          ++inverters;
        else
          ++gates;
      } else if (llvm::isa<pesk::AssertOp>(op)) {
        ++assertions;
      } else if (llvm::isa<pesk::AssumeOp>(op)) {
        ++assumptions;
      }
    });
    llvm::outs() << gates << " gates, " << inverters << " inverters, "
                 << assertions << " assertions, " << assumptions
                 << " assumptions\n";
  }
  return 0;
}
