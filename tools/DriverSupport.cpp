//===- DriverSupport.cpp - What the drivers share -------------------------===//

#include "DriverSupport.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/Signals.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <string>
#include <unistd.h>

using namespace llvm;

void varn::driver::setUpDriver(const char *toolName) {
  std::signal(SIGPIPE, SIG_IGN);
  hideLibraryOptions();
  installOutOfMemoryHandler(toolName);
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

/// The tool named in the out-of-memory message; null until the handler is
/// installed.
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

/// Reports running out of memory and ends the process. It allocates
/// nothing: the heap is exhausted. Threads that run out together (the
/// verifier's, say) report once: the first ends the process while the
/// others wait.
[[noreturn]] static void reportOutOfMemory() {
  static std::atomic<bool> reporting{false};
  if (reporting.exchange(true))
    for (;;)
      ::pause();
  auto print = [](StringRef text) {
    while (!text.empty()) {
      ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
      if (written <= 0)
        return;
      text = text.drop_front(written);
    }
  };
  print(outOfMemoryToolName);
  print(": error: out of memory while processing ");
  StringRef file = getInputFileName();
  if (file.empty()) {
    print("the input\n");
  } else if (file == "-") {
    print("the standard input\n");
  } else {
    print("'");
    print(file);
    print("'\n");
  }
  // Removes the output file being written, as a fatal signal would.
  sys::RunInterruptHandlers();
  ::_exit(1);
}

void varn::driver::installOutOfMemoryHandler(const char *toolName) {
  outOfMemoryToolName = toolName;
  // `new` and LLVM's own allocators report through this handler.
  install_out_of_memory_new_handler();
  install_bad_alloc_error_handler(
      [](void *, const char *, bool) { reportOutOfMemory(); });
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
