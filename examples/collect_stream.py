"""Collects a recorded Anthropic Messages stream (thinking with its signature,
then text) into the complete response and prints it with its warnings.

    python examples/collect_stream.py [STREAM_FILE [FORMAT]]
"""

import json
import pathlib
import sys

import _quorvintalex as qx

RECORDED = pathlib.Path(__file__).resolve().parent.parent / "tests" / "data" / "recorded"


def main(argv):
    path = pathlib.Path(argv[1]) if len(argv) > 1 else RECORDED / "anthropic-stream-thinking-signature.jsonl"
    fmt = argv[2] if len(argv) > 2 else "anthropic_messages"

    collector = qx.create_response_collector(fmt)
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.strip():
            collector.feed_json_str(line)  # returns None
    # One finalize per collector: a second one, or feeding after it, fails.
    result = json.loads(collector.finalize_json_str())
    print(json.dumps(result["value"], indent=2, ensure_ascii=False))
    for w in result["warnings"]:
        print(f"warning: {w['action']}: {w['field']}: {w['message']}")


if __name__ == "__main__":
    main(sys.argv)
