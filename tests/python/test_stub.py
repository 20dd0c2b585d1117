"""The stub python/_quorvintalex.pyi: installed with the module in both places
type checkers look, equal to the module as mypy's stubtest compares them
(names, parameters by name and kind, defaults, final classes), and, for what
stubtest does not compare, checked here: the exception types' bases, the
members of `errors`, and the result types, by mypy on code that calls every
function and method, run as well."""

import ast
import builtins
import os
import pathlib
import subprocess
import sys

import _quorvintalex as qx

ROOT = pathlib.Path(__file__).resolve().parents[2]
STUB = ROOT / "python" / "_quorvintalex.pyi"


def run_mypy_tool(args, cwd):
    # In a folder of its own, for mypy's cache; MYPYPATH would put another
    # stub before the installed one.
    env = {k: v for k, v in os.environ.items() if k != "MYPYPATH"}
    return subprocess.run([sys.executable, "-m", *args], cwd=cwd, env=env, capture_output=True, text=True,
                          timeout=300)


def test_installed_beside_the_module_and_as_its_stub_package():
    site = pathlib.Path(qx.__file__).parent
    text = STUB.read_bytes()
    assert (site / "_quorvintalex.pyi").read_bytes() == text
    assert (site / "_quorvintalex-stubs" / "__init__.pyi").read_bytes() == text


def test_stubtest_finds_no_difference(tmp_path):
    done = run_mypy_tool(["mypy.stubtest", "--strict-type-check-only", "_quorvintalex"], tmp_path)
    assert (done.returncode, done.stdout, done.stderr) == (0, "Success: no issues found in 1 module\n", "")


def test_exception_bases_are_the_module_s():
    stub = ast.parse(STUB.read_text(encoding="utf-8"))
    bases = {node.name: [ast.unparse(b) for b in node.bases] for node in stub.body if isinstance(node, ast.ClassDef)}
    for name in qx.errors.__all__:
        runtime = getattr(qx, name)
        stated = [getattr(qx, b) if hasattr(qx, b) else getattr(builtins, b) for b in bases[name]]
        assert stated == list(runtime.__bases__), name


OR, CC = "open_responses", "openai_chat_completions"
PRELUDE = f"""
from typing import assert_type

import _quorvintalex as qx

OR, CC = {OR!r}, {CC!r}
request = '{{"model":"m","input":"hi"}}'
response = '{{"id":"r","object":"response","created_at":1,"status":"completed","model":"m","output":[]}}'
event = '{{"type":"response.created","sequence_number":0,"response":' + response + '}}'
converter = qx.create_response_stream_converter(OR, CC)
collector = qx.create_response_collector(OR)
fed = qx.create_response_collector(OR)
fed.feed_json_str(event)
"""
# Each expression with the type its stub gives, which must also be the type
# of what it returns.
CALLS = [
    ("qx.convert_request_json_str(request, OR, CC)", "str"),
    ("qx.convert_request_json_str(request, OR, CC, config_json=None)", "str"),
    ("qx.convert_request_json_str(request, OR, CC, '{}')", "str"),
    ("qx.convert_response_json_str(payload_json=response, source_format=OR, target_format=CC)", "str"),
    ("qx.decompose_response_to_stream_json_str(response, format=OR)", "str"),
    ("qx.create_response_stream_converter(source_format=OR, target_format=CC)", "qx.PyStreamConverter"),
    ("converter.transform_json_str(event_json=event)", "str"),
    ("converter.flush_json_str()", "str"),
    ("converter.take_warnings_json_str()", "str"),
    ("qx.create_response_collector(format=OR)", "qx.PyResponseCollector"),
    ("collector.feed_json_str(event)", "None"),
    ("fed.finalize_json_str()", "str"),
] + [(f"qx.errors.{name}", f"type[qx.{name}]") for name in qx.errors.__all__]


def test_mypy_types_every_call_as_it_returns(tmp_path):
    lines = [f"assert_type({expr}, {kind})" for expr, kind in CALLS]
    (tmp_path / "use.py").write_text(PRELUDE + "\n".join(lines) + "\n", encoding="utf-8")
    done = run_mypy_tool(["mypy", "--strict", "use.py"], tmp_path)
    assert (done.returncode, done.stdout) == (0, "Success: no issues found in 1 source file\n")
    space = {}
    exec(PRELUDE, space)
    for expr, kind in CALLS:
        value = eval(expr, space)
        if kind.startswith("type["):
            assert value is eval(kind[5:-1], space), expr
        else:
            assert type(value) is (type(None) if kind == "None" else eval(kind, space)), expr
