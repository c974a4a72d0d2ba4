# -*- Python -*-
import os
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
config.substitutions.append(("%corpus", config.varn_corpus_dir))
config.substitutions.append(("%inputs", os.path.join(config.test_source_root,
                                                     "Inputs")))

if os.path.isdir(config.varn_corpus_dir) and os.listdir(config.varn_corpus_dir):
    config.available_features.add("corpus")
else:
    lit_config.note("no corpus at %s: tests that need it are unsupported"
                    % config.varn_corpus_dir)
# Yosys writes some of the circuits the tests import; ABC and Yosys judge the
# export.
for peer in ("berkeley-abc", "yosys"):
    if shutil.which(peer):
        config.available_features.add(peer)
for var in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
    if var in os.environ:
        config.environment[var] = os.environ[var]
if config.varn_sanitizers in ("ON", "1", "TRUE", "YES"):
    config.available_features.add("sanitizers")

tools = ["varn-opt", "varn-translate", "varn-lsp-server"]
llvm_config.add_tool_substitutions(tools, [config.varn_tools_dir])
