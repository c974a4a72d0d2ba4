//===- ProgressMeter.h - Progress of long work on the terminal --*- C++ -*-===//
//
// The drivers own the terminal: the library only reports how far an import
// or export has come, and a meter shows it on stderr when a person is
// watching and the work takes a while.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_TOOLS_PROGRESSMETER_H
#define VARN_TOOLS_PROGRESSMETER_H

#include "llvm/ADT/StringRef.h"

#include <chrono>
#include <functional>
#include <string>

namespace varn {
namespace driver {

/// Shows the share of an import or export done as one line on stderr,
/// "TOOL: NAME: 42%", once the work has run for `delay`, redrawn at most
/// four times a second, and erased when it ends. Shows nothing unless it is
/// enabled and stderr is a terminal.
class ProgressMeter {
public:
  using Clock = std::chrono::steady_clock;

  explicit ProgressMeter(const char *toolName) : toolName(toolName) {}
  ~ProgressMeter() { erase(); }

  /// Turns the meter on, when `on` and stderr is a terminal, for work on
  /// `name`; off otherwise.
  void enable(bool on, llvm::StringRef name,
              Clock::duration delay = std::chrono::seconds(1));

  /// The callback for the import's or export's options: null when the meter
  /// is off, so that the library reports nothing at all.
  std::function<void(double)> callback();

  /// Takes a report of `fraction` of the work done, when the meter is on; a
  /// report of 1 ends the work.
  void update(double fraction);

  /// Erases the line, if one is shown, and ends the work: the next report
  /// starts a new one. For a diagnostic about to be printed, or a failure.
  void erase();

private:
  const char *toolName;
  std::string name;
  bool enabled = false;
  bool running = false;
  bool shown = false;
  Clock::duration delay{};
  Clock::time_point start, lastDraw;
};

} // namespace driver
} // namespace varn

#endif // VARN_TOOLS_PROGRESSMETER_H
