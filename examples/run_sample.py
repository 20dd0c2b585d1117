"""Converts a request, a response or a stream with the module and prints the
result, then its warnings.

    python examples/run_sample.py [--kind KIND] [FILE [SOURCE_FORMAT [TARGET_FORMAT]]]

FILE is a request, a complete response, or a stream: a .jsonl file of events,
one event's JSON per line (the data of each server-sent event). KIND is
request, response or stream; without --kind it is found from the file: a
.jsonl file is a stream; a JSON object whose "object" is "response" or
"chat.completion", or whose "type" is "message", is a response; anything else
is a request. SOURCE_FORMAT and TARGET_FORMAT are open_responses,
openai_chat_completions or anthropic_messages; the source defaults to
open_responses and the target to the source (a stream needs two different
formats).

A request or response is printed as one indented JSON document; a stream as
its converted events, one JSON per line, in the order the converter gave them
(the events of the flush at the end last). Then "N warning(s)" and one line
per warning. By default it reads examples/open_responses_request.json and
converts it from Open Responses to Open Responses, which reads the request and
writes it back: members sorted, and each member the format does not know
dropped with a warning.

Exit status: 0 on success and for --help (this text, on standard output), 1
when the module refuses the payload (its error text is printed), 2 for wrong
arguments or an unreadable file (the usage, on standard error).
"""

import json
import os
import pathlib
import sys

import _quorvintalex as qx

HERE = pathlib.Path(__file__).resolve().parent
KINDS = ("request", "response", "stream")
USAGE = "usage: run_sample.py [--kind request|response|stream] [FILE [SOURCE_FORMAT [TARGET_FORMAT]]]"


class UsageError(Exception):
    pass


def parse_args(args):
    """(kind or None, path, source, target) from the command line."""
    kind = None
    positional = []
    i = 0
    while i < len(args):
        arg = args[i]
        if arg in ("-h", "--help"):
            raise UsageError(None)
        if arg == "--kind" or arg.startswith("--kind="):
            if arg == "--kind":
                i += 1
                if i == len(args):
                    raise UsageError("--kind needs a value")
                value = args[i]
            else:
                value = arg.split("=", 1)[1]
            if value not in KINDS:
                raise UsageError(f"unknown kind {value!r}: expected one of {', '.join(KINDS)}")
            kind = value
        elif arg.startswith("-") and arg != "-":
            raise UsageError(f"unknown option {arg!r}")
        else:
            positional.append(arg)
        i += 1
    if len(positional) > 3:
        raise UsageError(f"too many arguments: {' '.join(positional[3:])}")
    path = pathlib.Path(positional[0]) if positional else HERE / "open_responses_request.json"
    source = positional[1] if len(positional) > 1 else "open_responses"
    target = positional[2] if len(positional) > 2 else source
    return kind, path, source, target


def find_kind(path, text):
    """The kind of payload a file holds, from its name and its top-level members."""
    if path.suffix == ".jsonl":
        return "stream"
    try:
        doc = json.loads(text)
    except ValueError:
        return "request"  # the module reports what is wrong with the text
    if isinstance(doc, dict) and (doc.get("object") in ("response", "chat.completion") or doc.get("type") == "message"):
        return "response"
    return "request"


def print_warnings(warnings):
    print(f"{len(warnings)} warning(s)")
    for w in warnings:
        print(f"  {w['action']}: {w['field']}: {w['message']}")


def convert_document(convert, text, source, target):
    result = json.loads(convert(text, source, target))
    print(json.dumps(result["value"], indent=2, ensure_ascii=False))
    print_warnings(result["warnings"])


def convert_stream(text, source, target):
    converter = qx.create_response_stream_converter(source, target)
    for line in text.splitlines():
        if not line.strip():
            continue
        # Each call returns a JSON array: the events this one produces, maybe none.
        for event in json.loads(converter.transform_json_str(line)):
            print(json.dumps(event, ensure_ascii=False))
    # The end of the stream: whatever the converter still owes.
    for event in json.loads(converter.flush_json_str()):
        print(json.dumps(event, ensure_ascii=False))
    print_warnings(json.loads(converter.take_warnings_json_str()))


def main(args):
    try:
        kind, path, source, target = parse_args(args)
        try:
            text = path.read_text(encoding="utf-8")
        except (OSError, UnicodeDecodeError) as e:
            raise UsageError(f"cannot read {path}: {e}") from None
    except UsageError as e:
        if e.args[0] is None:  # asked for: the whole text, and done
            print(__doc__.strip())
            return 0
        print(f"run_sample.py: {e.args[0]}\n{USAGE}", file=sys.stderr)
        return 2

    kind = kind or find_kind(path, text)
    try:
        if kind == "stream":
            convert_stream(text, source, target)
        elif kind == "response":
            convert_document(qx.convert_response_json_str, text, source, target)
        else:
            convert_document(qx.convert_request_json_str, text, source, target)
    except qx.ConversionError as e:
        sys.stdout.flush()
        print(f"run_sample.py: {type(e).__name__}: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    try:
        status = main(sys.argv[1:])
        sys.stdout.flush()
    except BrokenPipeError:
        # The reader of the output went away (say `| head`): stop quietly, and
        # keep the interpreter's own flush at exit from failing again.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        status = 1
    sys.exit(status)
