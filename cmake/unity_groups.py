#!/usr/bin/env python3
"""Splits the sources of one target into unity batches (see cmake/unity.cmake).

Usage: unity_groups.py <batch size> <file>...
Prints one line per file: "<batch number> <file>".

Files that are compiled together see each other's file-local names: two
files that both define `makeSale()` in an anonymous namespace (or as a
static function, or a namespace-scope constant) would clash. This script
reads the names each file defines at namespace scope with internal linkage,
the macros it leaves defined and the type registrations (Q_DECLARE_METATYPE
and the like) it makes, and never batches a file with another that names
one of them anywhere. It reads C++ roughly, not as a compiler does; what it misses
shows up as a compile error ("redefinition of ...") in the unity build.
"""

import os
import re
import sys

TOKEN = re.compile(r"""
    (?P<raw>R"(?P<delim>[^(\s]*)\((?:.|\n)*?\)(?P=delim)")
  | (?P<str>"(?:\\.|[^"\\\n])*")
  | (?P<chr>'(?:\\.|[^'\\\n])*')
  | (?P<id>[A-Za-z_]\w*)
  | (?P<num>\d[\w.']*)
  | (?P<op>::|->|[{}()\[\];=<>,:*&~!+\-/%^|?.])
  | (?P<other>\S)
""", re.VERBOSE)

KEYWORDS = {
    "const", "constexpr", "consteval", "constinit", "static", "inline", "extern", "thread_local",
    "volatile", "mutable", "unsigned", "signed", "int", "long", "short", "char", "bool", "double",
    "float", "void", "auto", "typename", "template", "struct", "class", "enum", "union", "using",
    "typedef", "operator", "noexcept", "override", "final", "return", "namespace", "decltype",
    "explicit", "friend", "virtual", "public", "private", "protected", "sizeof", "alignas",
    "co_await", "co_return", "new", "delete", "this", "true", "false", "nullptr", "default",
}


def strip_comments(text):
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "/" and text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif c == "/" and text.startswith("/*", i):
            j = text.find("*/", i + 2)
            out.append(" ")
            i = n if j < 0 else j + 2
        elif c == '"' or c == "'":
            # Copy a literal whole so that "//" inside it stays.
            m = TOKEN.match(text, i) if c == '"' and i > 0 and text[i - 1] == "R" else None
            if m is None:
                j = i + 1
                while j < n and text[j] != c and text[j] != "\n":
                    j += 2 if text[j] == "\\" else 1
                j += 1
            else:
                j = m.end()
            out.append(text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def split_preprocessor(text):
    """Returns the code without directives, and the macros left defined."""
    lines = text.replace("\\\n", " ").split("\n")
    code, defined = [], []
    for line in lines:
        s = line.strip()
        if s.startswith("#"):
            m = re.match(r"#\s*(define|undef)\s+(\w+)", s)
            if m and m.group(1) == "define":
                defined.append(m.group(2))
            elif m:
                defined = [d for d in defined if d != m.group(2)]
            code.append("")
        else:
            code.append(line)
    return "\n".join(code), set(defined)


def tokens(code):
    for m in TOKEN.finditer(code):
        kind = m.lastgroup
        if kind == "delim":
            kind = "raw"
        yield kind, m.group(0)


def declared_name(stmt):
    """The name a namespace-scope declaration or definition introduces."""
    ids = [(i, t) for i, (k, t) in enumerate(stmt) if k == "id"]
    if not ids:
        return []
    texts = [t for _, t in stmt]
    # struct X, class X, enum [class] X, union X, using X = ..., namespace alias
    for i, (k, t) in enumerate(stmt):
        if t in ("struct", "class", "union", "enum"):
            rest = [u for kk, u in stmt[i + 1:] if kk == "id" and u not in ("class", "struct")]
            return rest[:1]
        if t == "using" and i + 2 < len(stmt) and stmt[i + 2][1] == "=":
            return [stmt[i + 1][1]]
        if t == "typedef":
            rest = [u for kk, u in stmt if kk == "id"]
            return rest[-1:]
        if t in ("=", "(", "[", "{", ";", ":"):
            break
    # A macro invocation such as Q_DECLARE_METATYPE(X) or Q_LOGGING_CATEGORY(lc, "...").
    first = stmt[0][1]
    if re.fullmatch(r"[A-Z][A-Z0-9_]+", first) and len(stmt) > 1 and stmt[1][1] == "(":
        names = ["%s(%s)" % (first, "".join(texts[2:]).rstrip(";").rstrip(")"))]
        if len(stmt) > 3 and stmt[2][0] == "id" and stmt[3][1] in (",", ")"):
            names.append(stmt[2][1])
        return names
    # Otherwise the identifier before the first '(', '=', '{', '[' or ';'
    # outside template arguments: a function's or a variable's name.
    angle = 0
    prev = None
    for k, t in stmt:
        if t == "<":
            angle += 1
        elif t == ">" and angle:
            angle -= 1
        elif angle == 0 and t in ("(", "=", "{", "[", ";"):
            break
        elif k == "id" and t not in KEYWORDS:
            prev = t
        if t == "operator":
            return []
    return [prev] if prev else []


def file_names(path):
    """(names with internal linkage, macros left defined, all identifiers) of a file."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = strip_comments(f.read())
    code, macros = split_preprocessor(text)
    # What the project's headers this file includes declare is visible to the
    # files after it in a batch: count their names as this file's too.
    header_names = set()
    for inc in re.findall(r'^\s*#\s*include\s+"([^"]+)"', text, re.M):
        header = find_header(path, inc)
        if header:
            with open(header, encoding="utf-8", errors="replace") as f:
                header_code, _ = split_preprocessor(strip_comments(f.read()))
            header_names |= {t for k, t in tokens(header_code) if k == "id"}
    local = set()
    identifiers = set()
    stack = []          # 'anon', 'ns', 'extern' or 'block' per open brace
    stmt = []
    pending_ns = None   # 'anon' or 'ns' when the tokens so far open a namespace
    toks = list(tokens(code))
    i = 0
    while i < len(toks):
        kind, t = toks[i]
        if kind == "id":
            identifiers.add(t)
        at_ns_scope = all(s != "block" for s in stack)
        if not at_ns_scope:
            if t == "{":
                stack.append("block")
            elif t == "}":
                stack.pop()
                if all(s != "block" for s in stack):
                    # The end of a function body or a class: the statement ends
                    # here unless a ';' or an initializer follows.
                    if i + 1 < len(toks) and toks[i + 1][1] == ";":
                        i += 1
                    record(stmt, stack, local)
                    stmt = []
            i += 1
            continue
        if t == "namespace" and not stmt:
            j = i + 1
            name = []
            while j < len(toks) and toks[j][1] not in ("{", ";", "="):
                name.append(toks[j][1])
                j += 1
            if j < len(toks) and toks[j][1] == "{":
                stack.append("anon" if not name or name == ["inline"] else "ns")
                i = j + 1
                continue
        if t == "extern" and not stmt and i + 2 < len(toks) and toks[i + 1][0] == "str" and toks[i + 2][1] == "{":
            stack.append("extern")
            i += 3
            continue
        if t == "}" and not stmt:
            if stack:
                stack.pop()
            i += 1
            continue
        stmt.append((kind, t))
        if t == ";":
            record(stmt, stack, local)
            stmt = []
        elif t == "{":
            # A function body, a class body or a braced initializer.
            stack.append("block")
        elif t == ")" and stmt and re.fullmatch(r"[A-Z][A-Z0-9_]+", stmt[0][1]) and paren_depth(stmt) == 0:
            # A macro invocation at namespace scope ends without a ';'.
            nxt = toks[i + 1][1] if i + 1 < len(toks) else ""
            if nxt != ";" and nxt != "{":
                record(stmt, stack, local)
                stmt = []
        i += 1
    return local, macros, identifiers | header_names


def find_header(path, inc):
    """The file a quoted include names: beside the file, or under src/ or tests/."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    for base in (os.path.dirname(os.path.abspath(path)), os.path.join(root, "src"), os.path.join(root, "tests")):
        candidate = os.path.join(base, inc)
        if os.path.isfile(candidate) and not inc.endswith(".moc"):
            return candidate
    return None


def paren_depth(stmt):
    d = 0
    for _, t in stmt:
        if t == "(":
            d += 1
        elif t == ")":
            d -= 1
    return d


def record(stmt, stack, local):
    if stmt and stmt[-1][1] == "{":
        stmt = stmt[:-1]
    if not stmt:
        return
    texts = [t for _, t in stmt]
    internal = (
        "anon" in stack
        or texts[0] == "static"
        or (("const" in texts[:3] or "constexpr" in texts[:3]) and "(" not in texts[:texts.index("=")] if "=" in texts else False)
        or re.fullmatch(r"[A-Z][A-Z0-9_]+", texts[0]) is not None
    )
    if texts[0] in ("using", "template") and texts[1:2] == ["namespace"]:
        return
    if not internal:
        return
    for name in declared_name(stmt):
        local.add(name)


def main():
    size = int(sys.argv[1])
    files = sys.argv[2:]
    info = {f: file_names(f) for f in files}
    batches = []        # [files, names, macros, identifiers]
    for f in files:
        local, macros, idents = info[f]
        for b in batches:
            if len(b[0]) >= size:
                continue
            # A name one file defines for itself must not appear at all in
            # another: a helper `count()` in one file would make another's
            # call of a header's `count()` ambiguous.
            if local & b[3] or idents & b[1] or b[2] & idents:
                continue
            b[0].append(f)
            b[1] |= local
            b[2] |= macros
            b[3] |= idents
            break
        else:
            batches.append([[f], set(local), set(macros), set(idents)])
    for n, b in enumerate(batches):
        for f in b[0]:
            print(n, f)


if __name__ == "__main__":
    main()
