"""Converts a recorded Anthropic Messages response (thinking, text and a tool
call) into a Chat Completions response and prints it with its warnings.

    python examples/convert_response.py [PAYLOAD_FILE [SOURCE_FORMAT [TARGET_FORMAT]]]
"""

import json
import pathlib
import sys

import _quorvintalex as qx

RECORDED = pathlib.Path(__file__).resolve().parent.parent / "tests" / "data" / "recorded"


def main(argv):
    path = pathlib.Path(argv[1]) if len(argv) > 1 else RECORDED / "anthropic-response-thinking-text-tool-use.json"
    source = argv[2] if len(argv) > 2 else "anthropic_messages"
    target = argv[3] if len(argv) > 3 else "openai_chat_completions"

    try:
        envelope = qx.convert_response_json_str(path.read_text(encoding="utf-8"), source, target)
    except qx.ConversionError as e:  # InvalidInputError, SchemaValidationError, ...
        sys.exit(f"{type(e).__name__}: {e}")
    result = json.loads(envelope)
    print(json.dumps(result["value"], indent=2, ensure_ascii=False))
    for w in result["warnings"]:
        print(f"warning: {w['action']}: {w['field']}: {w['message']}")


if __name__ == "__main__":
    main(sys.argv)
