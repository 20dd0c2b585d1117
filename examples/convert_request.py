"""Converts a recorded Chat Completions request into an Anthropic Messages
request and prints it with its warnings.

    python examples/convert_request.py [PAYLOAD_FILE [SOURCE_FORMAT [TARGET_FORMAT]]]

Chat Completions and Anthropic Messages meet through Open Responses: the
warnings come in the order of the steps (unknown fields of the payload, then
the step to Open Responses, then the step to Anthropic Messages).
"""

import json
import pathlib
import sys

import _quorvintalex as qx

RECORDED = pathlib.Path(__file__).resolve().parent.parent / "tests" / "data" / "recorded"


def main(argv):
    path = pathlib.Path(argv[1]) if len(argv) > 1 else RECORDED / "chat-request-structured-output-tool-message.json"
    source = argv[2] if len(argv) > 2 else "openai_chat_completions"
    target = argv[3] if len(argv) > 3 else "anthropic_messages"

    # config_json is optional; strip_encrypted_reasoning is its only member.
    envelope = qx.convert_request_json_str(path.read_text(encoding="utf-8"), source, target, '{"strip_encrypted_reasoning": false}')
    result = json.loads(envelope)
    print(json.dumps(result["value"], indent=2, ensure_ascii=False))
    for w in result["warnings"]:
        print(f"warning: {w['action']}: {w['field']}: {w['message']}")


if __name__ == "__main__":
    main(sys.argv)
