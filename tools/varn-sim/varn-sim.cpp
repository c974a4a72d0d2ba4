//===- varn-sim.cpp - Simulate hardware IR and check witnesses ------------===//
//
// Reads a model (AIGER, with everything the file keeps, or hardware IR as
// text or bytecode), compiles its hardware module once, and checks
// counterexample witnesses against it, runs it on random inputs, or writes
// a waveform of either.
//
// Exit codes: 0 a confirmed witness (or no bad state or justice loop on
// random inputs), 1 a refuted witness (or a bad state or justice loop
// reached), 2 a malformed witness or model or a usage error, 3 a witness
// `--x-all` cannot decide.
//
//===----------------------------------------------------------------------===//

#include "DisableFree.h"
#include "DriverSupport.h"
#include "InputLoader.h"
#include "OutputFile.h"

#include "aiger/DiagnosticHandler.h"
#include "aiger/ImportAIGER.h"
#include "varn/Dialect/Dialects.h"
#include "varn/Sim/Circuit.h"
#include "varn/Sim/RandomSimulation.h"
#include "varn/Sim/VCDWriter.h"
#include "varn/Sim/Witness.h"

#include "mlir/IR/MLIRContext.h"
#include "mlir/Support/FileUtilities.h"
#include "llvm/ADT/ScopeExit.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <optional>

using namespace llvm;
using namespace mlir;

// Runs one simulation over one hardware module and turns its outcome into the process's exit
// status. The entry point loads the model as IR, picks a module and compiles it to a circuit; from
// then on the IR is released and both modes work from the circuit alone. Exactly one mode runs:
// checking the witnesses of a file, or simulating random inputs. Each mode prints its own result
// and returns a status, and that status also decides whether the waveform file, opened before the
// run, is kept.
static const char *const toolName = "varn-sim";

namespace {
// The values are the process's exit status, so scripts depend on the numbers. Malformed also
// stands for usage errors and for files that cannot be read or written, which keeps 1 free for a
// real refutation.
enum ExitCode : int {
  Confirmed = 0,
  Refuted = 1,
  Malformed = 2,
  Undecided = 3,
};

// The options register with the command line parser as this object is constructed, so it must
// exist before parsing starts. Member order matters: the category comes first because every option
// refers to it, and the witness option comes before its alias.
struct Options {
  cl::OptionCategory category{"varn-sim options"};
  cl::opt<std::string> model{cl::Positional, cl::desc("<model>"), cl::Required,
                             cl::cat(category)};
  cl::opt<std::string> witness{
      "w",
      cl::desc("Check the witnesses of this file ('-' for the standard "
               "input)"),
      cl::value_desc("witness"), cl::cat(category)};
  cl::alias witnessLong{"witness", cl::desc("Alias for -w"),
                        cl::aliasopt(witness), cl::cat(category)};
  cl::opt<bool> xAll{"x-all",
                     cl::desc("Check every grounding of the witness's 'x' "
                              "values, not only 0: in three values, else "
                              "by enumerating up to 2^16 groundings"),
                     cl::cat(category)};
  cl::opt<uint64_t> maxCycles{"max-cycles",
                              cl::desc("The longest trace a witness may have"),
                              cl::init(10'000'000), cl::cat(category)};
  cl::opt<uint64_t> random{
      "random",
      cl::desc("Simulate this many cycles of random inputs on 64 traces"),
      cl::value_desc("cycles"), cl::cat(category)};
  cl::opt<uint64_t> seed{"seed", cl::desc("Seed of the random inputs"),
                         cl::init(0), cl::cat(category)};
  // Used only when a random run reaches a bad state or justice loop; the default "-" sends the
  // witness to the standard output.
  cl::opt<std::string> output{
      "o", cl::desc("Where --random writes the witness of a bad state"),
      cl::value_desc("file"), cl::init("-"), cl::cat(category)};
  cl::opt<std::string> vcd{"vcd", cl::desc("Write a waveform (VCD) of the run"),
                           cl::value_desc("file"), cl::cat(category)};
  cl::opt<std::string> moduleName{
      "module",
      cl::desc("The hardware module to simulate, when the model "
               "holds several"),
      cl::value_desc("name"), cl::cat(category)};
};
} // namespace

/// Reads the model as every driver reads its input; AIGER keeps its
/// initial values, justice and fairness sections.
static OwningOpRef<ModuleOp> loadModel(StringRef path, SourceMgr &sourceMgr,
                                       MLIRContext &context) {
  std::string message;
  std::unique_ptr<MemoryBuffer> buffer = openInputFile(path, &message);
  // No source buffer exists yet for a diagnostic to point into, so the error is printed directly.
  if (!buffer) {
    errs() << toolName << ": error: cannot read '" << path << "': " << message
           << "\n";
    return nullptr;
  }
  // The source manager takes over the buffer. It belongs to the caller, so the text is still there
  // when later diagnostics quote it.
  sourceMgr.AddNewSourceBuffer(std::move(buffer), SMLoc());
  // An AIGER model compiles whatever it holds (the import has rejected its
  // cycles), so its ops need no locations of their own: one for the file
  // saves time and memory.
  varn::aiger::ImportAIGEROptions options =
      varn::aiger::ImportAIGEROptions::keepEverything();
  options.locations = varn::aiger::ImportAIGEROptions::Locations::File;
  return varn::driver::loadCircuit(sourceMgr, &context, options, path);
}

/// The hardware module to simulate: the one named `name`, or the only one.
static ondo::OndoModuleOp findModule(ModuleOp module, StringRef name) {
  // Holds the last match while the loop counts them, so it is meaningful only when the count ends
  // at 1. With an empty name every hardware module matches: three modules give a count of 3 and
  // the error that asks for --module.
  ondo::OndoModuleOp found;
  unsigned count = 0;
  for (auto hwModule : module.getOps<ondo::OndoModuleOp>()) {
    if (!name.empty() && hwModule.getSymName() != name)
      continue;
    found = hwModule;
    ++count;
  }
  if (count == 1)
    return found;
  if (!name.empty())
    emitError(module.getLoc()) << "the model has no hardware module @" << name;
  else if (count == 0)
    emitError(module.getLoc()) << "the model has no hardware module";
  else
    emitError(module.getLoc())
        << "the model has " << count
        << " hardware modules; --module names the one to simulate";
  // A null op tells the caller that the error has already been reported.
  return {};
}

// Checks the whole witness file with one call and maps its single verdict to an exit status. The
// waveform may be null, and finishing it is left to the caller.
static int checkWitness(const varn::sim::Circuit &circuit,
                        const Options &options,
                        varn::sim::VCDWriter *waveform) {
  std::string error;
  std::unique_ptr<varn::sim::WitnessSource> source =
      varn::sim::openWitnessFile(options.witness, error);
  if (!source) {
    errs() << toolName << ": error: cannot read '" << options.witness
           << "': " << error << "\n";
    return Malformed;
  }
  varn::sim::WitnessOptions witnessOptions;
  witnessOptions.maxCycles = options.maxCycles;
  witnessOptions.allGroundings = options.xAll;
  varn::sim::WitnessVerdict verdict =
      varn::sim::checkWitnesses(circuit, *source, witnessOptions, waveform);
  // A source can open and still fail while it is being read. This test comes before the verdict is
  // looked at, because a verdict on input that was cut short says nothing about the real file.
  if (!source->getError().empty()) {
    errs() << toolName << ": error: cannot read '" << options.witness
           << "': " << source->getError() << "\n";
    return Malformed;
  }
  StringRef name = options.witness == "-" ? StringRef("<stdin>")
                                          : StringRef(options.witness);
  using Status = varn::sim::WitnessVerdict::Status;
  switch (verdict.status) {
  case Status::Confirmed:
    outs() << toolName << ": " << name << ": confirmed (" << verdict.witnesses
           << (verdict.witnesses == 1 ? " witness, " : " witnesses, ")
           << verdict.cycles << (verdict.cycles == 1 ? " cycle" : " cycles");
    // With two witnesses of 31 cycles in total, one settled in three values and one by trying 8
    // groundings, the line reads "confirmed (2 witnesses, 31 cycles; every grounding: 1 by
    // three-valued simulation, 1 by enumeration of 8 groundings)".
    if (options.xAll) {
      outs() << "; every grounding: " << verdict.threeValued
             << " by three-valued simulation, " << verdict.enumerated
             << " by enumeration";
      if (verdict.enumerated)
        outs() << " of " << verdict.groundings
               << (verdict.groundings == 1 ? " grounding" : " groundings");
    }
    outs() << ")\n";
    return Confirmed;
  case Status::Refuted:
    outs() << toolName << ": " << name << ": " << verdict.message << "\n";
    return Refuted;
  // Confirmed and refuted are results and go to the standard output; undecided and malformed go to
  // the standard error.
  case Status::Undecided:
    errs() << toolName << ": " << name << ": cannot decide: " << verdict.message
           << "\n";
    return Undecided;
  case Status::Malformed:
    if (verdict.line)
      errs() << name << ":" << verdict.line << ":" << verdict.column
             << ": error: " << verdict.message << "\n";
    else
      errs() << name << ": error: " << verdict.message << "\n";
    return Malformed;
  }
  return Malformed;
}

// Simulates first, then replays for the waveform if one is wanted, and last reports what was
// found. The waveform stream may be null. An output that cannot be opened or kept returns
// Malformed even though a bad state was reached.
static int runRandom(const varn::sim::Circuit &circuit, const Options &options,
                     raw_ostream *waveformStream) {
  varn::sim::RandomOptions randomOptions{options.random, options.seed};
  varn::sim::RandomResult result =
      varn::sim::simulateRandom(circuit, randomOptions);
  // The replay is needed because the trace worth showing is known only once the first run has
  // ended.
  if (waveformStream) {
    // The waveform shows the trace that reached a bad state (or trace 0),
    // run again with its random inputs.
    varn::sim::VCDWriter waveform(circuit, *waveformStream, result.trace);
    varn::sim::RandomOptions replay = randomOptions;
    // The replay keeps the seed and stops where the first run did: if --random 1000 ended after 40
    // cycles, 40 are replayed.
    replay.cycles = result.cyclesRun;
    (void)varn::sim::simulateRandom(circuit, replay, &waveform);
    waveform.finish();
  }
  // Built once because both the clean report and the bad state report end with it; it stays empty
  // for a circuit without constraints.
  std::string validity;
  raw_string_ostream validityStream(validity);
  if (circuit.constraints.empty())
    validityStream << "";
  else if (result.validTraces == 64)
    validityStream << "; every trace met the constraints";
  else
    validityStream << "; " << result.validTraces
                   << " traces met the constraints to the end, "
                   << 64 - result.validTraces << " broke one (after "
                   << format("%.1f", double(result.endedCycles) /
                                         (64 - result.validTraces))
                   << " cycles on average, the last at cycle "
                   << result.lastEnded << ")";
  // Returns before the witness output is opened, so a run that finds nothing writes no witness.
  if (!result.found) {
    outs() << toolName << ": " << result.cyclesRun
           << (result.cyclesRun == 1 ? " cycle" : " cycles") << ", 64 traces: "
           << "no bad property reached"
           << (circuit.justice.empty()
                   ? ""
                   : ", no loop on which a justice property holds")
           << validity << "\n";
    return 0;
  }
  auto file = varn::driver::OutputFile::open(toolName, options.output);
  if (!file)
    return Malformed;
  varn::sim::writeRandomWitness(circuit, randomOptions, result, file->os());
  if (failed(file->keep()))
    return Malformed;
  // The letter tells the two numberings apart: property 2 is "j2" as a justice property and "b2"
  // as a bad state, and each index selects from its own list below.
  std::string id =
      (result.justice ? "j" : "b") + std::to_string(result.property);
  const std::string &name =
      result.justice ? circuit.justice[result.property].name
                     : circuit.getWitnessBadStates()[result.property].name;
  // The report goes to the standard error because the witness itself may be on the standard
  // output.
  errs() << toolName << ": " << id;
  // A property whose name is just its identifier is not printed twice.
  if (name != id)
    errs() << " ('" << name << "')";
  if (result.justice)
    errs() << " holds on a loop closed after cycle " << result.cycle;
  else
    errs() << " reached at cycle " << result.cycle;
  errs() << " of trace " << result.trace << " (64 traces)" << validity << "\n";
  return Refuted;
}

// The order of the locals matters, since they are destroyed in reverse: the module and the
// diagnostic handler go before the source manager and the context they refer to.
int main(int argc, char **argv) {
  InitLLVM initLLVM(argc, argv);
  varn::driver::setUpDriver(toolName);
  Options options;
  cl::HideUnrelatedOptions(options.category);
  // Passing an error stream makes the parser return false on a bad option instead of exiting with
  // status 1, which here would read as a refuted witness.
  if (!cl::ParseCommandLineOptions(
          argc, argv,
          "Simulates hardware IR and checks counterexample witnesses\n\n"
          "  varn-sim MODEL -w WITNESS   check the witnesses of a file\n"
          "  varn-sim MODEL --random N   simulate N cycles of random inputs\n"
          "\nExit codes: 0 confirmed (no bad state or justice loop), 1 "
          "refuted (a bad state or justice loop reached), 2 a malformed "
          "witness or model or a usage error, 3 a witness --x-all cannot "
          "decide.\n",
          &errs()))
    return Malformed;
  // Counts occurrences, not values, so --random 0 still selects the random mode.
  bool checking = options.witness.getNumOccurrences();
  bool randomRun = options.random.getNumOccurrences();
  // Equal means both modes were given or neither was.
  if (checking == randomRun) {
    errs() << toolName << ": error: give either -w WITNESS or --random N\n";
    return Malformed;
  }

  DialectRegistry registry;
  varn::registerHardwareDialects(registry);
  auto context =
      std::make_unique<MLIRContext>(registry, MLIRContext::Threading::DISABLED);
  // A registry only makes dialects available; loading them lets the import create their
  // operations.
  context->loadAllAvailableDialects();
  // The context outlives the process's last diagnostic.
  llvm::scope_exit keepContext([&] { varn::driver::releaseAtExit(context); });
  SourceMgr sourceMgr;
  // Installed before the model is loaded, so that errors from loading, module selection and
  // compilation all pass through it.
  varn::aiger::WindowedDiagnosticHandler handler(sourceMgr, context.get());
  OwningOpRef<ModuleOp> module = loadModel(options.model, sourceMgr, *context);
  if (!module)
    return Malformed;
  ondo::OndoModuleOp hwModule = findModule(*module, options.moduleName);
  if (!hwModule)
    return Malformed;
  // The chosen op lives inside the module, so the module can be given up only after this call.
  FailureOr<varn::sim::Circuit> circuit = varn::sim::Circuit::compile(hwModule);
  if (failed(circuit))
    return Malformed;
  // The simulation needs only the circuit.
  varn::driver::releaseAtExit(module);

  std::unique_ptr<varn::driver::OutputFile> waveformFile;
  if (!options.vcd.empty()) {
    // Opened before the run, so a waveform that cannot be written fails before any simulation time
    // is spent.
    waveformFile = varn::driver::OutputFile::open(toolName, options.vcd);
    if (!waveformFile)
      return Malformed;
  }
  int status;
  if (randomRun) {
    status = runRandom(*circuit, options,
                       waveformFile ? &waveformFile->os() : nullptr);
  } else {
    // The writer lives only in this branch, because a random run creates its own once it knows
    // which trace to show. It is finished here, before the file is kept below.
    std::optional<varn::sim::VCDWriter> waveform;
    if (waveformFile)
      waveform.emplace(*circuit, waveformFile->os());
    status = checkWitness(*circuit, options, waveform ? &*waveform : nullptr);
    if (waveform)
      waveform->finish();
  }
  // A waveform shows a run that was decided; a malformed witness leaves
  // none (and a file of that name as it was).
  if (waveformFile && (status == Confirmed || status == Refuted) &&
      failed(waveformFile->keep()))
    return Malformed;
  return status;
}
