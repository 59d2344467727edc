"""The include check's verdict on single include lines, on a small made-up tree."""
import importlib.util
import os
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("check_includes",
                                              os.path.join(HERE, "..", "..", "scripts", "check-includes.py"))
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)

# Two libraries (the editor passes core on publicly), one test fixture, three Qt headers.
RULES = check.Rules(
    owner={"core": "core", "editor": "editor", "platform/base": "pbase"},
    qt_index={"QString": "Core", "QWidget": "Widgets", "QSqlQuery": "Sql"},
    fixtures={"tests/tree/TreeFixture.h": {"core"}},
    public_of={"editor": {"core"}, "core": {"Qt6::Sql"}},
)

EDITOR = {"editor", "core", "Qt6::Widgets"}
BASE = {"pbase", "Qt6::Core", "ICU::i18n"}
TEST = RULES.closure({"editor", "mv_testsupport"})


class Verdicts(unittest.TestCase):
    def test_lines(self):
        # (include line, what the file may include, a test or benchmark?, libraries missing, refused?)
        rows = [
            ('#include "core/zSvr.h"', EDITOR, False, set(), False),
            ('#include "uTxm.h"', EDITOR, False, set(), False),
            ('#include "editor/uTxm.h"', BASE, False, {"editor"}, False),
            ('#include "../editor/uTxm.h"', EDITOR, False, set(), True),
            ('#include "./uTxm.h"', EDITOR, False, set(), True),
            ('#include "editor/../core/zSvr.h"', EDITOR, False, set(), True),
            ('#include "tests/tree/TreeFixture.h"', TEST, True, set(), False),
            ('#include "../tests/tree/TreeFixture.h"', TEST, True, set(), True),
            ('#include "tests/tree/TreeFixture.h"', {"pbase"}, True, {"core"}, False),
            ('#include "tests/tree/TreeFixture.h"', EDITOR, False, set(), True),
            ('#include "nowhere/thing.h"', EDITOR, False, set(), True),
            ("#include <QWidget>", EDITOR, False, set(), False),
            ("#include <QWidget>", BASE, False, {"Qt6::Widgets"}, False),
            ("#include <QtCore/QString>", BASE, False, set(), False),
            ("#include <QSqlQuery>", TEST, True, set(), False),
            ("#include <unicode/translit.h>", BASE, False, set(), False),
            ("#include <unicode/unistr.h>", EDITOR, False, {"ICU::uc"}, False),
            ("#include <jemalloc/jemalloc.h>", EDITOR, False, {"PkgConfig::JEMALLOC"}, False),
            ("#include <Magick++.h>", EDITOR, False, {"PkgConfig::MAGICKPP"}, False),
            ("#include <boost/optional.hpp>", EDITOR, False, set(), True),
            ("#include <curl/curl.h>", TEST, True, set(), True),
            ("#include <vector>", BASE, False, set(), False),
            ("#include <cstdio>", BASE, False, set(), False),
            ("#include <sys/stat.h>", BASE, False, set(), False),
            ("#include <linux/magic.h>", BASE, False, set(), False),
            ("#include <unistd.h>", BASE, False, set(), False),
            ("#  include <hashmap>", BASE, False, set(), True),
        ]
        for line, allowed, is_test, missing, refused in rows:
            with self.subTest(line=line, allowed=sorted(allowed)):
                kind, inc = check.INCLUDE.search(line).groups()
                verdict = RULES.judge(kind, inc, allowed, is_test)
                needs, refusal = verdict if verdict else (set(), None)
                self.assertEqual(needs, missing)
                self.assertEqual(refusal is not None, refused, refusal)

    def test_a_fixture_needs_what_it_includes(self):
        text = '#include "core/zSvr.h"\n#include "TestSupport.h"\n#include <QWidget>\n#include <zlib.h>\n#include <vector>\n'
        self.assertEqual(RULES.needs(text), {"core", "Qt6::Widgets", "PkgConfig::ZLIB"})

    def test_error_lines_name_the_file(self):
        folder = check.Folder("/t/src/editor", "editor", ["core"], ["Qt6::Widgets"], False)
        text = '#include "../core/zSvr.h"\n#include <unicode/unistr.h>\n#include <QWidget>\n'
        errors = check.file_errors(RULES, folder, "uTxm.h", text, "/t")
        self.assertEqual(len(errors), 3, errors)
        self.assertIn('src/editor/uTxm.h: includes ../core/zSvr.h, which climbs folders with "../"', errors[0])
        self.assertIn("includes unicode/unistr.h of ICU::uc", errors[1])
        # A header may include only what its folder declares publicly.
        self.assertTrue(errors[2].endswith("does not declare PUBLIC"), errors[2])


class PageRows(unittest.TestCase):
    def test_statements(self):
        # (file, text, lines refused)
        rows = [
            ("src/sitetools/LinkCheck.cpp", 'db.D_ExeSqB("Update msDoc Set saTgs=? Where noDoc=?", {t, n});', [1]),
            ("src/mainwin/DbFiles.cpp", 'exec(db, "clear", "DELETE FROM msdoc");', [1]),
            ("src/tree/TreeDb.cpp", 'q("update   msDoc set boCod = ?")', [1]),
            ("src/publish/site/SitePage.cpp", 'x;\nq("Update "\n  "msDoc Set txHd=?")', [2]),
            ("src/core/UsrDb.cpp", '"Delete From "\n "msDoc Where boUse=0"', [1]),
            ("src/core/zSvr.h", "// D_ExeSqB(\"Update msDoc Set szDoc=?\")", [1]),
            ("src/core/zDocRow.cpp", 'q("Update msDoc Set szDoc=?"); q("Delete From msDoc");', []),
            ("src/mainwin/PageRoad.cpp", 'q("Insert Into msDoc (noDoc) Values (?)")', [1]),
            ("src/mainwin/DbImport.cpp", 'q("Insert Or Replace Into msDoc (noDoc) Values (?)")', [1]),
            ("src/tree/TreeBatch.cpp", 'q("Replace Into [msDoc] (noDoc) Values (?)")', [1]),
            ("src/tree/TreeDb.cpp", 'q("Update Only \\"msDoc\\" Set boCod=1")', [1]),
            ("src/tree/TreeDb.cpp", 'q("Delete From main.msDoc Where noDoc=?")', [1]),
            ("src/tree/TreeDb.cpp", 'q("Insert Into msDoc (noDoc) Values (1) On Conflict (noDoc) Do Update Set x=1")',
             [1]),
            ("src/tree/TreeDb.cpp", 'q("Insert Into tbTree (noLfC) Values (1) On Conflict Do Update Set boUse=1")', []),
            ("src/sitetools/LinkCheck.cpp", 'x;\nconst zDocRow::Scope w(db);', [2]),
            ("src/core/zSvr.h", 'friend class zDocRow::Scope;', []),
            ("src/tree/TreeDb.cpp", '#include <QSqlTableModel>\nQSqlRelationalTableModel m;', [1, 2]),
            ("src/mainwin/PageRoad.cpp", 'q("Select obDoc From msDoc Where noDoc=?")', []),
            ("src/tree/TreeDb.cpp", 'q("Update tbTree Set boUse=0"); q("Delete From tbTree")', []),
            ("src/core/zDbSchema.cpp", 'q("Update msDocFts Set x=1"); q("Delete From msDocFts")', []),
        ]
        for rel, text, lines in rows:
            with self.subTest(file=rel, text=text):
                errors = check.page_row_errors(rel, text)
                self.assertEqual([int(e.split(":")[1]) for e in errors], lines, errors)
                for e in errors:
                    self.assertTrue(e.startswith(rel + ":"), e)
                    self.assertIn("zDocRow", e)

    def test_only_the_writer_is_allowed(self):
        self.assertEqual(check.PAGE_ROW_WRITERS, {"src/core/zDocRow.cpp"})


if __name__ == "__main__":
    unittest.main()
