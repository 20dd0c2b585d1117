"""The README's Python blocks run as written: every ```python block, top to
bottom, in one namespace, as a reader pasting them into one interpreter would.
A bare expression whose comment shows a value (``out["value"]  # {...}``, the
value possibly continued on comment-only lines below) must evaluate to that
value."""

import ast
import io
import pathlib
import re
import tokenize

import pytest

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"
# A comment that starts like a Python literal shows a value; any other comment
# ("returns None", "at the end of the stream") is prose.
VALUE_START = re.compile(r"""[\[{"'0-9-]|None\b|True\b|False\b""")


def python_blocks(text):
    """(first line number in the README, source) of each ```python block."""
    blocks = []
    for m in re.finditer(r"^```python\n(.*?)^```$", text, re.M | re.S):
        blocks.append((text.count("\n", 0, m.start()) + 2, m.group(1)))
    return blocks


def shown_values(source):
    """{first line of a bare expression statement: the value its comment on
    its last line shows}, the comment continued on comment-only lines below."""
    comments = {}
    code_lines = set()
    for tok in tokenize.generate_tokens(io.StringIO(source).readline):
        if tok.type == tokenize.COMMENT:
            comments[tok.start[0]] = tok.string[1:].strip()
        elif tok.type not in (tokenize.NL, tokenize.NEWLINE, tokenize.INDENT, tokenize.DEDENT,
                              tokenize.ENDMARKER):
            code_lines.add(tok.start[0])
    shown = {}
    for stmt in ast.parse(source).body:
        if not isinstance(stmt, ast.Expr):
            continue
        line = stmt.end_lineno
        first = comments.get(line)
        if first is None or not VALUE_START.match(first):
            continue
        parts = [first]
        nxt = line + 1
        while nxt in comments and nxt not in code_lines:
            parts.append(comments[nxt])
            nxt += 1
        shown[stmt.lineno] = " ".join(parts)
    return shown


def test_readme_python_blocks_run_and_show_their_values():
    blocks = python_blocks(README.read_text(encoding="utf-8"))
    assert blocks, "the README has no ```python block"
    namespace = {"__name__": "__readme__"}
    checked = 0
    for first_line, source in blocks:
        shown = shown_values(source)
        for stmt in ast.parse(source).body:
            where = f"README.md line {first_line + stmt.lineno - 1}"
            if stmt.lineno in shown:
                expected = shown[stmt.lineno]
                try:
                    want = ast.literal_eval(expected)
                except (ValueError, SyntaxError) as e:
                    pytest.fail(f"{where}: the comment's value is not a literal ({e}): {expected}")
                got = eval(compile(ast.Expression(stmt.value), where, "eval"), namespace)
                assert got == want, f"{where}: {ast.unparse(stmt)}"
                checked += 1
            else:
                exec(compile(ast.Module([stmt], type_ignores=[]), where, "exec"), namespace)
    assert checked, "no README comment shows a value"
