#!/usr/bin/env python3
"""Checks that the SQL of each area of the core names only tables within its reach.

A table is owned by the folder of core/ whose sources hold its CREATE TABLE
(db/ keeps schema_meta). Each area's sources are read as the compiler reads
them: comments left out, adjacent string literals joined into one text, raw
strings taken as they stand. In those texts a table is named where SQL puts
one (FROM and its comma list, JOIN, INTO, UPDATE, REFERENCES, CREATE, ALTER
and DROP TABLE, an index's or a trigger's ON, the pragmas that take a table);
SQL comments and SQL string values are left out, CTE names are not tables,
and keywords count only in capitals, as this code writes SQL, so prose such as
"choose one from the list" is never read as SQL. Two more places name a table
for SQL the core builds: a record table's `table = "name"` (db/record_table.hpp)
and the table argument of the database helpers (table_exists, ensure_columns).

The graph file has one line per area, "name: used used ...", as the build
writes it (build/core-areas.txt). A name owned by neither the area itself nor
an area it uses directly fails, as file:line, the table and its owner: the
same rule the include walls keep for headers. A foreign key (REFERENCES) is
read but never fails: it keeps the other table's rows whole without reading
them, and the stored schema fixes where it points. api/, the router, sees every
table; the other folders that are not areas (db/, json/, base/, text/) see
only the tables they create.
"""
import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".cpp", ".hpp", ".h")
ROUTER = "api"

IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_$]*")
RECORD_TABLE = re.compile(r"\btable\s*=\s*$")
ENCODING_PREFIX = re.compile(r"(?<![A-Za-z0-9_])(u8R|uR|UR|LR|R|u8|u|U|L)$")
# A number just read: a quote that follows separates its digits (1'000).
NUMBER_END = re.compile(r"(?<![A-Za-z0-9_])[0-9][A-Za-z0-9_']*$")
# The database helpers that take a table's name: the first argument of
# table_exists, the second of ensure_columns (after the connection).
TABLE_ARGUMENT = re.compile(r"\b(?:ensure_columns(?:_if_table_exists)?\s*\(\s*[A-Za-z_][\w.>-]*\s*,"
                            r"|table_exists\s*\()\s*$")
# Pragmas whose argument is a table.
TABLE_PRAGMAS = {"table_info", "table_xinfo", "foreign_key_list", "index_list", "foreign_key_check"}

# ---- C++: the string literals of a source, joined as the compiler joins them

def cpp_literals(text):
    """(pieces, code_before) for each run of adjacent string literals.

    pieces holds (content, first_line) per literal, an ordinary literal's
    escapes undone; code_before is the code since the literal before the run.
    """
    runs, run, code_before = [], [], ""
    code = []  # the code since the last literal, comments left out
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
            code.append(" ")
        elif c == '"':
            before = "".join(code)
            prefix = ENCODING_PREFIX.search(before)
            prefix = prefix.group(1) if prefix else ""
            before = before[:len(before) - len(prefix)]
            first_line = line
            if prefix.endswith("R"):
                open_paren = text.find("(", i + 1)
                delim = text[i + 1:open_paren]
                close = text.find(")" + delim + '"', open_paren + 1)
                close = n if close < 0 else close
                content = text[open_paren + 1:close]
                line += text.count("\n", i, close)
                i = close + len(delim) + 2
            else:
                j, chars = i + 1, []
                while j < n and text[j] not in '"\n':
                    if text[j] == "\\" and j + 1 < n:
                        chars.append(unescape(text[j + 1]))
                        j += 2
                    else:
                        chars.append(text[j])
                        j += 1
                content = "".join(chars)
                i = j + 1
            if run and not before.strip():
                run.append((content, first_line))
            else:
                if run:
                    runs.append((run, code_before))
                run, code_before = [(content, first_line)], before
            code = []
        elif c == "'" and not NUMBER_END.search("".join(code[-40:])):
            j = i + 1
            while j < n and text[j] not in "'\n":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            code.append("'c'")
        else:
            if c == "\n":
                line += 1
            code.append(c)
            i += 1
    if run:
        runs.append((run, code_before))
    return runs


def unescape(c):
    return {"n": "\n", "t": "\t", "r": "\r"}.get(c, c if c in "\"'\\?" else " ")


# ---- SQL: the names a text puts in a table's place

def sql_tokens(text, lines):
    """(kind, value, line) for each token; comments and string values left out."""
    tokens = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c.isspace():
            i += 1
        elif text.startswith("--", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
        elif c == "'":
            j = i + 1
            while j < n:
                if text[j] == "'":
                    if text.startswith("''", j):
                        j += 2
                        continue
                    break
                j += 1
            tokens.append(("value", "", lines[i]))
            i = j + 1
        elif c in "\"`[":
            close = {"\"": "\"", "`": "`", "[": "]"}[c]
            j = text.find(close, i + 1)
            j = n if j < 0 else j
            tokens.append(("name", text[i + 1:j], lines[i]))
            i = j + 1
        else:
            m = IDENT.match(text, i)
            if m:
                word = m.group(0)
                kind = "word" if word.isupper() else "name"
                tokens.append((kind, word, lines[i]))
                i = m.end()
            else:
                tokens.append(("punct", c, lines[i]))
                i += 1
    return tokens


def is_word(token, *words):
    return token is not None and token[0] == "word" and token[1] in words


def is_name(token):
    """An identifier: a word not all in capitals, or a quoted one."""
    return token is not None and token[0] == "name"


def skip_parens(tokens, k):
    """The index just after the parenthesised group that starts at k."""
    depth = 0
    while k < len(tokens):
        if punct(tokens[k], "("):
            depth += 1
        elif punct(tokens[k], ")"):
            depth -= 1
            if depth == 0:
                return k + 1
        k += 1
    return k


def punct(token, c):
    return token is not None and token[0] == "punct" and token[1] == c


def table_at(tokens, k, function_allowed=False):
    """(name, line, next index) of a table named at k (schema-qualified or not), or None.

    Where a function may stand (FROM, JOIN), a name before "(" is one.
    """
    t = tokens[k] if k < len(tokens) else None
    if not is_name(t):
        return None
    after = tokens[k + 1] if k + 1 < len(tokens) else None
    if punct(after, ".") and k + 2 < len(tokens) and is_name(tokens[k + 2]):
        t, k = tokens[k + 2], k + 2
        after = tokens[k + 1] if k + 1 < len(tokens) else None
    if function_allowed and punct(after, "("):  # json_each(...), pragma_table_info(...)
        return None
    return t[1], t[2], k + 1


def skip_if_exists(tokens, k):
    if is_word(tokens[k] if k < len(tokens) else None, "IF"):
        k += 1
        if is_word(tokens[k] if k < len(tokens) else None, "NOT"):
            k += 1
        if is_word(tokens[k] if k < len(tokens) else None, "EXISTS"):
            k += 1
    return k


def sql_names(tokens):
    """(name, line, how) for each table named; how is the SQL that names it."""
    found, ctes = [], set()
    get = lambda k: tokens[k] if 0 <= k < len(tokens) else None  # noqa: E731
    for k, t in enumerate(tokens):
        if t[0] != "word":
            continue
        w, prev = t[1], get(k - 1)
        if w == "AS" and punct(get(k + 1), "("):
            # name AS ( ... ) or name(columns) AS ( ... ) in a WITH list: a CTE.
            j = k - 1
            if punct(get(j), ")"):
                depth = 0
                while j >= 0:
                    if punct(get(j), ")"):
                        depth += 1
                    elif punct(get(j), "("):
                        depth -= 1
                        if depth == 0:
                            break
                    j -= 1
                j -= 1
            if is_name(get(j)):
                ctes.add(get(j)[1])
        elif w == "FROM":
            j = k + 1
            while j < len(tokens):
                if punct(get(j), "("):
                    j = skip_parens(tokens, j)
                else:
                    named = table_at(tokens, j, function_allowed=True)
                    if named is None:
                        if is_name(get(j)) and punct(get(j + 1), "("):
                            j = skip_parens(tokens, j + 1)
                        else:
                            break
                    else:
                        found.append((named[0], named[1], "FROM"))
                        j = named[2]
                if is_word(get(j), "AS"):
                    j += 1
                if is_name(get(j)):
                    j += 1  # the alias
                if not punct(get(j), ","):
                    break
                j += 1
        elif w in ("JOIN", "INTO", "REFERENCES"):
            named = table_at(tokens, k + 1, function_allowed=(w == "JOIN"))
            if named:
                found.append((named[0], named[1], w))
        elif w == "UPDATE":
            # Not ON CONFLICT ... DO UPDATE, ON UPDATE CASCADE, a trigger's AFTER UPDATE (OF).
            if is_word(prev, "DO", "ON", "BEFORE", "AFTER", "OF"):
                continue
            j = k + 1
            if is_word(get(j), "OR"):
                j += 2
            named = table_at(tokens, j)
            if named:
                found.append((named[0], named[1], "UPDATE"))
        elif w == "TABLE":
            if not is_word(prev, "CREATE", "TEMP", "TEMPORARY", "VIRTUAL", "ALTER", "DROP"):
                continue
            made = is_word(prev, "CREATE", "TEMP", "TEMPORARY")
            how = "CREATE TABLE" if made else prev[1] + " TABLE"
            named = table_at(tokens, skip_if_exists(tokens, k + 1))
            if named:
                found.append((named[0], named[1], how))
        elif w in ("INDEX", "TRIGGER") and is_word(prev, "CREATE", "UNIQUE", "TEMP", "TEMPORARY"):
            # Its table follows the first ON of the statement.
            j = k + 1
            while j < len(tokens) and not is_word(get(j), "ON") and not punct(get(j), ";"):
                j += 1
            if is_word(get(j), "ON"):
                named = table_at(tokens, j + 1)
                if named:
                    found.append((named[0], named[1], w + " ON"))
        elif w == "PRAGMA":
            p = get(k + 1)
            if is_name(p) and p[1] in TABLE_PRAGMAS and punct(get(k + 2), "(") and is_name(
                    get(k + 3)):
                found.append((get(k + 3)[1], get(k + 3)[2], "PRAGMA " + p[1]))
    return [f for f in found if f[0] not in ctes], ctes


def source_names(text):
    """(name, line, how) for every table a C++ source names in its SQL."""
    names = []
    cte_names = set()
    for pieces, code_before in cpp_literals(text):
        joined, lines = [], []
        for content, first_line in pieces:
            line = first_line
            for ch in content:
                joined.append(ch)
                lines.append(line)
                if ch == "\n":
                    line += 1
        content, line = pieces[0]
        if len(pieces) == 1 and IDENT.fullmatch(content):
            if RECORD_TABLE.search(code_before):
                names.append((content, line, "record table"))
            elif TABLE_ARGUMENT.search(code_before):
                helper = TABLE_ARGUMENT.search(code_before).group(0).split("(")[0].strip()
                names.append((content, line, helper))
            continue
        found, ctes = sql_names(sql_tokens("".join(joined), lines))
        names.extend(found)
        cte_names |= ctes
    return [n for n in names if n[0] not in cte_names]


# ---- the check

def read_graph(path):
    graph = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line:
                name, _, uses = line.partition(":")
                graph[name.strip()] = uses.split()
    return graph


def core_sources(core):
    """(folder, path relative to core's parent, text) of every source below core/."""
    for folder in sorted(os.listdir(core)):
        top = os.path.join(core, folder)
        if not os.path.isdir(top):
            continue
        for root, dirs, files in os.walk(top):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(root, name)
                    with open(path, encoding="utf-8") as f:
                        yield folder, os.path.relpath(path, os.path.dirname(core)), f.read()


def check(graph, core):
    """The failures, and how many of them are references outside an area's reach."""
    sources = [(folder, path, source_names(text)) for folder, path, text in core_sources(core)]
    creators = {}
    for folder, path, names in sources:
        for name, line, how in names:
            if how == "CREATE TABLE":
                creators.setdefault(name, {}).setdefault(folder, f"{path}:{line}")
    owners, failures = {}, []
    for name, made_in in creators.items():
        if len(made_in) == 1:
            owners[name] = next(iter(made_in))
        else:
            failures.append(f"{name} is created by more than one folder: " +
                            ", ".join(sorted(made_in.values())))
    # The layers below the areas (db/ and the folders beside it) are every area's.
    below = {folder for folder, _, _ in sources if folder not in graph and folder != ROUTER}
    references = 0
    for folder, path, names in sources:
        if folder == ROUTER:
            continue
        reach = {folder} | (set(graph[folder]) | below if folder in graph else set())
        for name, line, how in names:
            if how == "REFERENCES":
                continue
            owner = owners.get(name)
            if owner is not None and owner not in reach:
                references += 1
                failures.append(f"{path}:{line}: {how} {name}: owned by {owner}, outside "
                                f"the reach of {folder}")
    return failures, references


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("graph")
    parser.add_argument("--core", required=True, help="the core/ folder")
    args = parser.parse_args()
    failures, references = check(read_graph(args.graph), args.core)
    for failure in failures:
        print(failure)
    if references:
        print(f"{references} references to tables outside the reach of their area")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
