//===- TranslateOptions.cpp - Options of the translations -----------------===//

#include "aiger/TranslateOptions.h"

// Builds the shared option category on the first call and returns that same object to later
// callers.
llvm::cl::OptionCategory &varn::aiger::getAIGERTranslationCategory() {
  static llvm::cl::OptionCategory category(
      "AIGER translation options",
      "Options of the translations between AIGER files and hardware IR");
  return category;
}
