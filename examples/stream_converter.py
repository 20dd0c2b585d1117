"""Converts a recorded Chat Completions stream (a tool call with usage) into
Anthropic Messages stream events, one chunk at a time, and prints every event
produced, then the warnings.

    python examples/stream_converter.py [STREAM_FILE [SOURCE_FORMAT [TARGET_FORMAT]]]

The stream file holds one event per line (the data of each server-sent event).
"""

import json
import pathlib
import sys

import _quorvintalex as qx

RECORDED = pathlib.Path(__file__).resolve().parent.parent / "tests" / "data" / "recorded"


def main(argv):
    path = pathlib.Path(argv[1]) if len(argv) > 1 else RECORDED / "chat-stream-tool-call-include-usage.jsonl"
    source = argv[2] if len(argv) > 2 else "openai_chat_completions"
    target = argv[3] if len(argv) > 3 else "anthropic_messages"

    converter = qx.create_response_stream_converter(source, target)
    for line in path.read_text(encoding="utf-8").splitlines():
        if not line.strip():
            continue
        # Each call returns a JSON array: the events this one produces, maybe none.
        for event in json.loads(converter.transform_json_str(line)):
            print(json.dumps(event, ensure_ascii=False))
    # The end of the stream: whatever the converter still owes.
    for event in json.loads(converter.flush_json_str()):
        print(json.dumps(event, ensure_ascii=False))
    # Warnings wait in the converter until taken; taking empties the list.
    for w in json.loads(converter.take_warnings_json_str()):
        print(f"warning: {w['action']}: {w['field']}: {w['message']}")


if __name__ == "__main__":
    main(sys.argv)
