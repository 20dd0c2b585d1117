"""The workload that the profile-guided build is optimised for.

The build runs it on a module compiled to count what runs (cmake/pgo.cmake),
then compiles the module again with those counts: every recorded payload of
the three services through every operation, a few times over. It needs only
the module (on PYTHONPATH) and the standard library.

    python scripts/pgo_train.py tests/data/recorded
"""

import pathlib
import sys

import _quorvintalex as qx

# The file name prefix of each format's recorded payloads.
FORMATS = {
    "open_responses": "responses-",
    "openai_chat_completions": "chat-",
    "anthropic_messages": "anthropic-",
}
ROUNDS = 20


def recorded(directory, prefix, kind):
    pattern = f"{prefix}{kind}-*.json" + ("l" if kind == "stream" else "")
    return [path.read_text(encoding="utf-8") for path in sorted(directory.glob(pattern))]


def event_lines(text):
    return [line for line in text.splitlines() if line.strip()]


def attempt(call, *args):
    # Some recorded events are ones a format refuses; their refusal is part of
    # the workload too.
    try:
        return call(*args)
    except qx.ConversionError:
        return None


def run(directory):
    payloads = {
        fmt: {kind: recorded(directory, prefix, kind) for kind in ("request", "response", "stream")}
        for fmt, prefix in FORMATS.items()
    }
    for _ in range(ROUNDS):
        for source, kinds in payloads.items():
            for target in FORMATS:
                for text in kinds["request"]:
                    attempt(qx.convert_request_json_str, text, source, target)
                for text in kinds["response"]:
                    attempt(qx.convert_response_json_str, text, source, target)
            for text in kinds["response"]:
                attempt(qx.decompose_response_to_stream_json_str, text, source)
            for text in kinds["stream"]:
                lines = event_lines(text)
                collector = qx.create_response_collector(source)
                for line in lines:
                    attempt(collector.feed_json_str, line)
                attempt(collector.finalize_json_str)
                for target in FORMATS:
                    if target == source:
                        continue
                    converter = qx.create_response_stream_converter(source, target)
                    for line in lines:
                        attempt(converter.transform_json_str, line)
                    attempt(converter.flush_json_str)
                    converter.take_warnings_json_str()


if __name__ == "__main__":
    run(pathlib.Path(sys.argv[1]))
