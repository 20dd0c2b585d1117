"""Union members read straight from the payload text: whatever the order of
the members, a repeated tag, or a member that is not read (bad escapes, too
deep, numbers out of range), the result and the error are those of reading
the union's value whole first."""

import pytest

import _quorvintalex as qx

DEEP = "[" * 130 + "]" * 130

CASES = [
    (
        'surrogate in an unknown member of a typed item',
        '{"model":"m","input":[{"type":"message","role":"user","content":"x","zzz":"\\udc00"}]}',
        'open_responses',
        ('SchemaValidationError', 'lone leading surrogate in hex escape at line 1 column 81'),
    ),
    (
        'broken surrogate pair in an item without type',
        '{"model":"m","input":[{"role":"user","content":"x","zzz":"\\ud800x"}]}',
        'open_responses',
        ('SchemaValidationError', 'unexpected end of hex escape at line 1 column 65'),
    ),
    (
        'too deep unknown member after the content',
        '{"model":"m","input":[{"role":"user","content":"x","zzz":' + DEEP + '}]}',
        'open_responses',
        ('SchemaValidationError', 'recursion limit exceeded at line 1 column 182'),
    ),
    (
        'too deep unknown member before the content',
        '{"model":"m","input":[{"role":"user","zzz":' + DEEP + ',"content":"x"}]}',
        'open_responses',
        ('SchemaValidationError', 'recursion limit exceeded at line 1 column 168'),
    ),
    (
        'number out of range in an unknown member',
        '{"model":"m","input":[{"content":"x","zzz":1e999,"role":"user","type":"message"}]}',
        'open_responses',
        ('SchemaValidationError', 'number out of range at line 1 column 48'),
    ),
    (
        'repeated type naming the same variant',
        '{"model":"m","input":[{"content":"x","role":"user","type":"message","type":"message"}]}',
        'open_responses',
        ('ok', '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"model":"m"},"warnings":[]}'),
    ),
    (
        'repeated type, the last one counts',
        '{"model":"m","input":[{"content":"x","role":"user","type":"reasoning","type":"message"}]}',
        'open_responses',
        ('ok', '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"model":"m"},"warnings":[]}'),
    ),
    (
        'repeated type, the last one names another variant',
        '{"model":"m","input":[{"content":"x","role":"user","type":"message","type":"reasoning"}]}',
        'open_responses',
        ('SchemaValidationError', 'data did not match any variant of untagged enum OpenResponsesInput at line 1 column 89'),
    ),
    (
        'function call with a repeated tag',
        '{"model":"m","input":[{"type":"function_call","call_id":"c","name":"n","arguments":"{}","type":"function_call"}]}',
        'open_responses',
        ('ok', '{"value":{"input":[{"arguments":"{}","call_id":"c","name":"n","type":"function_call"}],"model":"m"},"warnings":[]}'),
    ),
    (
        'tag after the first member',
        '{"model":"m","input":[{"call_id":"c","type":"function_call_output","output":"o"}]}',
        'open_responses',
        ('ok', '{"value":{"input":[{"call_id":"c","output":"o","type":"function_call_output"}],"model":"m"},"warnings":[]}'),
    ),
    (
        'surrogate inside a content part of an output',
        '{"model":"m","input":[{"call_id":"c","type":"function_call_output","output":[{"type":"input_text","text":"t","x":"\\udc00"}]}]}',
        'open_responses',
        ('SchemaValidationError', 'lone leading surrogate in hex escape at line 1 column 120'),
    ),
    (
        'too deep member of a content part',
        '{"model":"m","input":[{"role":"user","content":[{"text":"t","type":"input_text","x":' + DEEP + '}]}]}',
        'open_responses',
        ('SchemaValidationError', 'recursion limit exceeded at line 1 column 207'),
    ),
    (
        'content part with a repeated tag',
        '{"model":"m","input":[{"role":"user","content":[{"type":"input_text","text":"t","type":"input_text"}]}]}',
        'open_responses',
        ('ok', '{"value":{"input":[{"content":[{"text":"t","type":"input_text"}],"role":"user","type":"message"}],"model":"m"},"warnings":[]}'),
    ),
    (
        'surrogate in an unknown member of a content part',
        '{"model":"m","input":[{"role":"user","content":[{"type":"input_text","text":"t","q":"\\udc00"}]}]}',
        'open_responses',
        ('SchemaValidationError', 'lone leading surrogate in hex escape at line 1 column 91'),
    ),
    (
        'invalid escape in an unknown member of a content part',
        '{"model":"m","input":[{"role":"user","content":[{"type":"input_text","text":"t","q":"\\u00zz"}]}]}',
        'open_responses',
        ('SchemaValidationError', 'invalid escape at line 1 column 91'),
    ),
    (
        'unknown member of a text format with a surrogate',
        '{"model":"m","input":[{"role":"user","content":[{"type":"input_text","text":"t"}]}],"text":{"format":{"type":"json_schema","name":"n","schema":{"a":1,"a":2},"zz":"\\udc00"}}}',
        'open_responses',
        ('SchemaValidationError', 'lone leading surrogate in hex escape at line 1 column 169'),
    ),
    (
        'Anthropic block with a surrogate in an unknown member',
        '{"model":"m","max_tokens":1,"messages":[{"role":"user","content":[{"type":"text","text":"t","x":"\\udc00"}]}]}',
        'anthropic_messages',
        ('SchemaValidationError', 'lone leading surrogate in hex escape at line 1 column 103'),
    ),
    (
        'Anthropic block with a too deep unknown member',
        '{"model":"m","max_tokens":1,"messages":[{"role":"user","content":[{"text":"t","type":"text","x":' + DEEP + '}]}]}',
        'anthropic_messages',
        ('SchemaValidationError', 'recursion limit exceeded at line 1 column 219'),
    ),
    (
        'Chat part with a surrogate in an unknown member',
        '{"model":"m","messages":[{"role":"user","content":[{"type":"text","text":"t","x":"\\udc00"}]}]}',
        'openai_chat_completions',
        ('SchemaValidationError', 'lone leading surrogate in hex escape at line 1 column 88'),
    ),
    (
        'Chat message with a surrogate in an unknown member',
        '{"model":"m","messages":[{"role":"user","content":"t","x":"\\udc00"}]}',
        'openai_chat_completions',
        ('SchemaValidationError', 'lone leading surrogate in hex escape at line 1 column 65'),
    ),
    (
        'Chat message with a too deep unknown member',
        '{"model":"m","messages":[{"content":"t","role":"user","x":' + DEEP + '}]}',
        'openai_chat_completions',
        ('SchemaValidationError', 'recursion limit exceeded at line 1 column 183'),
    ),
]


@pytest.mark.parametrize("name,payload,fmt,expected", CASES, ids=[c[0] for c in CASES])
def test_union_members_read_as_if_buffered(name, payload, fmt, expected):
    try:
        got = ("ok", qx.convert_request_json_str(payload, fmt, fmt))
    except qx.ConversionError as e:
        got = (type(e).__name__, str(e))
    assert got == expected
