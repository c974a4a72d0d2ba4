//===- MessageFilter.h - The language server's input, checked first -------===//
//
// LLVM's JSON parser, which the language server's transport uses, recurses
// once per level of nesting: a message of 50,000 '[' overflows the stack. The
// filter reads the messages before the transport does and passes on only
// those it can parse safely.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_LSP_SERVER_MESSAGEFILTER_H
#define VARN_LSP_SERVER_MESSAGEFILTER_H

#include "llvm/ADT/StringRef.h"

namespace varn {
namespace lsp {

/// Messages whose arrays and objects nest deeper than this are dropped; the
/// protocol's own nest a few levels deep.
constexpr unsigned maxMessageDepth = 256;

/// Why `json` is not passed on to the transport (nesting too deep, or not an
/// object, which the transport takes for the end of the session); empty
/// when it is. Brackets inside strings do not count.
std::string checkMessage(llvm::StringRef json);

/// Starts a thread that reads the messages of the standard input, framed
/// as the transport reads them (`delimited`: by "// -----" lines, as in
/// tests; otherwise by "Content-Length" headers), and writes every message
/// that `checkMessage` accepts to a pipe that becomes the standard input.
/// Each message dropped is logged as a parse error. Fails, leaving the
/// standard input as it was, when no pipe or thread can be made.
bool filterStandardInput(bool delimited);

} // namespace lsp
} // namespace varn

#endif // VARN_LSP_SERVER_MESSAGEFILTER_H
