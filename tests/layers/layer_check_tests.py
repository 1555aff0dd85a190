#!/usr/bin/env python3
"""The layer check on the tree as it is, and on copies of it with an
offence planted: an include from the plug-in into hyhost, and a cycle
between two folders of one layer. The real tree is never changed."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("ZOR_SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..", "..")
SCRIPT = os.path.join(SOURCE, "scripts", "check-layers.py")


def run_check(tree):
    return subprocess.run([sys.executable, SCRIPT, tree], capture_output=True, text=True)


class LayerCheck(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="zor-layers-")
        self.tree = os.path.join(self.tmp, "tree")
        shutil.copytree(SOURCE, self.tree,
                        ignore=shutil.ignore_patterns(".git", "build*", "*.png", "*.mkv", "*.mp4"))

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def append(self, rel, text):
        with open(os.path.join(self.tree, rel), "a", encoding="utf-8") as f:
            f.write(text)

    def test_the_tree_follows_its_table(self):
        result = run_check(self.tree)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_an_include_from_the_plug_in_into_hyhost_fails_with_its_line(self):
        self.append("plugin/frei0r/fadetime.cpp", '#include "pixel_blend.h"\n')
        result = run_check(self.tree)
        self.assertEqual(result.returncode, 1)
        self.assertIn("plugin/frei0r/fadetime.cpp:", result.stdout)
        self.assertIn("hyhost/session/pixel_blend.h (layer host session)", result.stdout)

    def test_an_include_by_its_path_from_the_top_fails_too(self):
        self.append("plugin/effect/relrects.cpp", '#include "hyhost/session/host_session.h"\n')
        result = run_check(self.tree)
        self.assertEqual(result.returncode, 1)
        self.assertIn("plugin/effect/relrects.cpp:", result.stdout)

    def test_folders_of_one_layer_that_include_each_other_fail(self):
        # geometry is in the effect core's layer, and the effect's defaults use it.
        self.append("plugin/support/geometry.h", '#include "effect/relrects.h"\n')
        result = run_check(self.tree)
        self.assertEqual(result.returncode, 1)
        self.assertIn("cycle", result.stdout)
        self.assertIn("plugin/support/geometry.h:", result.stdout)

    def test_without_its_known_edge_the_dialog_cycle_is_reported(self):
        doc = os.path.join(self.tree, "docs", "architecture.md")
        with open(doc, encoding="utf-8") as f:
            text = f.read()
        with open(doc, "w", encoding="utf-8") as f:
            f.write("\n".join(l for l in text.splitlines() if not l.startswith("- known edge:")))
        result = run_check(self.tree)
        if "plugin/dialog" not in result.stdout:
            self.skipTest("the dialog no longer includes the host glue: delete the known edge")
        self.assertEqual(result.returncode, 1)

    def test_a_file_in_no_layer_fails(self):
        os.makedirs(os.path.join(self.tree, "newpart"))
        self.append("newpart/x.cpp", "int x;\n")
        result = run_check(self.tree)
        self.assertEqual(result.returncode, 1)
        self.assertIn("newpart/x.cpp:1: in no layer", result.stdout)


if __name__ == "__main__":
    unittest.main()
