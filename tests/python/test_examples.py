"""Every example in examples/ runs on its recorded payload and prints what its
docstring promises; the benchmark runs every section once (no timing)."""

import ast
import json
import os
import pathlib
import subprocess
import sys

import pytest

import _quorvintalex as qx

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
                                                                                     "stream "))
              and ": geometric mean " not in line]
    assert len(titles) == 9 + 9 + 3 + 3 + 3 + 6
    assert "size sweep" in out
    assert "mixed-list growth" in out
    # The closing summary: a line per group, whose worst row is one of the
    # group's own sections.
    summaries = [line for line in out.splitlines() if ": geometric mean " in line]
    assert [line.split(" (")[0].split(",")[0] for line in summaries] == [
        "same-format round trips", "cross-format requests and responses", "stream converters per event"]
    worst = [line.split(", worst ")[1].split(" (", 1)[1].split(":")[0].split() for line in summaries]
    same, cross, stream = worst
    assert same[0] in ("requests", "responses") and same[1] == same[3]
    assert cross[0] in ("requests", "responses") and cross[1] != cross[3]
    assert stream[0] == "stream" and stream[-2:] == ["(per", "event)"]


RECORDED = ROOT / "tests" / "data" / "recorded"


def run_sample(*args):
    return subprocess.run(
        [sys.executable, str(EXAMPLES / "run_sample.py"), *map(str, args)],
        capture_output=True, text=True, env=os.environ, timeout=120,
    )


def warning_lines(warnings):
    return [f"{len(warnings)} warning(s)"] + [f"  {w['action']}: {w['field']}: {w['message']}" for w in warnings]


def document_output(convert, text, source, target):
    result = json.loads(convert(text, source, target))
    lines = [json.dumps(result["value"], indent=2, ensure_ascii=False)] + warning_lines(result["warnings"])
    return "\n".join(lines) + "\n"


def stream_output(text, source, target):
    converter = qx.create_response_stream_converter(source, target)
    events = [e for line in text.splitlines() if line.strip() for e in json.loads(converter.transform_json_str(line))]
    events += json.loads(converter.flush_json_str())
    lines = [json.dumps(e, ensure_ascii=False) for e in events]
    return "\n".join(lines + warning_lines(json.loads(converter.take_warnings_json_str()))) + "\n"


@pytest.mark.parametrize(
    "flags, name, source, target, kind",
    [
        # The kind found from the file: a .jsonl is a stream, a document with
        # a response's "type" or "object" a response, any other a request.
        ([], "chat-request-structured-output-tool-message.json", "openai_chat_completions", "anthropic_messages",
         "request"),
        ([], "anthropic-response-thinking-text-tool-use.json", "anthropic_messages", "openai_chat_completions",
         "response"),
        ([], "responses-response-function-call.json", "open_responses", "anthropic_messages", "response"),
        ([], "chat-response-parallel-tool-calls.json", "openai_chat_completions", "open_responses", "response"),
        ([], "chat-stream-tool-call-include-usage.jsonl", "openai_chat_completions", "anthropic_messages", "stream"),
        # The kind told by the flag, in both spellings.
        (["--kind", "response"], "anthropic-response-web-search-citations.json", "anthropic_messages",
         "open_responses", "response"),
        (["--kind=stream"], "anthropic-stream-thinking-signature.jsonl", "anthropic_messages", "open_responses",
         "stream"),
    ],
)
def test_run_sample_converts_each_kind(flags, name, source, target, kind):
    text = (RECORDED / name).read_text(encoding="utf-8")
    if kind == "stream":
        want = stream_output(text, source, target)
    else:
        convert = qx.convert_response_json_str if kind == "response" else qx.convert_request_json_str
        want = document_output(convert, text, source, target)
    proc = run_sample(*flags, RECORDED / name, source, target)
    assert (proc.returncode, proc.stderr) == (0, "")
    assert proc.stdout == want


@pytest.mark.parametrize(
    "args, message",
    [
        (["--kind"], "--kind needs a value"),
        (["--kind", "chunk"], "unknown kind 'chunk': expected one of request, response, stream"),
        (["--verbose"], "unknown option '--verbose'"),
        (["a.json", "open_responses", "open_responses", "extra"], "too many arguments: extra"),
    ],
)
def test_run_sample_wrong_arguments_print_usage(args, message):
    proc = run_sample(*args)
    usage = "usage: run_sample.py [--kind request|response|stream] [FILE [SOURCE_FORMAT [TARGET_FORMAT]]]"
    assert (proc.returncode, proc.stdout, proc.stderr) == (2, "", f"run_sample.py: {message}\n{usage}\n")


@pytest.mark.parametrize("args", [["--help"], ["-h"], ["--kind", "stream", "--help", "missing.json"]])
def test_run_sample_help_prints_its_text_and_succeeds(args):
    doc = ast.get_docstring(ast.parse((EXAMPLES / "run_sample.py").read_text(encoding="utf-8")))
    proc = run_sample(*args)
    assert (proc.returncode, proc.stdout, proc.stderr) == (0, doc + "\n", "")


def test_run_sample_unreadable_file(tmp_path):
    missing = tmp_path / "missing.json"
    proc = run_sample(missing)
    assert (proc.returncode, proc.stdout) == (2, "")
    assert proc.stderr.startswith(f"run_sample.py: cannot read {missing}: ") and "Traceback" not in proc.stderr


@pytest.mark.parametrize(
    "flags, content, source, target, call",
    [
        # A response read as a request, as the flag says.
        (["--kind", "request"], (RECORDED / "anthropic-response-cache-read-usage.json").read_text(encoding="utf-8"),
         "anthropic_messages", "open_responses", lambda t, s, d: qx.convert_request_json_str(t, s, d)),
        ([], '{"model":"m","input":"hi"}', "open_responses", "chat",
         lambda t, s, d: qx.convert_request_json_str(t, s, d)),
        # A stream between a format and itself has no converter.
        (["--kind", "stream"], '{"type":"ping"}', "anthropic_messages", "anthropic_messages",
         lambda t, s, d: qx.create_response_stream_converter(s, d)),
    ],
)
def test_run_sample_prints_the_module_error(tmp_path, flags, content, source, target, call):
    path = tmp_path / "payload.json"
    path.write_text(content, encoding="utf-8")
    with pytest.raises(qx.ConversionError) as refused:
        call(content, source, target)
    proc = run_sample(*flags, path, source, target)
    assert (proc.returncode, proc.stdout) == (1, "")
    assert proc.stderr == f"run_sample.py: {type(refused.value).__name__}: {refused.value}\n"


def test_run_sample_stream_stops_at_a_refused_event(tmp_path):
    lines = (RECORDED / "anthropic-stream-text-basic.jsonl").read_text(encoding="utf-8").splitlines()
    path = tmp_path / "stream.jsonl"
    path.write_text("\n".join([lines[0], '{"type":"content_block_delta"}']) + "\n", encoding="utf-8")
    converter = qx.create_response_stream_converter("anthropic_messages", "open_responses")
    first = [json.dumps(e, ensure_ascii=False) for e in json.loads(converter.transform_json_str(lines[0]))]
    with pytest.raises(qx.ConversionError) as refused:
        converter.transform_json_str('{"type":"content_block_delta"}')
    proc = run_sample(path, "anthropic_messages", "open_responses")
    assert proc.returncode == 1
    assert proc.stdout == "".join(line + "\n" for line in first)
    assert proc.stderr == f"run_sample.py: {type(refused.value).__name__}: {refused.value}\n"
