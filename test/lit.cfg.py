# -*- Python -*-
import os
import shlex
import shutil
import sys

import lit.formats
from lit.llvm import llvm_config

config.name = "VarnImportAIGER"
config.test_format = lit.formats.ShTest(not llvm_config.use_lit_shell)
config.suffixes = [".mlir", ".aag", ".test"]
config.test_source_root = os.path.dirname(__file__)
config.test_exec_root = os.path.join(config.varn_obj_root, "test")
# Unit has a configuration of its own; Inputs holds fixtures, not tests.
config.excludes = ["Inputs", "Unit", "lit.cfg.py", "lit.site.cfg.py"]

llvm_config.use_default_substitutions()
llvm_config.with_environment("PATH", config.llvm_tools_dir, append_path=True)
llvm_config.with_environment("PATH", config.varn_tools_dir, append_path=True)

python = config.python_executable or sys.executable
config.substitutions.append(("%python", python))
config.substitutions.append(("%varn_src", config.varn_src_root))
config.substitutions.append(
    ("%utils", os.path.join(config.varn_src_root, "utils")))
config.substitutions.append(("%inputs", os.path.join(config.test_source_root,
                                                     "Inputs")))

# The corpus: the binary AIGER files of a folder, whatever their names. The
# environment variable VARN_CORPUS_DIR, when set, names another folder than
# the build's. Tests that would run long on a large folder take a sample:
# of the files up to a size bound, at most VARN_CORPUS_SAMPLE (8 by default;
# 0 takes them all): the smallest, the largest and evenly spaced ones between
# them by size. %{corpus_each} is a FileCheck file that expects
# one line "WORD NAME" or "WORD NAME: ..." for each file of the sample.
config.varn_corpus_dir = os.environ.get("VARN_CORPUS_DIR",
                                        config.varn_corpus_dir)
config.substitutions.append(("%corpus", config.varn_corpus_dir))


def corpus_sample(largest_bytes):
    folder = config.varn_corpus_dir
    if not os.path.isdir(folder):
        return []
    files = sorted((os.path.getsize(os.path.join(folder, name)), name)
                   for name in os.listdir(folder) if name.endswith(".aig"))
    files = [f for f in files if f[0] <= largest_bytes]
    wanted = int(os.environ.get("VARN_CORPUS_SAMPLE", "8"))
    if wanted and len(files) > wanted:
        step = (len(files) - 1) / max(wanted - 1, 1)
        files = [files[round(i * step)] for i in range(wanted)]
    return [os.path.join(folder, name) for _, name in files]


def each_file_check(name, paths):
    path = os.path.join(config.test_exec_root, name)
    os.makedirs(config.test_exec_root, exist_ok=True)
    with open(path, "w") as check:
        for p in paths:
            check.write("CHECK-DAG: {{^[a-z]+ }}%s{{(:.*)?$}}\n"
                        % os.path.basename(p))
    return path


# Importing a file of 16 MB (about 4 million gates) takes a few seconds; the
# mutants must each import within a second.
sample = corpus_sample(16 << 20)
small_sample = corpus_sample(2 << 20)
config.substitutions.append(
    ("%{corpus_sample}", " ".join(shlex.quote(p) for p in sample)))
config.substitutions.append(
    ("%{corpus_small_sample}", " ".join(shlex.quote(p) for p in small_sample)))
config.substitutions.append(
    ("%{corpus_each}", each_file_check("corpus-sample.check", sample)))
if sample:
    config.available_features.add("corpus")
else:
    lit_config.note("no binary AIGER files in %s: tests that need them are "
                    "unsupported" % config.varn_corpus_dir)
# A few checks know the files of HWMCC'24 that the build's corpus holds, when
# the sample holds them all.
bundled = {"3_stage_pipe_add.aig", "AES_FirstRound.aig", "AES_LOAD.aig",
           "AES_invariants.aig", "Piccolo_BNE.aig", "Ridecore_ADD.aig",
           "simple_MAC_stall.aig"}
if bundled <= {os.path.basename(p) for p in sample}:
    config.available_features.add("corpus-bundled")
# Yosys writes some of the circuits the tests import; ABC and Yosys judge the
# export.
for peer in ("berkeley-abc", "yosys"):
    if shutil.which(peer):
        config.available_features.add(peer)
# The AIGER reference's witness checker judges varn-sim's verdicts where it
# is found (VARN_AIGER_BIN names its folder); %{aigsim_reference} passes it
# to utils/witness-table.py, and is empty without it.
aiger_bin = os.environ.get(
    "VARN_AIGER_BIN",
    os.path.join(config.varn_src_root, "..", "shared", "aiger", "bin"))
aigsim = os.path.join(aiger_bin, "aigsim")
if os.access(aigsim, os.X_OK):
    config.available_features.add("aigsim")
    config.substitutions.append(("%aigsim", aigsim))
    config.substitutions.append(
        ("%{aigsim_reference}", "--reference " + shlex.quote(aigsim)))
else:
    config.substitutions.append(("%{aigsim_reference}", ""))
# The reference's aigtoaig, from the same folder, judges the export's xz
# output, which it reads by its name; it and the reference's fuzzer make
# circuits with reset functions and judge their round trips.
for tool in ("aigfuzz", "aigtoaig"):
    path = os.path.join(aiger_bin, tool)
    if os.access(path, os.X_OK):
        config.available_features.add(tool)
        config.substitutions.append(("%" + tool, path))
# `script` runs the drivers on a pseudo-terminal.
if shutil.which("script"):
    config.available_features.add("script")
# Graphviz renders the drawings of utils/ir-dot.py.
if shutil.which("dot"):
    config.available_features.add("graphviz")
for var in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
    if var in os.environ:
        config.environment[var] = os.environ[var]
if config.varn_sanitizers in ("ON", "1", "TRUE", "YES"):
    config.available_features.add("sanitizers")

tools = ["varn-opt", "varn-translate", "varn-lsp-server", "varn-sim"]
llvm_config.add_tool_substitutions(tools, [config.varn_tools_dir])
