//===- BytecodeWriterTest.cpp - The drivers' bytecode writer --------------===//
//
// The writer's files must read back, through MLIR's reader behind the
// drivers' guard, to modules that print exactly as the modules written,
// locations included, and whose values keep the order of their uses; and
// they must read back to what MLIR's own writer's files read back to. What
// the writer does not handle is left, whole, to MLIR's writer.
//
//===----------------------------------------------------------------------===//

#include "Support/ImportText.h"

#include "Bytecode/EncodingEmitter.h"
#include "Bytecode/PointerNumbering.h"
#include "varn/Bytecode/BytecodeWriter.h"
#include "varn/Dialect/BytecodeReaderGuard.h"
#include "varn/Dialect/Dialects.h"

#include "mlir/Bytecode/BytecodeWriter.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace mlir;

namespace {

/// A context with the hardware dialects, allowing unregistered ops for the
/// modules the writer leaves to MLIR's.
std::unique_ptr<MLIRContext> makeContext() {
  DialectRegistry registry;
  varn::registerHardwareDialects(registry);
  auto context = std::make_unique<MLIRContext>(registry);
  context->loadAllAvailableDialects();
  context->allowUnregisteredDialects();
  return context;
}

std::string print(Operation *op) {
  std::string text;
  llvm::raw_string_ostream os(text);
  op->print(os, OpPrintingFlags().enableDebugInfo().assumeVerified());
  return text;
}

/// Each value's uses, in the order of its use list, as the place of the
/// user in a walk of `root` and the operand's number.
using UseLists = std::vector<std::vector<std::pair<unsigned, unsigned>>>;
UseLists getUseLists(Operation *root) {
  llvm::DenseMap<Operation *, unsigned> place;
  root->walk<WalkOrder::PreOrder>(
      [&](Operation *op) { place.try_emplace(op, place.size()); });
  UseLists lists;
  auto add = [&](Value value) {
    auto &uses = lists.emplace_back();
    for (OpOperand &use : value.getUses())
      uses.push_back({place.lookup(use.getOwner()), use.getOperandNumber()});
  };
  root->walk<WalkOrder::PreOrder>([&](Operation *op) {
    for (Value result : op->getResults())
      add(result);
    for (Region &region : op->getRegions())
      for (Block &block : region)
        for (Value arg : block.getArguments())
          add(arg);
  });
  return lists;
}

std::string writeOwn(Operation *op) {
  std::string bytes;
  llvm::raw_string_ostream os(bytes);
  EXPECT_TRUE(succeeded(varn::writeOwnBytecode(op, os)));
  return bytes;
}

std::string writeWithMLIR(Operation *op) {
  std::string bytes;
  llvm::raw_string_ostream os(bytes);
  EXPECT_TRUE(succeeded(writeBytecodeToFile(op, os)));
  return bytes;
}

/// Reads `bytes` as the drivers do: behind the guard, then verified.
OwningOpRef<Operation *> readBack(MLIRContext &context, llvm::StringRef bytes) {
  auto sourceMgr = std::make_shared<llvm::SourceMgr>();
  auto buffer = llvm::MemoryBuffer::getMemBuffer(bytes, "written.mlirbc",
                                                 /*RequiresNullTerminator=*/false);
  llvm::MemoryBufferRef input = *buffer;
  sourceMgr->AddNewSourceBuffer(std::move(buffer), llvm::SMLoc());
  ParserConfig config(&context);
  if (failed(varn::guardBytecodeReader(config, input))) {
    ADD_FAILURE() << "the reader guard refused the file";
    return nullptr;
  }
  Block block;
  if (failed(parseSourceFile(sourceMgr, &block, config)) ||
      !llvm::hasSingleElement(block))
    return nullptr;
  OwningOpRef<Operation *> op(&block.front());
  op->remove();
  if (failed(verify(*op))) {
    ADD_FAILURE() << "the module read back does not verify";
    return nullptr;
  }
  return op;
}

/// Writes `op` with this writer and with MLIR's, reads both back, and
/// expects both to print as `op` does and to keep every use list.
void expectRoundTrip(MLIRContext &context, Operation *op,
                     const std::string &what) {
  SCOPED_TRACE(what);
  std::string expected = print(op);
  UseLists expectedUses = getUseLists(op);
  std::string own = writeOwn(op);
  ASSERT_FALSE(own.empty());
  OwningOpRef<Operation *> ownBack = readBack(context, own);
  ASSERT_TRUE(ownBack) << "this writer's file does not read back";
  OwningOpRef<Operation *> mlirBack = readBack(context, writeWithMLIR(op));
  ASSERT_TRUE(mlirBack) << "MLIR's writer's file does not read back";
  EXPECT_EQ(print(*ownBack), expected);
  EXPECT_EQ(print(*mlirBack), expected);
  EXPECT_EQ(getUseLists(*ownBack), expectedUses);
  EXPECT_EQ(getUseLists(*ownBack), getUseLists(*mlirBack));
}

OwningOpRef<ModuleOp> importFile(MLIRContext &context, const std::string &path) {
  auto buffer = llvm::MemoryBuffer::getFile(path);
  if (!buffer) {
    ADD_FAILURE() << "cannot read " << path;
    return nullptr;
  }
  OwningOpRef<ModuleOp> module(ModuleOp::create(UnknownLoc::get(&context)));
  if (failed(varn::testing::importText(context, (*buffer)->getBuffer(), path,
                                       *module))) {
    ADD_FAILURE() << "cannot import " << path;
    return nullptr;
  }
  return module;
}

std::string sourcePath(llvm::StringRef relative) {
  const char *dir = std::getenv("VARN_SOURCE_DIR");
  return std::string(dir ? dir : VARN_SOURCE_DIR) + "/" + relative.str();
}

TEST(BytecodeWriter, ImportedFilesReadBackAsWritten) {
  // Latches that refer forwards, constants, properties with and without
  // labels, symbols, a justice property and a fairness constraint kept as
  // warnings, inputs whose uses the import leaves out of the reader's order.
  std::vector<std::string> paths;
  for (const char *file :
       {"examples/worked-example.aag", "examples/counter.aag",
        "test/Inputs/reset-functions.aag", "test/Import/locations.aag",
        "test/Reader/symbol-table.aag", "test/Inputs/Export/liveness.aig",
        "test/Inputs/Reliability/every-section.aig"})
    paths.push_back(sourcePath(file));
  // The corpus's files below half a megabyte, when the build has a corpus;
  // test/Bytecode/corpus.test takes every file through the drivers.
  const char *corpus = std::getenv("VARN_CORPUS_DIR");
  std::error_code error;
  for (llvm::sys::fs::directory_iterator
           it(corpus ? corpus : VARN_CORPUS_DIR, error), end;
       !error && it != end; it.increment(error)) {
    uint64_t size = 0;
    if (llvm::sys::path::extension(it->path()) == ".aig" &&
        !llvm::sys::fs::file_size(it->path(), size) && size < (512u << 10))
      paths.push_back(it->path());
  }
  std::sort(paths.begin(), paths.end());

  auto context = makeContext();
  context->getDiagEngine().registerHandler([](Diagnostic &) {});
  for (const std::string &path : paths) {
    OwningOpRef<ModuleOp> module = importFile(*context, path);
    ASSERT_TRUE(module);
    expectRoundTrip(*context, *module, path);
  }
}

/// Puts the uses of every value with several uses in a random order.
void shuffleUseLists(Operation *root, unsigned seed) {
  std::mt19937 random(seed);
  auto shuffle = [&](Value value) {
    unsigned numUses = std::distance(value.use_begin(), value.use_end());
    if (numUses < 2)
      return;
    std::vector<unsigned> order(numUses);
    for (unsigned i = 0; i != numUses; ++i)
      order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    value.shuffleUseList(order);
  };
  root->walk([&](Operation *op) {
    for (Value result : op->getResults())
      shuffle(result);
    for (Region &region : op->getRegions())
      for (Block &block : region)
        for (Value arg : block.getArguments())
          shuffle(arg);
  });
}

TEST(BytecodeWriter, UseListOrdersSurvive) {
  // Uses of block arguments (one and several), of single results and of the
  // several results of one op, from operands before and after the value's
  // definition, twice from one op.
  const char *modules[] = {
      R"mlir(
      ondo.module @one("a": i1) -> ("x": i1, "y": i1) {
      ^bb0(%a: i1 loc(unknown)):
        %0 = mavo.aig.and_inv %a, not %a : i1
        %1 = mavo.aig.and_inv not %a, %0 : i1
        %2 = mavo.aig.and_inv %a, %1, %0 : i1
        ondo.output %2, %a : i1, i1
      })mlir",
      R"mlir(
      ondo.module @several("a": i1, "b": i1, "clk": !rilt.clock) -> ("x": i1) {
      ^bb0(%a: i1, %b: i1, %clk: !rilt.clock):
        %q = rilt.compreg %2, %clk : i1
        %r = rilt.compreg %1, %clk : i1
        %0 = mavo.aig.and_inv %a, %b, %q : i1
        %1 = mavo.aig.and_inv %0, not %b, %q, %r : i1
        %2 = mavo.aig.and_inv not %0, %a, %r : i1
        %3 = mavo.aig.and_inv %1, %2, %0, %a, %b : i1
        %c:3 = "builtin.unrealized_conversion_cast"(%3)
            : (i1) -> (i1, i1, i1)
        %4 = mavo.aig.and_inv %c#0, %c#1, %c#2, %c#0, %c#1, %c#2 : i1
        %5 = mavo.aig.and_inv %c#2, %c#1, %c#0, %4 : i1
        pesk.assert %5 label "p"
        pesk.assume %c#1
        ondo.output %4 : i1
      })mlir"};
  auto context = makeContext();
  for (auto [i, text] : llvm::enumerate(modules)) {
    OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(text, context.get());
    ASSERT_TRUE(module) << "module " << i << " does not parse";
    expectRoundTrip(*context, *module, "as parsed");
    for (unsigned seed = 1; seed <= 20; ++seed) {
      shuffleUseLists(*module, seed);
      expectRoundTrip(*context, *module, "shuffled, seed " + std::to_string(seed));
    }
  }
}

TEST(BytecodeWriter, EncodingEdges) {
  struct Case {
    const char *what;
    std::string text;
  };
  // Strings, attributes and values past the one- and two-byte numbers.
  std::string many = "ondo.module @many() -> (\"x\": i1) {\n";
  for (unsigned i = 0; i != 20000; ++i)
    many += "  %q" + std::to_string(i) + " = ondo.constant " +
            (i % 2 ? "true" : "false") + " loc(\"f\":" +
            std::to_string(i) + ":" + std::to_string(i % 300) + ")\n";
  many += "  ondo.output %q19999 : i1\n}\n";
  std::string names = "ondo.module @names(\"a\": i1, \"clk\": !rilt.clock) "
                      "-> () {\n^bb0(%a: i1, %clk: !rilt.clock):\n";
  for (unsigned i = 0; i != 20000; ++i)
    names += "  %r" + std::to_string(i) + " = rilt.compreg %a, %clk name \"r" +
             std::to_string(i) + "\" : i1\n";
  names += "  ondo.output\n}\n";
  Case cases[] = {
      {"an empty module", "module {}"},
      {"a hardware module of no ops but its output",
       "ondo.module @none() -> () { ondo.output }"},
      {"integers of every width, at the ends of their ranges",
       R"mlir(ondo.module @ints() -> () {
         ondo.output {a = 0 : i64, b = -1 : i64, c = 9223372036854775807 : i64,
           d = -9223372036854775808 : i64, e = 255 : i8, f = -128 : i8,
           g = 18446744073709551615 : ui64, h = 4294967296 : i33,
           i = 170141183460469231731687303715884105727 : i128,
           j = -170141183460469231731687303715884105728 : i128,
           k = 1.5 : f64, l = -0.0 : f32, m = 1 : i1}
       })mlir"},
      {"dense elements, strings and nested attributes",
       R"mlir(ondo.module @dense() -> () {
         ondo.output {d = dense<[1, -2, 3]> : tensor<3xi32>,
           e = dense<true> : tensor<4xi1>, s = "with \"quotes\" and \00 nul",
           n = {inner = [1, "two", unit]}, t = i7, u = unit}
       })mlir"},
      {"locations of every kind, on ops and block arguments",
       R"mlir(ondo.module @locs("a": i1, "b": i1) -> ("x": i1) {
       ^bb0(%a: i1 loc("in.aag":2:1), %b: i1 loc(unknown)):
         %0 = mavo.aig.and_inv %a, %b : i1 loc("name"("f.aag":3:4))
         %1 = mavo.aig.and_inv %0 : i1 loc(fused["f.aag":1:1, "g.aag":2:2])
         %2 = mavo.aig.and_inv %1 : i1 loc(callsite("a.aag":1:1 at "b.aag":2:2))
         %3 = mavo.aig.and_inv %2 : i1 loc(fused<"meta">["f.aag":5:5])
         ondo.output %3 : i1 loc("f.aag":4294967295:4294967295)
       })mlir"},
      {"twenty thousand locations and constants", many},
      {"twenty thousand names", names},
  };
  auto context = makeContext();
  for (const Case &test : cases) {
    OwningOpRef<ModuleOp> module =
        parseSourceString<ModuleOp>(test.text, context.get());
    ASSERT_TRUE(module) << test.what << " does not parse";
    expectRoundTrip(*context, *module, test.what);
  }
}

TEST(BytecodeWriter, VarIntsAtTheEdgesOfTheirLengths) {
  struct Case {
    uint64_t value;
    std::vector<uint8_t> bytes;
  };
  // The count of the first byte's trailing zeros is the count of the bytes
  // that follow it; a first byte of zero is followed by all 64 bits.
  Case cases[] = {
      {0, {0x01}},
      {127, {0xff}},
      {128, {0x02, 0x02}},
      {(1u << 14) - 1, {0xfe, 0xff}},
      {1u << 14, {0x04, 0x00, 0x02}},
      {(uint64_t(1) << 49) - 1,
       {0xc0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
      {uint64_t(1) << 49, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}},
      {(uint64_t(1) << 56) - 1,
       {0x80, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
      {uint64_t(1) << 56,
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}},
      {~uint64_t(0), {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
  };
  for (const Case &test : cases) {
    varn::bytecode::EncodingEmitter emitter;
    emitter.emitVarInt(test.value);
    EXPECT_EQ(std::vector<uint8_t>(emitter.data().begin(), emitter.data().end()),
              test.bytes)
        << test.value;
  }
}

TEST(BytecodeWriter, LeavesWhatItDoesNotHandleToMLIRsWriter) {
  struct Case {
    const char *what;
    const char *text;
  };
  Case cases[] = {
      {"an unregistered op", R"mlir(
        ondo.module @m("a": i1) -> ("x": i1) {
        ^bb0(%a: i1):
          %0 = "other.op"(%a) : (i1) -> i1
          ondo.output %0 : i1
        })mlir"},
      {"a region of two blocks, with successors", R"mlir(
        "other.graph"() ({
          "other.br"()[^next] : () -> ()
        ^next:
          "other.end"() : () -> ()
        }) : () -> ())mlir"},
      {"a dialect resource", R"mlir(
        ondo.module @m() -> () {
          ondo.output {r = dense_resource<blob> : tensor<2xi8>}
        }
        {-#
          dialect_resources: { builtin: { blob: "0x010000000102" } }
        #-})mlir"},
  };
  auto context = makeContext();
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    OwningOpRef<ModuleOp> module =
        parseSourceString<ModuleOp>(test.text, context.get());
    ASSERT_TRUE(module);
    std::string own;
    llvm::raw_string_ostream ownStream(own);
    EXPECT_TRUE(failed(varn::writeOwnBytecode(*module, ownStream)));
    EXPECT_TRUE(own.empty()) << "a refused module was partly written";

    std::string bytes;
    llvm::raw_string_ostream os(bytes);
    ASSERT_TRUE(succeeded(varn::writeBytecode(*module, os)));
    EXPECT_EQ(bytes, writeWithMLIR(*module));
  }
}

TEST(BytecodeWriter, PointerNumberingInAnyLayout) {
  // Pointers placed in the order of their addresses: spread over their
  // range, crowded into a corner of it (the table must fall back to the
  // hash), outside it, and hashed from the start.
  struct Case {
    const char *what;
    bool inAddressOrder;
    std::function<uintptr_t(unsigned)> address;
  };
  const uintptr_t begin = uintptr_t(1) << 32, end = begin + (64u << 20);
  Case cases[] = {
      {"spread", true, [&](unsigned i) { return begin + 96 * uintptr_t(i); }},
      {"crowded", true, [&](unsigned i) { return begin + 8 * uintptr_t(i); }},
      {"outside", true,
       [&](unsigned i) {
         return i % 2 ? end + 8 * uintptr_t(i) : begin - 8 - 8 * uintptr_t(i);
       }},
      {"hashed", false,
       [&](unsigned i) { return begin + 8 * uintptr_t(i * 7919 % 100000); }},
  };
  const unsigned count = 100000;
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    varn::bytecode::PointerNumbering numbering;
    numbering.reserve(count / 2);
    if (test.inAddressOrder)
      numbering.placeInAddressOrder(begin, end);
    auto pointer = [&](unsigned i) {
      return reinterpret_cast<const void *>(test.address(i));
    };
    for (unsigned i = 0; i != count; ++i)
      ASSERT_EQ(numbering.insert(pointer(i)), std::make_pair(i, true));
    for (unsigned i = 0; i != count; ++i) {
      ASSERT_EQ(numbering.insert(pointer(i)), std::make_pair(i, false));
      ASSERT_EQ(numbering.lookup(pointer(i)), i);
    }
    EXPECT_EQ(numbering.lookup(reinterpret_cast<const void *>(end + 4)),
              varn::bytecode::PointerNumbering::kNone);
    // Renumbered in reverse, each pointer is found at its new number.
    std::vector<uint32_t> reversed(count);
    for (unsigned i = 0; i != count; ++i)
      reversed[i] = count - 1 - i;
    numbering.renumber(reversed);
    for (unsigned i = 0; i != count; ++i) {
      ASSERT_EQ(numbering.lookup(pointer(i)), count - 1 - i);
      ASSERT_EQ(numbering[count - 1 - i], pointer(i));
    }
  }
}

} // namespace
