# -*- Python -*-
# Runs every GoogleTest executable in the build's unittests directory.
import os

import lit.formats

config.name = "VarnImportAIGER-Unit"
config.suffixes = []
config.test_source_root = os.path.join(config.varn_obj_root, "unittests")
config.test_exec_root = config.test_source_root
config.test_format = lit.formats.GoogleTest(".", "Tests")
# Configured without GoogleTest, the build has no unit tests to run.
if config.varn_gtest_found.upper() not in ("1", "ON", "TRUE", "YES"):
    config.unsupported = True
    lit_config.note("built without GoogleTest: the unit tests are unsupported")
config.environment["VARN_CORPUS_DIR"] = os.environ.get("VARN_CORPUS_DIR",
                                                   config.varn_corpus_dir)
config.environment["VARN_SOURCE_DIR"] = config.varn_src_root
for var in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
    if var in os.environ:
        config.environment[var] = os.environ[var]
