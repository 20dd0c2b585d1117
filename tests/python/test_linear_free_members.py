"""Free-form members of Chat Completions requests holding a million tiny
elements: carried as text (no node per element), and the conversions look
only as deep as they need. Each output is compared whole; the expectations
are those the members gave when they were read as trees. No timing or memory
is asserted (bench/ shows the growth)."""

import pytest

import _quorvintalex as qx
from tables import load

CC, OR, AN = "openai_chat_completions", "open_responses", "anthropic_messages"
ZEROS = "[" + ",".join(["0"] * 1_000_000) + "]"
BASE = '{"model":"m","messages":[{"role":"user","content":"x"}],%s}'

# (member as placed in the request, {target: whole output}); %s is the array.
CASES = {
    "metadata_member": (
        '"metadata":{"a":%s,"b":"c"}',
        {
            CC: '{"value":{"messages":[{"content":"x","role":"user"}],"metadata":{"a":%s,"b":"c"},"model":"m"},"warnings":[]}',
            OR: '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"metadata":{"b":"c"},"model":"m"},"warnings":[{"action":"dropped","field":"metadata","message":"non-string metadata value dropped (Open Responses metadata values must be strings)"}]}',
            AN: '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":[{"content":"x","role":"user"}],"model":"m"},"warnings":[{"action":"dropped","field":"metadata","message":"non-string metadata value dropped (Open Responses metadata values must be strings)"}]}',
        },
    ),
    "metadata_root": (
        '"metadata":%s',
        {
            CC: '{"value":{"messages":[{"content":"x","role":"user"}],"metadata":%s,"model":"m"},"warnings":[]}',
            OR: '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"model":"m"},"warnings":[{"action":"dropped","field":"metadata","message":"metadata must be an object"}]}',
            AN: '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":[{"content":"x","role":"user"}],"model":"m"},"warnings":[{"action":"dropped","field":"metadata","message":"metadata must be an object"}]}',
        },
    ),
    "wso_root": (
        '"web_search_options":%s',
        {
            CC: '{"value":{"messages":[{"content":"x","role":"user"}],"model":"m","web_search_options":%s},"warnings":[]}',
            OR: '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"model":"m","tools":[{"type":"web_search"}]},"warnings":[{"action":"dropped","field":"web_search_options","message":"expected object; emitted default web_search tool"}]}',
            AN: '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"name":"web_search","type":"web_search_20260209"}]},"warnings":[{"action":"dropped","field":"web_search_options","message":"expected object; emitted default web_search tool"}]}',
        },
    ),
    "wso_user_location": (
        '"web_search_options":{"user_location":%s}',
        {
            CC: '{"value":{"messages":[{"content":"x","role":"user"}],"model":"m","web_search_options":{"user_location":%s}},"warnings":[]}',
            OR: '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"model":"m","tools":[{"type":"web_search"}]},"warnings":[{"action":"dropped","field":"web_search_options.user_location","message":"expected object"}]}',
            AN: '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"name":"web_search","type":"web_search_20260209"}]},"warnings":[{"action":"dropped","field":"web_search_options.user_location","message":"expected object"}]}',
        },
    ),
    "wso_approximate_city": (
        '"web_search_options":{"search_context_size":"low","user_location":{"type":"approximate","approximate":{"city":%s,"country":"GB"}}}',
        {
            CC: '{"value":{"messages":[{"content":"x","role":"user"}],"model":"m","web_search_options":{"search_context_size":"low","user_location":{"approximate":{"city":%s,"country":"GB"},"type":"approximate"}}},"warnings":[]}',
            OR: '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"model":"m","tools":[{"search_context_size":"low","type":"web_search","user_location":{"country":"GB","type":"approximate"}}]},"warnings":[{"action":"dropped","field":"web_search_options.user_location.approximate.city","message":"expected string"}]}',
            AN: '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"name":"web_search","type":"web_search_20260209","user_location":{"city":null,"country":"GB","region":null,"timezone":null,"type":"approximate"}}]},"warnings":[{"action":"dropped","field":"web_search_options.user_location.approximate.city","message":"expected string"},{"action":"dropped","field":"search_context_size","message":"not supported in Anthropic"}]}',
        },
    ),
    "wso_size_object": (
        '"web_search_options":{"search_context_size":{"low":%s}}',
        {
            CC: '{"value":{"messages":[{"content":"x","role":"user"}],"model":"m","web_search_options":{"search_context_size":{"low":%s}}},"warnings":[]}',
            OR: '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"model":"m","tools":[{"type":"web_search"}]},"warnings":[{"action":"dropped","field":"web_search_options.search_context_size","message":"invalid search_context_size value: invalid type: sequence, expected unit"}]}',
            AN: '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"name":"web_search","type":"web_search_20260209"}]},"warnings":[{"action":"dropped","field":"web_search_options.search_context_size","message":"invalid search_context_size value: invalid type: sequence, expected unit"}]}',
        },
    ),
    "wso_unknown": (
        '"web_search_options":{"zzz":%s}',
        {
            CC: '{"value":{"messages":[{"content":"x","role":"user"}],"model":"m","web_search_options":{"zzz":%s}},"warnings":[]}',
            OR: '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"model":"m","tools":[{"type":"web_search"}]},"warnings":[{"action":"dropped","field":"web_search_options.zzz","message":"unsupported web_search_options field"}]}',
            AN: '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"name":"web_search","type":"web_search_20260209"}]},"warnings":[{"action":"dropped","field":"web_search_options.zzz","message":"unsupported web_search_options field"}]}',
        },
    ),
    "tool_filters": (
        '"tools":[{"type":"web_search","filters":%s}]',
        {
            CC: '{"value":{"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"filters":%s,"type":"web_search"}]},"warnings":[]}',
            OR: '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"model":"m","tools":[{"type":"web_search"}]},"warnings":[{"action":"dropped","field":"tools[0].filters","message":"expected object"}]}',
            AN: '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"name":"web_search","type":"web_search_20260209"}]},"warnings":[{"action":"dropped","field":"tools[0].filters","message":"expected object"}]}',
        },
    ),
    "tool_filters_member": (
        '"tools":[{"type":"web_search","filters":{"allowed_domains":["a.com"],"x":%s}}]',
        {
            CC: '{"value":{"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"filters":{"allowed_domains":["a.com"],"x":%s},"type":"web_search"}]},"warnings":[]}',
            OR: '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"model":"m","tools":[{"filters":{"allowed_domains":["a.com"]},"type":"web_search"}]},"warnings":[{"action":"dropped","field":"tools[0].filters.x","message":"unsupported web_search filter field"}]}',
            AN: '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"allowed_domains":["a.com"],"name":"web_search","type":"web_search_20260209"}]},"warnings":[{"action":"dropped","field":"tools[0].filters.x","message":"unsupported web_search filter field"}]}',
        },
    ),
    "tool_domains": (
        '"tools":[{"type":"web_search","domains":{"a":%s}}]',
        {
            CC: '{"value":{"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"domains":{"a":%s},"type":"web_search"}]},"warnings":[]}',
            OR: '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"model":"m","tools":[{"type":"web_search"}]},"warnings":[{"action":"dropped","field":"tools[0].domains","message":"expected array of strings"}]}',
            AN: '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"name":"web_search","type":"web_search_20260209"}]},"warnings":[{"action":"dropped","field":"tools[0].domains","message":"expected array of strings"}]}',
        },
    ),
    "tool_unknown": (
        '"tools":[{"type":"web_search","zzz":%s}]',
        {
            CC: '{"value":{"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"type":"web_search","zzz":%s}]},"warnings":[]}',
            OR: '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"model":"m","tools":[{"type":"web_search"}]},"warnings":[{"action":"dropped","field":"tools[0].zzz","message":"unsupported web_search field"}]}',
            AN: '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"name":"web_search","type":"web_search_20260209"}]},"warnings":[{"action":"dropped","field":"tools[0].zzz","message":"unsupported web_search field"}]}',
        },
    ),
    "allowed_tools_entry": (
        '"tool_choice":{"type":"allowed_tools","allowed_tools":{"mode":"auto","tools":[{"type":"function","function":{"name":"f","x":%s}}]}}',
        {
            CC: '{"value":{"messages":[{"content":"x","role":"user"}],"model":"m","tool_choice":{"allowed_tools":{"mode":"auto","tools":[{"function":{"name":"f","x":%s},"type":"function"}]},"type":"allowed_tools"}},"warnings":[]}',
            OR: '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"model":"m","tool_choice":{"mode":"auto","tools":[{"name":"f","type":"function"}],"type":"allowed_tools"}},"warnings":[]}',
            AN: '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":[{"content":"x","role":"user"}],"model":"m"},"warnings":[{"action":"dropped","field":"tool_choice.allowed_tools","message":"not representable in Anthropic"}]}',
        },
    ),
}


@pytest.mark.parametrize("target", [CC, OR, AN])
@pytest.mark.parametrize("case", list(CASES))
def test_million_zeros_in_free_member(case, target):
    member, expected = CASES[case]
    payload = BASE % (member % ZEROS)
    out = qx.convert_request_json_str(payload, CC, target)
    assert out == (expected[target] % ZEROS if "%s" in expected[target] else expected[target])


# Members of every kind at each depth the conversions look at (and below):
# each row's whole output (or error) is the one the members gave when they
# were read as trees.
SHAPES = load("free_member_shapes.json")


def outcome(payload, target):
    try:
        return qx.convert_request_json_str(payload, CC, target)
    except Exception as e:  # the error's kind and text are compared
        return "error: " + type(e).__name__ + ": " + str(e)


def shape_table(rows, request):
    """A table of [given, target, outcome] rows written again: each row's
    given text put in `request`, with the outcome of the module in use."""
    return [[given, target, outcome(request % given, target)] for given, target, _ in rows]


def free_member_table():
    return shape_table(SHAPES, BASE)


@pytest.mark.parametrize("member, target, expected", SHAPES, ids=[f"{t}:{m}" for m, t, _ in SHAPES])
def test_small_shapes_convert_as_trees_did(member, target, expected):
    assert outcome(BASE % member, target) == expected


# Tool choices of every form, read straight from the text where a form
# matches: each row's whole output (or error) is the one the buffered road
# gave.
TOOL_CHOICES = load("tool_choice_shapes.json")
TOOL_CHOICE_REQUEST = '{"model":"m","messages":[{"role":"user","content":"x"}],"tool_choice":%s}'


def tool_choice_table():
    return shape_table(TOOL_CHOICES, TOOL_CHOICE_REQUEST)


@pytest.mark.parametrize("choice, target, expected", TOOL_CHOICES, ids=[f"{t}:{c}" for c, t, _ in TOOL_CHOICES])
def test_tool_choice_shapes_convert_as_buffered(choice, target, expected):
    assert outcome(TOOL_CHOICE_REQUEST % choice, target) == expected


# A million entries in allowed_tools: carried as one text; each entry that
# names no tool is dropped with its own warning (shown on a tenth of them,
# whose output is already 12 MB of warnings).
def allowed_entries_request(n):
    entries = "[" + ",".join(["{}"] * n) + "]"
    choice = '{"type":"allowed_tools","allowed_tools":{"mode":"auto","tools":%s}}' % entries
    return entries, BASE % ('"tool_choice":' + choice)


def test_million_empty_allowed_tools_entries():
    entries, payload = allowed_entries_request(1_000_000)
    assert qx.convert_request_json_str(payload, CC, CC) == (
        '{"value":{"messages":[{"content":"x","role":"user"}],"model":"m","tool_choice":'
        '{"allowed_tools":{"mode":"auto","tools":%s},"type":"allowed_tools"}},"warnings":[]}' % entries
    )
    _, payload = allowed_entries_request(100_000)
    warnings = ",".join(
        '{"action":"dropped","field":"tool_choice.allowed_tools",'
        f'"message":"allowed_tools entry at index {i} has unsupported type"}}'
        for i in range(100_000)
    )
    assert qx.convert_request_json_str(payload, CC, OR) == (
        '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"model":"m",'
        '"tool_choice":{"mode":"auto","tools":[],"type":"allowed_tools"}},"warnings":[' + warnings + "]}"
    )


# Chat Completions web search tools holding a million zeros in a setting,
# beside a repeat of it, or in members the tool does not know (kept by name
# and written back): the tool is carried as text. Each output is compared
# whole; %s stands for the array wherever it occurs. The expectations are
# those the tools gave when they were read as trees.
WEB_SEARCH_TOOL_CASES = {
    "user_location_city": (
        '{"type":"web_search","user_location":{"type":"approximate","city":%s,"country":"GB"}}',
        {
            CC: '{"value":{"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"type":"web_search","user_location":{"city":%s,"country":"GB","type":"approximate"}}]},"warnings":[]}',
            OR: '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"model":"m","tools":[{"type":"web_search","user_location":{"country":"GB","type":"approximate"}}]},"warnings":[{"action":"dropped","field":"tools[0].user_location.city","message":"expected string"}]}',
            AN: '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"name":"web_search","type":"web_search_20260209","user_location":{"city":null,"country":"GB","region":null,"timezone":null,"type":"approximate"}}]},"warnings":[{"action":"dropped","field":"tools[0].user_location.city","message":"expected string"}]}',
        },
    ),
    "domains_entry": (
        '{"type":"web_search","domains":["a.com",%s]}',
        {
            CC: '{"value":{"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"domains":["a.com",%s],"type":"web_search"}]},"warnings":[]}',
            OR: '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"model":"m","tools":[{"filters":{"allowed_domains":["a.com"]},"type":"web_search"}]},"warnings":[{"action":"dropped","field":"tools[0].domains[1]","message":"expected string"}]}',
            AN: '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"allowed_domains":["a.com"],"name":"web_search","type":"web_search_20260209"}]},"warnings":[{"action":"dropped","field":"tools[0].domains[1]","message":"expected string"}]}',
        },
    ),
    "size_object": (
        '{"type":"web_search","search_context_size":{"low":%s}}',
        {
            CC: '{"value":{"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"search_context_size":{"low":%s},"type":"web_search"}]},"warnings":[]}',
            OR: '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"model":"m","tools":[{"type":"web_search"}]},"warnings":[{"action":"dropped","field":"tools[0].search_context_size","message":"invalid search_context_size value: invalid type: sequence, expected unit"}]}',
            AN: '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"name":"web_search","type":"web_search_20260209"}]},"warnings":[{"action":"dropped","field":"tools[0].search_context_size","message":"invalid search_context_size value: invalid type: sequence, expected unit"}]}',
        },
    ),
    "content_types": (
        '{"type":"web_search","search_content_types":%s,"search_context_size":"low"}',
        {
            CC: '{"value":{"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"search_content_types":%s,"search_context_size":"low","type":"web_search"}]},"warnings":[]}',
            OR: '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"model":"m","tools":[{"search_context_size":"low","type":"web_search"}]},"warnings":[{"action":"dropped","field":"tools[0].search_content_types","message":"not supported in Open Responses web_search tools"}]}',
            AN: '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"name":"web_search","type":"web_search_20260209"}]},"warnings":[{"action":"dropped","field":"tools[0].search_content_types","message":"not supported in Open Responses web_search tools"},{"action":"dropped","field":"search_context_size","message":"not supported in Anthropic"}]}',
        },
    ),
    "filters_repeated": (
        '{"type":"web_search","filters":%s,"filters":{"allowed_domains":["a.com"]}}',
        {
            CC: '{"value":{"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"filters":{"allowed_domains":["a.com"]},"type":"web_search"}]},"warnings":[]}',
            OR: '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"model":"m","tools":[{"filters":{"allowed_domains":["a.com"]},"type":"web_search"}]},"warnings":[]}',
            AN: '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"allowed_domains":["a.com"],"name":"web_search","type":"web_search_20260209"}]},"warnings":[]}',
        },
    ),
    "unknown_around_type": (
        '{"a":%s,"type":"web_search_preview","zzz":%s,"filters":{"allowed_domains":["a.com"]}}',
        {
            CC: '{"value":{"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"a":%s,"filters":{"allowed_domains":["a.com"]},"type":"web_search","zzz":%s}]},"warnings":[]}',
            OR: '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"model":"m","tools":[{"filters":{"allowed_domains":["a.com"]},"type":"web_search"}]},"warnings":[{"action":"dropped","field":"tools[0].a","message":"unsupported web_search field"},{"action":"dropped","field":"tools[0].zzz","message":"unsupported web_search field"}]}',
            AN: '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"allowed_domains":["a.com"],"name":"web_search","type":"web_search_20260209"}]},"warnings":[{"action":"dropped","field":"tools[0].a","message":"unsupported web_search field"},{"action":"dropped","field":"tools[0].zzz","message":"unsupported web_search field"}]}',
        },
    ),
    "function_repeated": (
        '{"type":"function","function":{"name":"f","parameters":%s},"function":{"name":"g"}}',
        {
            CC: '{"value":{"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"function":{"name":"g"},"type":"function"}]},"warnings":[]}',
            OR: '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"model":"m","tools":[{"name":"g","type":"function"}]},"warnings":[]}',
            AN: '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{"input_schema":{"type":"object"},"name":"g"}]},"warnings":[]}',
        },
    ),
}


@pytest.mark.parametrize("target", [CC, OR, AN])
@pytest.mark.parametrize("case", list(WEB_SEARCH_TOOL_CASES))
def test_million_zeros_in_web_search_tool(case, target):
    tool, expected = WEB_SEARCH_TOOL_CASES[case]
    payload = BASE % ('"tools":[' + tool.replace("%s", ZEROS) + "]")
    assert qx.convert_request_json_str(payload, CC, target) == expected[target].replace("%s", ZEROS)


# A web search tool with a hundred thousand members it does not know: kept
# and written back in name order (the text gives them in descending order),
# or each dropped with its own warning.
def test_hundred_thousand_unknown_web_search_tool_members():
    n = 100_000
    names = [f"k{i:07d}" for i in range(n)]
    tool = '{"type":"web_search",' + ",".join(f'"{k}":0' for k in reversed(names)) + "}"
    payload = BASE % ('"tools":[' + tool + "]")
    kept = ",".join(f'"{k}":0' for k in names)
    assert qx.convert_request_json_str(payload, CC, CC) == (
        '{"value":{"messages":[{"content":"x","role":"user"}],"model":"m","tools":[{'
        + kept
        + ',"type":"web_search"}]},"warnings":[]}'
    )
    warnings = ",".join(
        f'{{"action":"dropped","field":"tools[0].{k}","message":"unsupported web_search field"}}' for k in names
    )
    assert qx.convert_request_json_str(payload, CC, OR) == (
        '{"value":{"input":[{"content":"x","role":"user","type":"message"}],"model":"m",'
        '"tools":[{"type":"web_search"}]},"warnings":[' + warnings + "]}"
    )
    assert qx.convert_request_json_str(payload, CC, AN) == (
        '{"value":{"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":[{"content":"x","role":"user"}],'
        '"model":"m","tools":[{"name":"web_search","type":"web_search_20260209"}]},"warnings":[' + warnings + "]}"
    )


# Web search tools (and the tools read beside them on the same road) with
# members of every kind at each depth, unknown members around the type and
# the settings, repeated members and tags, and malformed tools: each row's
# whole output (or error) is the one the tool gave when it was read as a tree.
WEB_SEARCH_TOOLS = load("web_search_tool_shapes.json")


def web_search_tool_table():
    return shape_table(WEB_SEARCH_TOOLS, BASE)


@pytest.mark.parametrize("member, target, expected", WEB_SEARCH_TOOLS, ids=[f"{t}:{m}" for m, t, _ in WEB_SEARCH_TOOLS])
def test_web_search_tool_shapes_convert_as_trees_did(member, target, expected):
    assert outcome(BASE % member, target) == expected
