//===- OutputFormat.cpp - What the drivers write, and where ---------------===//

#include "OutputFormat.h"
#include "OutputFile.h"

#include "aiger/ExportAIGER.h"
#include "aiger/ImportAIGER.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;
using namespace varn::driver;

namespace {
/// A suffix of `-o`, matched in any case, and what it asks for.
struct CompressionRule {
  StringLiteral suffix;
  Compression compression;
  /// The name of the compression in messages.
  StringLiteral name;
  /// The export's flag that writes it.
  StringLiteral exportFlag;
};
struct VariantRule {
  StringLiteral suffix;
  AIGERVariant variant;
};
} // namespace

/// The table of output names and flags. A compression's suffix ends the
/// name; the variant's comes before it (or ends the name when there is
/// none). A compression's flag, given on the command line, asks for it
/// whatever the name.
static const CompressionRule compressionRules[] = {
    {".gz", Compression::Gzip, "gzip", "aiger-gzip"},
    {".xz", Compression::Xz, "xz", "aiger-xz"},
};
static const VariantRule variantRules[] = {
    {".aag", AIGERVariant::Ascii},
    {".aig", AIGERVariant::Binary},
};

/// The export's flag `name`, once registered.
static cl::opt<bool> *getExportFlag(StringRef name) {
  varn::aiger::registerExportAIGERCLOptions();
  return dynamic_cast<cl::opt<bool> *>(
      cl::getRegisteredOptions().lookup(name));
}

static const CompressionRule *findRule(Compression compression) {
  for (const CompressionRule &rule : compressionRules)
    if (rule.compression == compression)
      return &rule;
  return nullptr;
}

std::optional<OutputFormat>
varn::driver::chooseOutputFormat(StringRef toolName, StringRef outputName,
                                 const OutputRequest &request) {
  auto fail = [&]() -> raw_ostream & {
    return errs() << toolName << ": error: ";
  };
  // What the name says.
  StringRef name = outputName;
  std::optional<Compression> namedCompression;
  for (const CompressionRule &rule : compressionRules)
    if (name.ends_with_insensitive(rule.suffix)) {
      namedCompression = rule.compression;
      name = name.drop_back(rule.suffix.size());
      break;
    }
  std::optional<AIGERVariant> namedVariant;
  for (const VariantRule &rule : variantRules)
    if (name.ends_with_insensitive(rule.suffix))
      namedVariant = rule.variant;

  // The flags override the name.
  std::optional<AIGERVariant> flagVariant = request.emitAIGER;
  if (request.asciiFlag) {
    if (flagVariant == AIGERVariant::Binary) {
      fail() << "--aiger-ascii and --emit-aiger=aig ask for different "
                "variants\n";
      return std::nullopt;
    }
    flagVariant = AIGERVariant::Ascii;
  }
  // A compression is asked for by its flag or by the name; two at once
  // are an error.
  std::optional<Compression> compression;
  for (const CompressionRule &rule : compressionRules) {
    cl::opt<bool> *flag = getExportFlag(rule.exportFlag);
    if (namedCompression != rule.compression && (!flag || !*flag))
      continue;
    if (compression) {
      fail() << "cannot compress with both " << findRule(*compression)->name
             << " and " << rule.name << "\n";
      return std::nullopt;
    }
    compression = rule.compression;
  }

  OutputFormat format;
  format.content = request.content.value_or(
      flagVariant || namedVariant ? FileContent::AIGER : FileContent::IR);
  // A terminal gets text: the ASCII variant unless a flag asks otherwise.
  format.variant = flagVariant.value_or(
      request.terminal ? AIGERVariant::Ascii
                       : namedVariant.value_or(AIGERVariant::Binary));
  format.compression = compression.value_or(Compression::None);

  if (format.content == FileContent::IR) {
    if (format.compression != Compression::None) {
      fail() << "cannot write '" << outputName << "' compressed: "
             << findRule(format.compression)->name
             << " is written for AIGER output only\n";
      return std::nullopt;
    }
    if (request.emitAIGER) {
      fail() << "--emit-aiger needs --export-aiger\n";
      return std::nullopt;
    }
    if (namedVariant) {
      fail() << "cannot write IR to '" << outputName
             << "', named as an AIGER file: --export-aiger writes AIGER\n";
      return std::nullopt;
    }
    if (request.bytecode && request.terminal) {
      fail() << "MLIR bytecode is not written to a terminal; name a file "
                "with -o\n";
      return std::nullopt;
    }
    return format;
  }
  if (request.bytecode) {
    fail() << "--emit-bytecode writes IR, not AIGER\n";
    return std::nullopt;
  }
  // The chunks of a split input would be members of a stream between
  // markers.
  if (format.compression != Compression::None && request.splitInput) {
    fail() << "cannot write " << findRule(format.compression)->name
           << " of a split input\n";
    return std::nullopt;
  }
  if (format.compression != Compression::None && request.terminal) {
    fail() << findRule(format.compression)->name
           << "-compressed AIGER is not written to a terminal; name a file "
              "with -o\n";
    return std::nullopt;
  }
  return format;
}

/// Sets the export's flag `name` to `value`.
static void setExportFlag(StringRef name, bool value) {
  if (cl::opt<bool> *flag = getExportFlag(name))
    flag->setValue(value);
}

void varn::driver::setExportFormat(const OutputFormat &format) {
  setExportFlag("aiger-ascii", format.variant == AIGERVariant::Ascii);
  for (const CompressionRule &rule : compressionRules)
    setExportFlag(rule.exportFlag, rule.compression == format.compression);
}

static StringRef describe(FileContent content) {
  return content == FileContent::IR ? "IR" : "AIGER";
}

LogicalResult varn::driver::checkNotReplacingInput(StringRef toolName,
                                                   const OutputFile &output,
                                                   StringRef inputName,
                                                   FileContent inputContent,
                                                   FileContent outputContent) {
  std::optional<sys::fs::UniqueID> replaced = output.getReplacedFileID();
  if (!replaced || inputContent == outputContent)
    return success();
  sys::fs::file_status status;
  std::error_code error = inputName == "-"
                              ? sys::fs::status(0, status)
                              : sys::fs::status(inputName, status);
  if (error || status.getUniqueID() != *replaced)
    return success();
  errs() << toolName << ": error: cannot write '" << output.getName()
         << "': it is ";
  if (inputName == "-")
    errs() << "the standard input";
  else if (inputName == output.getName())
    errs() << "the input file";
  else
    errs() << "the input file '" << inputName << "'";
  errs() << ", which " << describe(outputContent) << " would replace\n";
  return failure();
}

void varn::driver::keepEverythingForAIGEROutput() {
  varn::aiger::setImportAIGERCLDefaults(
      varn::aiger::ImportAIGEROptions::keepEverything());
}

void varn::driver::warnLeftOut(StringRef toolName,
                               const varn::aiger::ExportedParts &exported,
                               bool importedComment) {
  varn::aiger::ImportAIGEROptions import =
      varn::aiger::getImportAIGERCLOptions();
  varn::aiger::ExportAIGEROptions options =
      varn::aiger::getExportAIGERCLOptions();
  static constexpr StringLiteral byPasses = "dropped by the passes";
  SmallVector<std::string, 4> leftOut;
  auto add = [&](const Twine &part, StringRef why) {
    leftOut.push_back((part + " (" + why + ")").str());
  };
  // A count and a noun, "1 justice property", "2 justice properties".
  auto count = [](size_t n, StringRef one, StringRef many) {
    return (Twine(n) + " " + (n == 1 ? one : many)).str();
  };
  // The import with initial values gives every register one, so a register
  // without one comes from the passes.
  if (!import.keepInitialValues)
    add("initial values", "--aiger-initial-values=false");
  else if (size_t n = exported.registersWithoutInitialValue)
    add("initial values of " + count(n, "register", "registers"), byPasses);
  StringRef liveness =
      import.buildLiveness ? StringRef(byPasses) : "--aiger-liveness=false";
  if (size_t n = exported.justiceLeftOut)
    add(count(n, "justice property", "justice properties"), liveness);
  if (size_t n = exported.fairnessLeftOut)
    add(count(n, "fairness constraint", "fairness constraints"), liveness);
  if (!import.keepComment && options.comment.empty())
    add("comment section", "--aiger-keep-comment=false");
  else if (importedComment && !exported.comment)
    add("comment section", byPasses);
  if (!options.symbolTable)
    add("names", "--aiger-no-names");
  if (leftOut.empty())
    return;
  errs() << toolName << ": warning: the AIGER output leaves out the input's ";
  interleave(leftOut, errs(), ", ");
  errs() << "\n";
}
