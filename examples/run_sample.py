"""Converts a sample request with the module and prints the result.

    python examples/run_sample.py [PAYLOAD_FILE [SOURCE_FORMAT [TARGET_FORMAT]]]

By default it reads examples/open_responses_request.json and converts it from
Open Responses to Open Responses, which reads the request and writes it back:
members sorted, and each member the format does not know dropped with a
warning. Prints the converted request, then one line per warning.
"""

import json
import pathlib
import sys

import _quorvintalex

HERE = pathlib.Path(__file__).resolve().parent


def main(argv):
    path = pathlib.Path(argv[1]) if len(argv) > 1 else HERE / "open_responses_request.json"
    source = argv[2] if len(argv) > 2 else "open_responses"
    target = argv[3] if len(argv) > 3 else source
    payload = path.read_text(encoding="utf-8")

    result = json.loads(_quorvintalex.convert_request_json_str(payload, source, target))
    print(json.dumps(result["value"], indent=2, ensure_ascii=False))
    print(f"{len(result['warnings'])} warning(s)")
    for w in result["warnings"]:
        print(f"  {w['action']}: {w['field']}: {w['message']}")


if __name__ == "__main__":
    main(sys.argv)
