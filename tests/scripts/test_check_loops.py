"""The loop check's verdict on single source lines: nested event loops, and loops
that let events through, run only through the prompt seam's helper."""
import importlib.util
import os
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("check_includes",
                                              os.path.join(HERE, "..", "..", "scripts", "check-includes.py"))
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)


class Verdicts(unittest.TestCase):
    def test_lines(self):
        # (file, its text, refused?)
        rows = [
            ("src/tree/sbTrX.cpp", "mnPop->exec(QCursor::pos());", True),
            ("src/imageedit/spImgFrm.cpp", "QAction* got = m.exec(QCursor::pos());", True),
            ("src/sitetools/LinkCheck.cpp", "QEventLoop loop;\nloop.exec();", True),
            ("src/editor/uTxmInsert.cpp", "loop . exec(QEventLoop::ExcludeUserInputEvents);", True),
            ("src/sitetools/sbCss.cpp", "sbCss w(gFmWnd);\nw.exec();", True),
            ("src/sitetools/sbCss.cpp", "return QDialog::exec();", True),
            ("src/editordlg/sbTxm.cpp", "QMenu::exec(actions, pos);", True),
            ("src/platform/text/TxOffice.cpp", "if (!p.waitForFinished(600000)) {", True),
            ("src/core/zKtl.cpp", "p->waitForFinished();", True),
            ("src/mainwin/DbFiles.cpp", "QSqlQuery q(c);\nok = q.exec();", False),
            ("src/core/zSvr.cpp", "QSqlQuery q(QSqlDatabase::database(m_conn));\nq.exec(sQ);", False),
            ("src/core/zSvr.cpp", "bool execBound(QSqlQuery& q)\n{\n    return q.exec();\n}", False),
            ("src/core/zSvr.cpp", "QSqlQuery(QSqlDatabase::database(m_conn, false)).exec(QStringLiteral(\"x\"));", False),
            ("src/tree/sbTrX.cpp", "// mnPop->exec(QCursor::pos()) would run outside the seam", False),
            ("src/tree/sbTrX.cpp", "/* loop.exec(); */ const char* t = \"p.waitForFinished()\";", False),
            ("src/tree/sbTrX.cpp", "Prompt::PopUp(mnPop, QCursor::pos());", False),
            ("src/tree/sbTrX.cpp", "executeAll(); runner.execute();", False),
            ("src/platform/base/Prompt.cpp", "return menu->exec(at);", False),
            ("src/apps/mivory/main.cpp", "return app.exec();", False),
            ("src/apps/other/main.cpp", "return app.exec();", True),
        ]
        for rel, text, refused in rows:
            with self.subTest(rel=rel, text=text):
                errors = check.loop_errors(rel, text)
                self.assertEqual(bool(errors), refused, errors)

    def test_loops_that_let_events_through(self):
        # (what the function holds, refused?)
        rows = [
            ("bool f()\n{\n    while (!offersPicture())\n"
             "        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);\n    return true;\n}", True),
            ("bool f()\n{\n    const Prompt::Nested run({});\n    while (!run.closed() && !offersPicture())\n"
             "        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);\n    return true;\n}", False),
            ("void f()\n{\n    for (int i = 0; i < n; ++i) {\n        work(i);\n"
             "        QCoreApplication::processEvents();\n    }\n}", True),
            ("void f()\n{\n    do {\n        qApp->processEvents();\n    } while (busy());\n}", True),
            ("void f()\n{\n    while (!run.closed() && (a || b(c)))\n        QCoreApplication::processEvents();\n}", True),
            ("void f()\n{\n    Prompt::Nested run({});\n    while (bRead && !run.closed() && q.next()) {\n"
             "        if (ok(q.value(0)))\n            write();\n"
             "        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);\n    }\n}", False),
            # A Nested of another function does not hold this loop.
            ("void g()\n{\n    Prompt::Nested run({});\n}\n"
             "void f()\n{\n    while (busy())\n        QCoreApplication::processEvents();\n}", True),
            ("namespace A {\nclass B {\n    void f()\n    {\n        const Prompt::Nested run({});\n"
             "        while (busy())\n            qApp->processEvents();\n    }\n};\n}", False),
            # One turn of events after a step is no loop of its own.
            ("void f()\n{\n    ShowMsg(x);\n    QCoreApplication::processEvents();\n}", False),
            ("void f()\n{\n    for (auto& w : all)\n        w->hide();\n    QCoreApplication::processEvents();\n}",
             False),
            ("void f()\n{\n    // while (x) QCoreApplication::processEvents();\n}", False),
        ]
        for text, refused in rows:
            with self.subTest(text=text):
                errors = check.loop_errors("src/imageedit/spImgTab.cpp", text)
                self.assertEqual(bool(errors), refused, errors)
                if refused:
                    self.assertIn("Prompt::Nested", errors[0])

    def test_the_error_names_the_file_line_and_the_helper(self):
        errors = check.loop_errors("src/tree/sbTrX.cpp", "void f()\n{\n    mnPop->exec(QCursor::pos());\n}\n")
        self.assertEqual(len(errors), 1, errors)
        self.assertTrue(errors[0].startswith("src/tree/sbTrX.cpp:3: runs a nested event loop "
                                             "(mnPop->exec(QCursor::pos());)"), errors[0])
        self.assertIn("Prompt::PopUp", errors[0])

    def test_every_allowed_file_is_there(self):
        root = os.path.join(HERE, "..", "..")
        for rel in check.LOOPS_ALLOWED:
            with self.subTest(rel=rel):
                self.assertTrue(os.path.isfile(os.path.join(root, rel)), rel)


if __name__ == "__main__":
    unittest.main()
