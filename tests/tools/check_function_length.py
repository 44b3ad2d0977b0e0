#!/usr/bin/env python3
"""Fails when a function in src is longer than MAX_LINES lines.

A function is counted from the first line of its signature to its closing brace, blank lines and
comments included. Tables of data (a brace that follows "=", an enum) are not functions and are not
counted; a lambda or a local class is part of the function that holds it. A function that is still
long on purpose is named in ALLOWED with the reason; the list is meant to shrink.

Usage: check_function_length.py <project root>
       check_function_length.py --self-test
"""

import pathlib
import re
import sys
import tempfile

MAX_LINES = 80

# Functions allowed beyond the limit for now, by their qualified name, each with why.
ALLOWED = {
    # The parameter form of the main window: it becomes a loop over the model catalogue.
    "stkFrameMain::ExtractParamsFromGui": "the form becomes a loop over the model catalogue",
    "stkFrameMain::SetParamsToGui": "the form becomes a loop over the model catalogue",
}

CONTAINER = re.compile(r"\b(namespace|class|struct|union|extern)\b")
ACCESS = re.compile(r"^\s*(public|private|protected)\s*:(?!:)")
CONTROL = re.compile(r"^\s*(if|for|while|switch|catch|do|else|try)\b")
NAME = re.compile(r"((?:[A-Za-z_~][A-Za-z_0-9]*\s*::\s*)*~?[A-Za-z_][A-Za-z_0-9]*|operator\s*[^\s(]+)\s*\($")


def strip(text):
    """The text with comments, string and character literals and preprocessor lines blanked out,
    line breaks kept."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("".join("\n" if ch == "\n" else " " for ch in text[i:end]))
            i = end
            continue
        m = re.match(r'R"([^(\s]*)\(', text[i:i + 20])
        if m and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            end = text.find(")" + m.group(1) + '"', i)
            end = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + "".join("\n" if ch == "\n" else " " for ch in text[i + 2:end]))
            i = end
            continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * max(0, j - i - 1) + c)
            i = j + 1
            continue
        if c == "\n":
            line_start = True
        out.append(c)
        i += 1
    return "".join(out)


def functions(text):
    """(name, first line, last line) of every function defined in the text (1-based lines)."""
    code = strip(text)
    found = []
    # Each open brace: "container" (namespace, class...), "function", "block" (inside a function)
    # or "data" (an initializer, an enum).
    stack = []
    head_start = 0  # where the text before the next brace begins
    i = 0
    while i < len(code):
        c = code[i]
        if c in ";":
            if not any(kind in ("data",) for kind, *_ in stack):
                head_start = i + 1
        elif c == "{":
            head = code[head_start:i]
            inside = next((kind for kind, *_ in reversed(stack) if kind != "container"), None)
            if inside in ("function", "block", "data"):
                stack.append(("block" if inside != "data" else "data", 0, ""))
            else:
                stack.append(classify(code, head_start, head))
            head_start = i + 1
        elif c == "}":
            if stack:
                kind, start, name = stack.pop()
                if kind == "function":
                    found.append((name, start, code.count("\n", 0, i) + 1))
            head_start = i + 1
        i += 1
    return found


def classify(code, head_start, head):
    body = ACCESS.sub("", head)
    if not body.strip():
        return ("block", 0, "")
    offset = head_start + (len(head) - len(body)) + (len(body) - len(body.lstrip()))
    line = code.count("\n", 0, offset) + 1
    flat = " ".join(body.split())
    if re.search(r"=\s*$", flat) or re.search(r"\benum\b", flat):
        return ("data", 0, "")
    paren = flat.find("(")
    if CONTAINER.search(flat[:paren] if paren >= 0 else flat):
        return ("container", 0, "")
    if paren < 0 or CONTROL.match(flat) or "=" in flat[:paren]:
        return ("data", 0, "")
    m = NAME.search(flat[:paren + 1])
    name = re.sub(r"\s+", "", m.group(1)) if m else "?"
    return ("function", line, name)


def check(root):
    failures = []
    for path in sorted((root / "src").rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for name, first, last in functions(text):
            length = last - first + 1
            if length > MAX_LINES and name not in ALLOWED:
                failures.append(f"{path.relative_to(root)}:{first}: {name} has {length} lines (at most {MAX_LINES})")
    return failures


SAMPLE = """
namespace {
// clang-format off
const int kTable[] = {
%s
};
}
struct A {
  public:
    int Short() const { return 1; }
};
int A_Long(int x) {
    if (x) {
        auto f = [](int y) {
            return y;
        };
    }
%s
}
"""


def self_test():
    lines = "\n".join("    %d," % k for k in range(200))
    body = "\n".join("    x += %d;  // }" % k for k in range(90))
    found = {name: (first, last) for name, first, last in functions(SAMPLE % (lines, body))}
    assert set(found) == {"Short", "A_Long"}, found
    first, last = found["A_Long"]
    assert last - first + 1 == 97, (first, last)
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        (root / "src").mkdir()
        (root / "src" / "a.cpp").write_text(SAMPLE % (lines, body))
        failures = check(root)
        assert len(failures) == 1 and "A_Long has 97 lines" in failures[0], failures
    print("self-test passed")
    return 0


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--self-test":
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    failures = check(pathlib.Path(sys.argv[1]))
    for failure in failures:
        print(failure)
    if failures:
        print(f"{len(failures)} function(s) over {MAX_LINES} lines: cut them into named steps.")
        return 1
    print(f"every function in src has at most {MAX_LINES} lines")
    return 0


if __name__ == "__main__":
    sys.exit(main())
