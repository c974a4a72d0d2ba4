//===- OutputFormat.h - What the drivers write, and where -------*- C++ -*-===//
//
// The drivers' one table of output rules: what `-o NAME` and the output
// flags make a run write (IR or AIGER, which variant, which compression),
// which runs are refused (an output that would replace the input file with
// another format, a compression of IR), and which import an AIGER-to-AIGER
// run makes. Both drivers choose their output here and nowhere else.
//
//===----------------------------------------------------------------------===//

#ifndef VARN_TOOLS_OUTPUTFORMAT_H
#define VARN_TOOLS_OUTPUTFORMAT_H

#include "InputLoader.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/Support/LogicalResult.h"

#include <optional>

namespace varn {
namespace aiger {
struct ExportAIGEROptions;
struct ExportedParts;
struct ImportAIGEROptions;
} // namespace aiger

namespace driver {

class OutputFile;

/// What a file holds, read or written: an AIGER circuit or hardware IR.
using FileContent = InputKind;

/// The variant of AIGER written.
enum class AIGERVariant { Binary, Ascii };

/// How an AIGER output is compressed.
enum class Compression { None, Gzip, Xz };

/// The format of a driver's output.
struct OutputFormat {
  FileContent content = FileContent::IR;
  /// For AIGER: the variant and the compression.
  AIGERVariant variant = AIGERVariant::Binary;
  Compression compression = Compression::None;
};

/// What a run's command line says about its output, besides its name.
struct OutputRequest {
  /// The content the run writes when the driver fixes it (varn-translate's
  /// last translation); unset, the flags and the name choose it (varn-opt).
  std::optional<FileContent> content;
  /// `--emit-aiger`, when given.
  std::optional<AIGERVariant> emitAIGER;
  /// `--aiger-ascii`. (The compressions' flags, `--aiger-gzip` and
  /// `--aiger-xz`, are the export's options, which the table reads itself.)
  bool asciiFlag = false;
  /// `--emit-bytecode`, for a driver whose bytecode is IR output.
  bool bytecode = false;
  /// Whether the input is split into chunks (`--split-input-file`).
  bool splitInput = false;
  /// Whether the output is a terminal (`OutputFile::isTerminal`), where
  /// only text belongs.
  bool terminal = false;
};

/// Chooses the format of the output named `outputName` for `request`, by
/// the rules of the table in OutputFormat.cpp: an explicit flag first, then
/// a terminal (AIGER as ASCII), then the name's suffixes in any case
/// (".aag" ASCII, ".aig" binary, either followed by ".gz" for gzip or ".xz"
/// for xz), then IR, or for AIGER the binary variant uncompressed. A request
/// the format cannot meet (compressed IR, two variants or compressions,
/// bytecode as AIGER, a split input compressed, IR named as an AIGER file,
/// bytecode or a compressed file on a terminal) is reported as one line and
/// fails. The output is opened before its format is chosen, so that the
/// table knows whether it is a terminal.
std::optional<OutputFormat> chooseOutputFormat(llvm::StringRef toolName,
                                               llvm::StringRef outputName,
                                               const OutputRequest &request);

/// Sets the export's command-line options (`getExportAIGERCLOptions`) to
/// write `format`, an AIGER format, so that both drivers' exports write
/// what the table chose.
void setExportFormat(const OutputFormat &format);

/// Refuses an `output` that is the input file `inputName` (the same file,
/// whatever the path; "-" is the standard input) when the run would replace
/// its `inputContent` with `outputContent`: reports one line and fails. A
/// rewrite in the file's own format stays allowed, since the output
/// replaces the file only at the end.
llvm::LogicalResult checkNotReplacingInput(llvm::StringRef toolName,
                                           const OutputFile &output,
                                           llvm::StringRef inputName,
                                           FileContent inputContent,
                                           FileContent outputContent);

/// Makes the import of an AIGER-to-AIGER run keep everything the format can
/// carry (`ImportAIGEROptions::keepEverything`), except what the command
/// line asks otherwise.
void keepEverythingForAIGEROutput();

/// Warns once, after the export of an AIGER-to-AIGER run, when the output
/// leaves out a part of the input's circuit, naming each part and why: the
/// option that dropped it, or the passes, which dropped what the import kept
/// and `exported` no longer holds. `importedComment` tells whether the
/// imported module had a comment section.
void warnLeftOut(llvm::StringRef toolName,
                 const varn::aiger::ExportedParts &exported,
                 bool importedComment);

} // namespace driver
} // namespace varn

#endif // VARN_TOOLS_OUTPUTFORMAT_H
