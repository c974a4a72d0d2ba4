//===- ProgressMeter.cpp - Progress of long work on the terminal ----------===//

#include "ProgressMeter.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/Support/Process.h"
#include "llvm/Support/raw_ostream.h"

using namespace varn::driver;

void ProgressMeter::enable(bool on, llvm::StringRef workName,
                           Clock::duration workDelay) {
  enabled = on && llvm::sys::Process::StandardErrIsDisplayed();
  name = workName.str();
  delay = workDelay;
}

std::function<void(double)> ProgressMeter::callback() {
  if (!enabled)
    return nullptr;
  // The callback holds a bare `this`, so the meter must outlive it.
  return [this](double fraction) { update(fraction); };
}

void ProgressMeter::update(double fraction) {
  if (!enabled)
    return;
  Clock::time_point now = Clock::now();
  // The delay counts from the first report, not from `enable`; after an `erase`, the next report
  // restarts the clock.
  if (!running) {
    running = true;
    start = now;
  }
  if (fraction >= 1) {
    erase();
    return;
  }
  // The 250 ms limit holds only while a line is shown, so the first draw waits for `delay` alone.
  if (now - start < delay ||
      (shown && now - lastDraw < std::chrono::milliseconds(250)))
    return;
  lastDraw = now;
  shown = true;
  // One write: the line drawn over the last one, the rest of it cleared.
  llvm::SmallString<128> line;
  llvm::raw_svector_ostream os(line);
  // The cast truncates: 0.999 shows 99%.
  os << '\r' << toolName << ": " << name << ": " << int(fraction * 100)
     << "%\x1b[K";
  llvm::errs() << line;
}

void ProgressMeter::erase() {
  running = false;
  // With no line shown, stderr stays untouched, also when the destructor calls this.
  if (!shown)
    return;
  shown = false;
  llvm::errs() << "\r\x1b[K";
}
