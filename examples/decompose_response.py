"""Decomposes a recorded Open Responses response (a function call) into the
stream of Open Responses events that would have produced it, and prints one
event per line, then the warnings.

    python examples/decompose_response.py [RESPONSE_FILE [FORMAT]]

The events are of the response's own format; to get another format's events,
feed them through a stream converter (examples/stream_converter.py).
"""

import json
import pathlib
import sys

import _quorvintalex as qx

RECORDED = pathlib.Path(__file__).resolve().parent.parent / "tests" / "data" / "recorded"


def main(argv):
    path = pathlib.Path(argv[1]) if len(argv) > 1 else RECORDED / "responses-response-function-call.json"
    fmt = argv[2] if len(argv) > 2 else "open_responses"

    result = json.loads(qx.decompose_response_to_stream_json_str(path.read_text(encoding="utf-8"), fmt))
    for event in result["value"]:
        print(json.dumps(event, ensure_ascii=False))
    for w in result["warnings"]:
        print(f"warning: {w['action']}: {w['field']}: {w['message']}")


if __name__ == "__main__":
    main(sys.argv)
