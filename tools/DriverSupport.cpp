//===- DriverSupport.cpp - What the drivers share -------------------------===//

#include "DriverSupport.h"

#include "varn/Bytecode/BytecodeWriter.h"

#include "mlir/Bytecode/BytecodeWriter.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Config/llvm-config.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/Signals.h"
#include "llvm/Support/raw_ostream.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <string>
#include <unistd.h>

using namespace llvm;

void varn::driver::setUpDriver(const char *toolName) {
  // A closed pipe ends the process as it ends the Unix tools: by the pipe
  // signal, without a message (status 141 in the shell). Set explicitly, as
  // the parent may have ignored it. The outputs that a pipe can close are
  // written in place, so no temporary file is left behind.
  std::signal(SIGPIPE, SIG_DFL);
  hideLibraryOptions();
  installVersionPrinter(toolName);
  installOutOfMemoryHandler(toolName);
  installFatalErrorHandler(toolName);
}

static cl::opt<bool> useMLIRBytecodeWriter(
    "mlir-bytecode-writer", cl::Hidden,
    cl::desc("Write --emit-bytecode with MLIR's own bytecode writer"));

LogicalResult varn::driver::writeBytecode(mlir::Operation *op, raw_ostream &os,
                                          const mlir::BytecodeWriterConfig *config) {
  if (config)
    return mlir::writeBytecodeToFile(op, os, *config);
  if (useMLIRBytecodeWriter)
    return mlir::writeBytecodeToFile(op, os);
  return varn::writeBytecode(op, os);
}

void varn::driver::installVersionPrinter(const char *toolName) {
  cl::SetVersionPrinter([toolName](raw_ostream &os) {
    os << toolName << " (" VARN_PROJECT_NAME ") " VARN_PROJECT_VERSION "\n"
       << "  LLVM and MLIR " LLVM_VERSION_STRING "\n";
  });
}

void varn::driver::hideLibraryOptions() {
  for (auto &entry : cl::getRegisteredOptions()) {
    cl::Option *option = entry.second;
    bool isGeneric =
        any_of(option->Categories, [](const cl::OptionCategory *category) {
          return category->getName() == "Generic Options" ||
                 category->getName() == "Color Options";
        });
    if (!isGeneric && option->getOptionHiddenFlag() == cl::NotHidden)
      option->setHiddenFlag(cl::Hidden);
  }
}

/// The tool named in the out-of-memory and fatal-error messages; null until
/// a handler is installed.
static const char *outOfMemoryToolName = nullptr;

/// The input file named on the command line (MLIR's drivers take it as
/// their only positional argument, "-" for the standard input); empty when
/// the driver has registered none yet.
static StringRef getInputFileName() {
  for (cl::Option *option : cl::SubCommand::getTopLevel().PositionalOpts)
    if (auto *file = dynamic_cast<cl::opt<std::string> *>(option))
      return file->getValue();
  return {};
}

/// Writes `text` to stderr without allocating.
static void printToStderr(StringRef text) {
  while (!text.empty()) {
    ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    if (written <= 0)
      return;
    text = text.drop_front(written);
  }
}

/// Starts the one report that ends the process. Threads that fail together
/// (the verifier's, say) report once: the first ends the process while the
/// others wait here.
static void beginFinalReport() {
  static std::atomic<bool> reporting{false};
  if (reporting.exchange(true))
    for (;;)
      ::pause();
}

/// Removes the output file being written, as a fatal signal would, and ends
/// the process with exit code 1.
[[noreturn]] static void endAfterReport() {
  sys::RunInterruptHandlers();
  ::_exit(1);
}

/// Reports running out of memory and ends the process. It allocates
/// nothing: the heap is exhausted.
[[noreturn]] static void reportOutOfMemory() {
  beginFinalReport();
  printToStderr(outOfMemoryToolName);
  printToStderr(": error: out of memory while processing ");
  StringRef file = getInputFileName();
  if (file.empty()) {
    printToStderr("the input\n");
  } else if (file == "-") {
    printToStderr("the standard input\n");
  } else {
    printToStderr("'");
    printToStderr(file);
    printToStderr("'\n");
  }
  endAfterReport();
}

/// Reports a fatal error of the LLVM or MLIR libraries (a count in a corrupt
/// file that no container can hold, say) as an error of the input file, in
/// the form of the bytecode reader's own errors, and ends the process.
[[noreturn]] static void reportFatalError(const char *reason) {
  beginFinalReport();
  StringRef file = getInputFileName();
  if (file.empty()) {
    printToStderr(outOfMemoryToolName);
    printToStderr(": error: ");
  } else {
    printToStderr(file == "-" ? StringRef("<stdin>") : file);
    printToStderr(":0:0: error: ");
  }
  printToStderr(reason);
  printToStderr("\n");
  endAfterReport();
}

void varn::driver::installOutOfMemoryHandler(const char *toolName) {
  outOfMemoryToolName = toolName;
  // `new` and LLVM's own allocators report through this handler.
  install_out_of_memory_new_handler();
  install_bad_alloc_error_handler(
      [](void *, const char *, bool) { reportOutOfMemory(); });
}

void varn::driver::installFatalErrorHandler(const char *toolName) {
  outOfMemoryToolName = toolName;
  install_fatal_error_handler(
      [](void *, const char *reason, bool) { reportFatalError(reason); });
}

// MLIR allocates operations with a plain `malloc` and does not check the
// result, so an exhausted heap would end in a crash inside MLIR. The drivers
// replace the C allocator's entry points with ones that report a failed
// allocation once the handler is installed. The sanitizers bring allocators
// of their own, which report running out of memory themselves.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARN_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VARN_SANITIZER_ALLOCATOR 1
#endif

#ifndef VARN_SANITIZER_ALLOCATOR
extern "C" {
void *__libc_malloc(size_t size) noexcept;
void *__libc_calloc(size_t count, size_t size) noexcept;
void *__libc_realloc(void *pointer, size_t size) noexcept;
void __libc_free(void *pointer) noexcept;

void *malloc(size_t size) noexcept {
  void *result = __libc_malloc(size);
  if (!result && size && outOfMemoryToolName)
    reportOutOfMemory();
  return result;
}

void *calloc(size_t count, size_t size) noexcept {
  void *result = __libc_calloc(count, size);
  if (!result && count && size && outOfMemoryToolName)
    reportOutOfMemory();
  return result;
}

void *realloc(void *pointer, size_t size) noexcept {
  void *result = __libc_realloc(pointer, size);
  if (!result && size && outOfMemoryToolName)
    reportOutOfMemory();
  return result;
}

void free(void *pointer) noexcept { __libc_free(pointer); }
} // extern "C"
#endif
