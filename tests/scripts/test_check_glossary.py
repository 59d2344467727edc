"""The glossary check: which headers a page names, on small made-up pages, and the
real glossary against the real tree."""
import importlib.util
import os
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
spec = importlib.util.spec_from_file_location("check_glossary", os.path.join(ROOT, "scripts", "check-glossary.py"))
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)

TREE = ["core/zSvr.h", "core/zSvrCheck.h", "core/TitleText.h", "mainwin/UsrMain.h", "tree/TreeDb.h",
        "imageedit/sbWmf.h"]


class Verdicts(unittest.TestCase):
    def test_pages(self):
        # (page, headers of TREE it leaves unnamed, file columns naming no header)
        everything = set(TREE)
        rows = [
            ("", everything, []),
            ("### src/core\n\n| name | what | file |\n|---|---|---|\n| `zSvr` | the gate |  |\n",
             everything - {"core/zSvr.h"}, []),
            # A name in another folder's section names that folder's header only.
            ("### src/tree\n\n| name | what | file |\n|---|---|---|\n| `zSvr` | the gate |  |\n", everything, []),
            # Outside a table, or in the text of a cell, a name counts for nothing.
            ("### src/core\n\nThe gate is `zSvr`.\n\n| name | what | file |\n|---|---|---|\n"
             "| the check | runs beside `zSvrCheck` |  |\n", everything, []),
            # The file column names a header of its section, or one from src/.
            ("### src/core\n\n| name | what | file |\n|---|---|---|\n| `T_HtmMoji` | cleans | `TitleText.h` |\n"
             "| `Usr` | start-up | `mainwin/UsrMain.h` |\n",
             everything - {"core/TitleText.h", "mainwin/UsrMain.h"}, []),
            # A member or a namespace names the header of either part.
            ("### src/tree\n\n| name | what | file |\n|---|---|---|\n| `TreeDb::ChildReader` | batches | |\n"
             "### src/imageedit\n\n| name | what | file |\n|---|---|---|\n| `fotrel::sbWmf` | viewer | |\n",
             everything - {"tree/TreeDb.h", "imageedit/sbWmf.h"}, []),
            # A later heading of another kind ends the folder's section.
            ("### src/core\n\n### Stored names\n\n| name | what | file |\n|---|---|---|\n| `zSvr` | x | |\n",
             everything, []),
            # An escaped bar stays in its cell; the file column is still the last.
            ("### src/core\n\n| name | what | file |\n|---|---|---|\n| `zSvrCheck` | a{b\\|c} | `Gone.h` |\n",
             everything - {"core/zSvrCheck.h"}, ["core/Gone.h"]),
        ]
        for page, unnamed, stale in rows:
            with self.subTest(page=page):
                missing, gone = check.check(page, TREE)
                self.assertEqual(set(missing), unnamed)
                self.assertEqual(gone, stale)

    def test_the_glossary_names_every_unit(self):
        with open(os.path.join(ROOT, "docs", "GLOSSARY.md"), encoding="utf-8") as f:
            missing, stale = check.check(f.read(), check.headers(os.path.join(ROOT, "src")))
        self.assertEqual(missing, [], "docs/GLOSSARY.md does not name these headers under src/")
        self.assertEqual(stale, [], "docs/GLOSSARY.md names these files, which are not there")


if __name__ == "__main__":
    unittest.main()
