"""Writes the JSON tables of recorded outcomes beside the tests again: each
table's rows run through a module, over the inputs its test uses, each file
written in the layout it has, so that a module that gives the same outcomes
writes the same bytes (`git diff` then shows only outcomes that changed).

    python tests/python/regenerate_tables.py [--module-dir DIR] [TABLE ...]

The module is the `_quorvintalex` found in DIR (for instance one built from an
earlier commit, see tests/TABLES.md), else the one installed. TABLE is a file
name, with or without ".json"; none means every table."""

import argparse
import importlib
import json
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent

# File: (test module, its function giving the table from the module in use,
# how the file is written). Every table is JSON indented by 0; they differ in
# whether text beyond ASCII is escaped, whether objects are sorted by key and
# whether the file ends with a newline.
TABLES = {
    "anthropic_raw_read_shapes.json": ("test_anthropic_raw_reads", "table", dict(ascii=True, end="")),
    "free_member_shapes.json": ("test_linear_free_members", "free_member_table", dict(ascii=True, end="")),
    "tool_choice_shapes.json": ("test_linear_free_members", "tool_choice_table", dict(ascii=True, end="")),
    "web_search_tool_shapes.json": ("test_linear_free_members", "web_search_tool_table", dict(ascii=False, end="")),
    "hostile_stream_rows.json": ("test_hostile_stream_rows", "table", dict(ascii=True, end="\n")),
    "raw_block_start_rows.json": ("test_raw_block_starts", "table", dict(ascii=True, end="\n")),
    "raw_run_rows.json": ("test_raw_runs", "table", dict(ascii=True, end="\n", sort_keys=True)),
}


def text(table, ascii, end, sort_keys=False):
    return json.dumps(table, indent=0, ensure_ascii=ascii, sort_keys=sort_keys) + end


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--module-dir", type=Path,
                        help="take _quorvintalex from this directory instead of the installed one")
    parser.add_argument("tables", nargs="*", metavar="TABLE", help="tables to write (default: all)")
    args = parser.parse_args(argv)

    names = []
    for given in args.tables or TABLES:
        name = given if given.endswith(".json") else given + ".json"
        name = Path(name).name  # a path to the table is taken too
        if name not in TABLES:
            parser.error(f"unknown table {given!r}; the tables are: {', '.join(TABLES)}")
        names.append(name)

    # The directory goes first on the path, so that the test modules, which
    # import the module at their top, take it from there; the tests' own
    # helpers come from this file's directory, already on the path.
    if args.module_dir is not None:
        where = args.module_dir.resolve()
        if not where.is_dir():
            parser.error(f"no directory {where}")
        sys.path.insert(0, str(where))
    import _quorvintalex

    found = Path(_quorvintalex.__file__).resolve()
    if args.module_dir is not None and found.parent != where:
        sys.exit(f"_quorvintalex was found at {found}, not in {where}")
    print(f"module: {found}", file=sys.stderr)

    for name in names:
        module, function, layout = TABLES[name]
        table = getattr(importlib.import_module(module), function)()
        (HERE / name).write_text(text(table, **layout))
        print(f"wrote {name}", file=sys.stderr)


if __name__ == "__main__":
    main(sys.argv[1:])
