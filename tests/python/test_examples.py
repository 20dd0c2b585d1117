"""Every example in examples/ runs on its recorded payload and prints what its
docstring promises; the benchmark runs every section once (no timing)."""

import json
import os
import pathlib
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "examples"


def run(script, *args):
    proc = subprocess.run(
        [sys.executable, str(script), *map(str, args)], capture_output=True, text=True, env=os.environ, timeout=120
    )
    assert proc.returncode == 0, proc.stderr
    assert proc.stderr == ""
    return proc.stdout


def split(stdout):
    """(JSON lines or the one indented document, warning lines) of an example's output."""
    lines = stdout.splitlines()
    warnings = [line for line in lines if line.startswith("warning: ")]
    rest = [line for line in lines if not line.startswith("warning: ")]
    return rest, warnings


def test_every_example_is_tested():
    assert sorted(p.name for p in EXAMPLES.glob("*.py")) == sorted(
        ["collect_stream.py", "convert_request.py", "convert_response.py", "decompose_response.py",
         "run_sample.py", "stream_converter.py"]
    )


@pytest.mark.parametrize(
    "script, check",
    [
        ("convert_request.py", lambda doc: "max_tokens" in doc and doc["messages"]),
        ("convert_response.py", lambda doc: doc["object"] == "chat.completion" and doc["choices"]),
        ("collect_stream.py", lambda doc: doc["type"] == "message" and doc["content"]),
    ],
)
def test_document_examples(script, check):
    rest, warnings = split(run(EXAMPLES / script))
    assert check(json.loads("\n".join(rest)))
    assert all(line.count(": ") >= 3 for line in warnings)


@pytest.mark.parametrize(
    "script, first, last",
    [
        ("stream_converter.py", "message_start", "message_stop"),
        ("decompose_response.py", "response.created", "response.completed"),
    ],
)
def test_event_examples(script, first, last):
    rest, _ = split(run(EXAMPLES / script))
    events = [json.loads(line) for line in rest]
    assert events[0]["type"] == first and events[-1]["type"] == last


def test_run_sample():
    lines = run(EXAMPLES / "run_sample.py").splitlines()
    count = next(i for i, line in enumerate(lines) if line.endswith(" warning(s)"))
    assert json.loads("\n".join(lines[:count]))["model"]
    assert len(lines) - count - 1 == int(lines[count].split()[0])


def test_bench_runs_every_section():
    out = run(ROOT / "bench" / "bench.py", "--min-time", "0")
    titles = [line.split("  ")[0] for line in out.splitlines() if line.startswith(("requests ", "responses ",
                                                                                     "decompose ", "collect ",
                                                                                     "stream "))]
    assert len(titles) == 9 + 9 + 3 + 3 + 3 + 6
    assert "size sweep" in out
