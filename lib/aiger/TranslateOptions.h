//===- TranslateOptions.h - Options of the translations ---------*- C++ -*-===//
//
// The translations' command-line options are function-local statics made
// when a translation is registered, so that loading the library creates
// none. They all belong to one category, which `--help` lists together.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_AIGER_TRANSLATEOPTIONS_H
#define VARN_AIGER_TRANSLATEOPTIONS_H

#include "llvm/Support/CommandLine.h"

namespace varn {
namespace aiger {

/// The category of every command-line option of the AIGER translations.
llvm::cl::OptionCategory &getAIGERTranslationCategory();

} // namespace aiger
} // namespace varn

#endif // VARN_AIGER_TRANSLATEOPTIONS_H
