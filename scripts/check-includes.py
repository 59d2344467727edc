#!/usr/bin/env python3
"""Fails when a folder includes a header of a library it does not declare.

Each source folder's CMakeLists.txt declares its libraries in
mv_add_library(<name> PUBLIC ... PRIVATE ...). A folder may include the headers of
its own library and of the libraries it names there; a header (.h) may only include
those it names PUBLIC, since its includers get them too. Qt headers count for the Qt
module that holds them (a module brings the modules it is built on), and the other
outside headers for the package that provides them.

Test folders (mv_add_tests(DEPS ...)) and the benchmarks may also use what their
libraries pass on publicly; set(<file>_LIBS ...) in a test folder names the
libraries of one file there instead (a header-only fixture for the tests that link them).

It also refuses a statement that inserts, updates or deletes page rows (msDoc) in
any source file but the one page-row writer (PAGE_ROW_WRITERS), the writer's scope
elsewhere, and table models.

It also holds docs/ARCHITECTURE.md to the build: the table between the markers
"<!-- dependency table -->" and "<!-- end of dependency table -->" must be the one
this script prints with --table (run it with --write-table to bring the page up to date).

Usage: check-includes.py SOURCE_DIR QT_HEADER_DIR [--table | --write-table]
"""
import os
import re
import sys

# Qt modules and the modules their own headers bring along.
QT_BASE = {
    "Core": set(),
    "Gui": {"Core"},
    "Widgets": {"Gui", "Core"},
    "PrintSupport": {"Widgets", "Gui", "Core"},
    "Svg": {"Gui", "Core"},
    "Sql": {"Core"},
    "Network": {"Core"},
    "Test": {"Core"},
}
# Outside headers that are not Qt's, by the package target that provides them; a
# name ending in "/" stands for every header of that folder. An outside header
# that is neither here, nor Qt's, nor the system's is refused until it is named.
PACKAGES = {
    "Magick++.h": "PkgConfig::MAGICKPP",
    "zip.h": "PkgConfig::LIBZIP",
    "zlib.h": "PkgConfig::ZLIB",
    "openssl/evp.h": "PkgConfig::LIBCRYPTO",
    "sane/sane.h": "PkgConfig::SANE",
    "sane/saneopts.h": "PkgConfig::SANE",
    "sqlite3.h": "PkgConfig::SQLITE3",
    "unicode/": "ICU::uc",
    "jemalloc/": "PkgConfig::JEMALLOC",
    "private/": "Qt6::GuiPrivate",
}
# Targets that stand for one package: declaring any of them declares the package.
SAME_PACKAGE = {"ICU::i18n": "ICU::uc"}

# The system's own headers, which every folder may include: the C++ library, the
# C library and the POSIX and Linux headers the tree uses.
CPP_LIBRARY = set("""
    algorithm any array atomic barrier bit bitset cassert cctype cerrno cfloat charconv chrono cinttypes climits
    clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp csignal cstdarg cstddef
    cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution filesystem format
    forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream iterator latch
    limits list locale map memory memory_resource mutex new numbers numeric optional ostream queue random ranges
    ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept
    stop_token streambuf string string_view syncstream system_error thread tuple type_traits typeindex typeinfo
    unordered_map unordered_set utility valarray variant vector version
""".split())
SYSTEM_HEADERS = {"unistd.h", "fcntl.h", "utime.h", "spawn.h", "dlfcn.h", "iconv.h", "errno.h", "signal.h",
                  "pwd.h", "dirent.h", "poll.h", "time.h"}
SYSTEM_FOLDERS = ("sys/", "linux/")


def is_system_header(inc):
    return inc in CPP_LIBRARY or inc in SYSTEM_HEADERS or inc.startswith(SYSTEM_FOLDERS)


def package_of(inc):
    """The package target of an outside header, or None when no package is named for it."""
    if inc in PACKAGES:
        return PACKAGES[inc]
    folder = inc.split("/")[0] + "/"
    return PACKAGES.get(folder) if "/" in inc else None


INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
CALL = re.compile(r'\b(mv_add_library|mv_add_tests)\s*\(([^)]*)\)', re.S)
PROGRAM = re.compile(r'\bmv_program\s*\([^)]*?\bLIBS\b([^)]*)\)', re.S)
FILE_LIBS = re.compile(r'\bset\s*\(\s*(\w+)_LIBS\s+([^)]*)\)', re.S)
LINK = re.compile(r'\btarget_link_libraries\s*\(\s*(\S+)\s+([^)]*)\)', re.S)


def words(text):
    return [w for w in re.sub(r'#[^\n]*', '', text).split()]


def qt_module_index(qt_dir):
    index = {}
    for module in QT_BASE:
        folder = os.path.join(qt_dir, "Qt" + module)
        if os.path.isdir(folder):
            for name in os.listdir(folder):
                index.setdefault(name, module)
    return index


class Folder:
    def __init__(self, path, target, public, private, is_test):
        self.path, self.target = path, target
        self.public, self.private = set(public), set(private)
        self.is_test = is_test
        self.per_file = {}

    def declared(self):
        return self.public | self.private


def parse_folder(src_root, path):
    with open(os.path.join(path, "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r'#[^\n]*', '', text)
    m = CALL.search(text)
    if not m:
        return None
    args = words(m.group(2))
    is_test = m.group(1) == "mv_add_tests"
    target = None if is_test else args.pop(0)
    public, private, mode = [], [], None
    for w in args:
        if w in ("PUBLIC", "PRIVATE", "DEPS", "LABELS", "TIMEOUT", "WINDOWS", "WINDOW_TESTS", "OFFSCREEN_TESTS"):
            mode = w
        elif mode in ("PUBLIC", "DEPS"):
            public.append(w)
        elif mode == "PRIVATE":
            private.append(w)
    folder = Folder(path, target, public, private, is_test)
    if is_test:
        # A header-only helper of a test folder may name its own libraries.
        folder.per_file = {m.group(1): set(m.group(2).split()) for m in FILE_LIBS.finditer(text)}
    return folder


def parse_program(path):
    """A folder of programs: what mv_program(... LIBS ...), target_link_libraries or
    set(<file>_LIBS ...) name counts as declared; a set() holds for its file only."""
    with open(os.path.join(path, "CMakeLists.txt"), encoding="utf-8") as f:
        text = re.sub(r'#[^\n]*', '', f.read())
    deps, per_file = set(), {}
    for m in LINK.finditer(text):
        deps |= {w for w in m.group(2).split() if w not in ("PUBLIC", "PRIVATE", "INTERFACE")}
    for m in PROGRAM.finditer(text):
        deps |= set(m.group(1).split())
    for m in FILE_LIBS.finditer(text):
        per_file[m.group(1)] = set(m.group(2).split())
    deps = {d for d in deps if not d.startswith("$")}
    if not deps and not per_file:
        return None
    folder = Folder(path, None, deps, [], True)
    folder.per_file = per_file
    return folder


TABLE_START = "<!-- dependency table -->"
TABLE_END = "<!-- end of dependency table -->"


def short_name(target):
    if target.startswith("Qt6::"):
        return "Qt " + target[5:]
    if target.startswith("PkgConfig::"):
        return {"MAGICKPP": "Magick++", "LIBZIP": "libzip", "ZLIB": "zlib", "SANE": "SANE", "LIBCRYPTO": "libcrypto",
                "SQLITE3": "SQLite", "JEMALLOC": "jemalloc"}.get(
            target[11:], target[11:])
    if target.startswith("ICU::"):
        return "ICU"
    return "`" + target + "`"


def dependency_table(src_root, folders):
    """What each library may include, as its CMakeLists.txt declares it: our own
    libraries first, then Qt modules and outside packages."""
    rows = ["| library | folder | may include |", "|---|---|---|"]
    for f in folders:
        if not f.target:
            continue
        deps = sorted(f.declared(), key=lambda t: (("::" in t), t.lower()))
        names = []
        for d in deps:
            n = short_name(d)
            if n not in names:
                names.append(n)
        folder = os.path.relpath(f.path, src_root)
        rows.append(f"| `{f.target}` | `{folder}` | {', '.join(names) or 'nothing'} |")
    return "\n".join(rows) + "\n\n" + outside_table(src_root, folders)


def outside_table(src_root, folders):
    """Each outside header the check knows, with the library folders that may include it."""
    rows = ["| outside header | package | folders that may include it |", "|---|---|---|"]
    for inc, package in sorted(PACKAGES.items(), key=lambda p: p[0].lower()):
        users = [os.path.relpath(f.path, src_root) for f in folders
                 if f.target and package in {SAME_PACKAGE.get(t, t) for t in f.declared()}]
        shown = f"`<{inc}…>`" if inc.endswith("/") else f"`<{inc}>`"
        where = ", ".join(f"`{u}`" for u in users) or "none (linked only)"
        rows.append(f"| {shown} | {short_name(package)} | {where} |")
    return "\n".join(rows) + "\n"


def page_table(src_root):
    path = os.path.join(src_root, "docs", "ARCHITECTURE.md")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    start, end = text.find(TABLE_START), text.find(TABLE_END)
    if start < 0 or end < start:
        return path, text, None
    return path, text, text[start + len(TABLE_START):end].strip("\n") + "\n"


def check_page(src_root, folders, mode):
    table = dependency_table(src_root, folders)
    if mode == "--table":
        print(table, end="")
        return 0
    path, text, current = page_table(src_root)
    if mode == "--write-table":
        if current is None:
            print(f"{path}: the dependency table markers are missing", file=sys.stderr)
            return 1
        start, end = text.find(TABLE_START), text.find(TABLE_END)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text[:start + len(TABLE_START)] + "\n" + table + text[end:])
        return 0
    if current != table:
        print(f"{os.path.relpath(path, src_root)}: its dependency table differs from what the folders' "
              f"CMakeLists.txt declare; run scripts/check-includes.py {src_root} <qt headers> --write-table "
              f"and review the page. The build says:\n{table}", file=sys.stderr)
        return 1
    return 0


class Rules:
    """What the tree knows: which library owns each header folder, the Qt module of
    each Qt header, the libraries each test fixture needs, and what libraries pass on."""

    def __init__(self, owner, qt_index, fixtures, public_of):
        self.owner, self.qt_index, self.fixtures, self.public_of = owner, qt_index, fixtures, public_of

    def closure(self, targets):
        seen, todo = set(), list(targets)
        while todo:
            t = todo.pop()
            if t in seen:
                continue
            seen.add(t)
            todo.extend(self.public_of.get(t, ()))
        return seen

    def qt_module(self, inc):
        top = inc.split("/")[0]
        return self.qt_index.get(inc) or (top[2:] if top in ("Qt" + m for m in QT_BASE) else None)

    def needs(self, text):
        """The libraries, Qt modules and packages a file's includes name."""
        found = set()
        for m in INCLUDE.finditer(text):
            kind, inc = m.groups()
            if kind == '"':
                folder = os.path.dirname(inc)
                if folder in self.owner:
                    found.add(self.owner[folder])
            elif self.qt_module(inc):
                found.add("Qt6::" + self.qt_module(inc))
            elif package_of(inc):
                found.add(package_of(inc))
        return found

    def judge(self, kind, inc, allowed, may_use_fixtures):
        """What is wrong with one include in a file that may include `allowed`: None when
        nothing, else (targets it needs and the file may not include, or a refusal)."""
        if kind == '"':
            return self.judge_quoted(inc, allowed, may_use_fixtures)
        module = self.qt_module(inc)
        if module:
            return None if module in qt_allowed(allowed) else ({"Qt6::" + module}, None)
        package = package_of(inc)
        if package:
            declared = {SAME_PACKAGE.get(t, t) for t in allowed}
            return None if package in declared else ({package}, None)
        if is_system_header(inc):
            return None
        return (set(), "is an outside header of no package the include check knows: name its package in "
                       "scripts/check-includes.py and declare it where it is used")

    def judge_quoted(self, inc, allowed, may_use_fixtures):
        if inc.startswith(("../", "./")) or "/../" in inc or "/./" in inc:
            return (set(), 'climbs folders with "../": name the header from its library\'s folder '
                           '(or tests/<folder>/ for a test fixture)')
        folder = os.path.dirname(inc)
        if not folder:
            return None
        if folder in self.owner:
            need = self.owner[folder]
            return None if need in allowed else ({need}, None)
        if inc in self.fixtures:
            if not may_use_fixtures:
                return (set(), "is a test fixture, which only tests and benchmarks may include")
            qt = qt_allowed(allowed)
            missing = {t for t in self.fixtures[inc]
                       if t not in allowed and not (t.startswith("Qt6::") and t[5:] in qt)}
            return (missing, None) if missing else None
        return (set(), "names a folder that is no library's and no test fixture's")


def qt_allowed(targets):
    mods = set()
    for t in targets:
        if t.startswith("Qt6::"):
            mod = t[5:]
            mods |= {mod} | QT_BASE.get(mod, set())
    return mods


def find_folders(src_root):
    folders = []
    for base in ("src", "tests", "bench"):
        for dirpath, dirnames, filenames in os.walk(os.path.join(src_root, base)):
            dirnames.sort()
            if "CMakeLists.txt" not in filenames:
                continue
            folder = parse_folder(src_root, dirpath) or parse_program(dirpath)
            if folder:
                folders.append(folder)
    return folders


def make_rules(src_root, qt_dir, folders):
    owner, public_of, fixtures = {}, {}, {}
    for f in folders:
        if f.target:
            owner[os.path.relpath(f.path, os.path.join(src_root, "src"))] = f.target
            public_of[f.target] = f.public
    support = parse_program(os.path.join(src_root, "tests", "support"))
    public_of["mv_testsupport"] = support.public if support else set()
    rules = Rules(owner, qt_module_index(qt_dir), fixtures, public_of)
    # A test fixture (a header of a test folder) needs what it includes itself.
    for f in folders:
        if f.is_test:
            for name in os.listdir(f.path):
                if name.endswith(".h"):
                    with open(os.path.join(f.path, name), encoding="utf-8", errors="replace") as fh:
                        text = fh.read()
                    fixtures[os.path.relpath(os.path.join(f.path, name), src_root)] = rules.needs(text)
    return rules


def file_errors(rules, f, name, text, src_root):
    header = name.endswith(".h")
    if f.is_test:
        stem = os.path.splitext(name)[0]
        allowed = rules.closure(f.per_file.get(stem, f.declared()) | {"mv_testsupport"})
    else:
        allowed = {f.target} | (f.public if header else f.declared())
    rel = os.path.relpath(os.path.join(f.path, name), src_root)
    errors = []
    for m in INCLUDE.finditer(text):
        kind, inc = m.groups()
        verdict = rules.judge(kind, inc, allowed, f.is_test)
        if verdict is None:
            continue
        needs, refusal = verdict
        if refusal:
            errors.append(f"{rel}: includes {inc}, which {refusal}")
        for need in sorted(needs):
            how = "PUBLIC " if header and not f.is_test and need in f.private else ""
            errors.append(f"{rel}: includes {inc} of {need}, which {os.path.relpath(f.path, src_root)}"
                          f"/CMakeLists.txt does not declare {how}".rstrip())
    return errors


# The one file that may write page rows: every other writer goes through it,
# so each write of a page names the version it read. The database layer refuses
# such a statement at run time however it is spelt; this check is the early
# warning, on the text of the sources.
PAGE_ROW_WRITERS = {"src/core/zDocRow.cpp"}
_GAP = r'[\s"\\`\[\]\']'  # blanks, quotes and the ends of split literals
PAGE_ROW = re.compile(rf'\b(?:(?:insert(?:{_GAP}+or{_GAP}+\w+)?|replace){_GAP}+into'
                      rf'|update(?:{_GAP}+or{_GAP}+\w+)?(?:{_GAP}+only)?'
                      rf'|delete{_GAP}+from(?:{_GAP}+only)?)'
                      rf'{_GAP}+(?:\w+{_GAP}*\.{_GAP}*)?msdoc\b', re.I)
# The scope that opens page-row writes is zDocRow's own (zSvr counts it); a
# table model writes rows past the database layer.
PAGE_ROW_SCOPE = re.compile(r'\bzDocRow\s*::\s*Scope\b')
PAGE_ROW_SCOPE_HOLDERS = {"src/core/zDocRow.cpp", "src/core/zSvr.h"}
TABLE_MODEL = re.compile(r'\bQSql(?:Relational)?TableModel\b')


def page_row_errors(rel, text):
    """A line for each page-row statement of a file that is not the page-row
    writer, each use of its scope elsewhere and each table model."""
    def line(m):
        return text.count(chr(10), 0, m.start()) + 1
    errors = []
    if rel not in PAGE_ROW_WRITERS:
        errors += [f"{rel}:{line(m)}: writes page rows "
                   f"(\"{' '.join(m.group(0).replace(chr(34), ' ').split())}\"); write them through zDocRow"
                   for m in PAGE_ROW.finditer(text)]
    if rel not in PAGE_ROW_SCOPE_HOLDERS:
        errors += [f"{rel}:{line(m)}: opens page-row writes (zDocRow::Scope) outside zDocRow; "
                   f"write page rows through zDocRow's functions" for m in PAGE_ROW_SCOPE.finditer(text)]
    errors += [f"{rel}:{line(m)}: a table model writes rows past the database layer; read through zSvr "
               f"and write page rows through zDocRow" for m in TABLE_MODEL.finditer(text)]
    return sorted(errors, key=lambda e: int(e.split(":")[1]))


# Nested event loops run through the prompt seam's helper (Prompt::Nested and its
# forms PopUp, Wait, WaitFor, Exec), which the end of a session can close. The
# files where a loop may be run directly, each with why.
LOOPS_ALLOWED = {
    "src/platform/base/Prompt.cpp": "the helper itself",
    "src/apps/mivory/main.cpp": "the program's main loop",
    "src/apps/fotrel/main.cpp": "the program's main loop",
}
LOOP_CALL = re.compile(r'\b(?:QEventLoop|QMenu|QDialog)::exec\s*\(|\bwaitForFinished\s*\(|'
                       r'(\)|\w+)\s*(?:\.|->)\s*exec\s*\(')
SQL_QUERY = re.compile(r'\bQSqlQuery\s*&?\s*(\w+)')
COMMENT_OR_TEXT = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


PROCESS_EVENTS = re.compile(r'\bprocessEvents\s*\(')
NOT_A_FUNCTION = re.compile(r'^\s*(?:namespace|class|struct|union|enum|extern)\b')


def ends_with_loop_head(s):
    """Whether a text ends with a loop's head: while (...), for (...) or do."""
    s = s.rstrip()
    if re.search(r'\bdo$', s):
        return True
    if not s.endswith(')'):
        return False
    depth = 0
    for i in range(len(s) - 1, -1, -1):
        if s[i] == ')':
            depth += 1
        elif s[i] == '(':
            depth -= 1
            if depth == 0:
                return re.search(r'\b(?:while|for)\s*$', s[:i]) is not None
    return False


def head_before(code, pos):
    """The text of the statement or block head that ends at pos (a for's own
    semicolons, inside its parentheses, do not end it)."""
    depth = 0
    for i in range(pos - 1, -1, -1):
        c = code[i]
        if c == ')':
            depth += 1
        elif c == '(':
            depth -= 1
        elif c in ';{}' and depth <= 0:
            return code[i + 1:pos]
    return code[:pos]


def event_wait_errors(rel, code, text):
    """A loop that lets events through (processEvents) is a nested run too: the
    end of a session could run inside it and take away what the loop's code
    uses. Its function runs it under a Prompt::Nested, which the end waits for."""
    errors = []
    for m in PROCESS_EVENTS.finditer(code):
        braces = []
        for i, c in enumerate(code[:m.start()]):
            if c == '{':
                braces.append(i)
            elif c == '}' and braces:
                braces.pop()
        # The loop's body is a block, or the one statement after its head.
        call_head = re.sub(r'[\w:.>\s-]*$', '', head_before(code, m.start()))
        in_loop = ends_with_loop_head(call_head) or any(ends_with_loop_head(head_before(code, b)) for b in braces)
        if not in_loop:
            continue
        body = next((b for b in braces if not NOT_A_FUNCTION.match(head_before(code, b))), 0)
        if re.search(r'\bNested\b', code[body:m.start()]):
            continue
        line_no = code.count("\n", 0, m.start()) + 1
        errors.append(f"{rel}:{line_no}: lets events through in a loop ({text.splitlines()[line_no - 1].strip()}); "
                      f"run the loop under a Prompt::Nested (platform/base/PromptRun.h), which the end of a "
                      f"session waits for and closes")
    return errors


def loop_errors(rel, text):
    """The lines of one source file that run a nested event loop outside the helper:
    exec() of anything but a database query, waitForFinished(), and a loop that
    lets events through outside a Prompt::Nested."""
    if rel in LOOPS_ALLOWED:
        return []
    code = COMMENT_OR_TEXT.sub(lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text)
    queries = set(SQL_QUERY.findall(code))
    errors = []
    for m in LOOP_CALL.finditer(code):
        line_no = code.count("\n", 0, m.start()) + 1
        line = code.splitlines()[line_no - 1]
        receiver = m.group(1)
        if receiver in queries or (receiver == ")" and "QSqlQuery(" in line):
            continue
        errors.append(f"{rel}:{line_no}: runs a nested event loop ({text.splitlines()[line_no - 1].strip()}); "
                      f"run it through Prompt::PopUp, Wait, WaitFor, Exec or Nested (platform/base/PromptRun.h), "
                      f"which the end of a session can close")
    return errors + event_wait_errors(rel, code, text)


def source_files(src_root):
    """Each source file under src/: its path from the top and its text."""
    for dirpath, dirnames, filenames in os.walk(os.path.join(src_root, "src")):
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith((".cpp", ".h")):
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as fh:
                    yield os.path.relpath(path, src_root), fh.read()


def page_row_check(src_root):
    return [e for rel, text in source_files(src_root) for e in page_row_errors(rel, text)]


def source_loop_errors(src_root):
    return [e for rel, text in source_files(src_root) for e in loop_errors(rel, text)]


def main():
    src_root, qt_dir = sys.argv[1], sys.argv[2]
    mode = sys.argv[3] if len(sys.argv) > 3 else None
    folders = find_folders(src_root)
    if mode:
        return check_page(src_root, folders, mode)
    rules = make_rules(src_root, qt_dir, folders)
    errors = []
    for f in folders:
        for name in sorted(os.listdir(f.path)):
            if name.endswith((".cpp", ".h")):
                with open(os.path.join(f.path, name), encoding="utf-8", errors="replace") as fh:
                    errors += file_errors(rules, f, name, fh.read(), src_root)
    for e in errors:
        print(e, file=sys.stderr)
    if errors:
        print(f"include check: {len(errors)} undeclared or refused include(s)", file=sys.stderr)
        return 1
    rows = page_row_check(src_root)
    for e in rows:
        print(e, file=sys.stderr)
    if rows:
        print(f"page-row check: {len(rows)} page-row statement(s) outside {', '.join(sorted(PAGE_ROW_WRITERS))}",
              file=sys.stderr)
        return 1
    loops = source_loop_errors(src_root)
    for e in loops:
        print(e, file=sys.stderr)
    if loops:
        print(f"loop check: {len(loops)} nested event loop(s) outside the prompt seam", file=sys.stderr)
        return 1
    return check_page(src_root, folders, None)


if __name__ == "__main__":
    sys.exit(main())
