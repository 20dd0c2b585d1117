"""The workload that the profile-guided build is optimised for.

The build runs it on a module compiled to count what runs (python/pgo.cmake),
then compiles the module again with those counts. The payloads are built here,
in the shapes the three services send and take: conversations of a few turns
with system text, images, tool definitions, tool calls and their results,
structured output and reasoning; responses of text, reasoning, tool calls and
web search results with their usage; and the streams of those responses, their
text and tool arguments in word-sized deltas as services send them. Every
operation runs on them: requests and responses into every format, responses
decomposed, streams collected and converted into the other two formats.

None of them is a recorded payload or one that bench/ builds, so the benchmark
times the module on payloads the profile never saw. It needs only the module
(on PYTHONPATH) and the standard library, and reads no file: an sdist, which
leaves out tests/ and bench/, builds the same profile.

    python scripts/pgo_train.py [ROUNDS]
"""

import json
import random
import sys

import _quorvintalex as qx

OR, CC, AN = "open_responses", "openai_chat_completions", "anthropic_messages"
FORMATS = (OR, CC, AN)
# Payloads built per format and kind, and times the whole workload runs.
PAYLOADS = 24
ROUNDS = 4

WORDS = (
    "the a of to and in is it that for on with as was be by at this from or an are which "
    "weather forecast city temperature rain wind tomorrow order invoice customer account "
    "balance flight hotel booking schedule meeting report summary table column value result "
    "function argument error retry search query document page section paragraph answer "
    "question step first second then finally because however therefore"
).split()
# Text beyond plain ASCII words: escapes, quotes, accents, other scripts.
ODD = ["naïve café", "日本語の文", "emoji 🙂", 'a "quoted" word', "line\nbreak", "tab\there", "back\\slash", "50 %"]


class Maker:
    """Builds the payloads of one seed: texts, ids and members vary with it."""

    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.seed = seed

    def text(self, low, high):
        words = [self.rng.choice(WORDS) for _ in range(self.rng.randint(low, high))]
        for _ in range(len(words) // 40):
            words.insert(self.rng.randrange(len(words)), self.rng.choice(ODD))
        sentence = " ".join(words)
        return sentence[:1].upper() + sentence[1:] + "."

    def ident(self, prefix, length=24):
        alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
        return prefix + "".join(self.rng.choice(alphabet) for _ in range(length))

    def chance(self, p):
        return self.rng.random() < p

    def some(self, pool, most):
        """One to `most` of pool (no more than it holds), in a random order."""
        return self.rng.sample(pool, self.rng.randint(1, min(most, len(pool))))

    def schema(self):
        kinds = [
            {"type": "string", "description": self.text(3, 8)},
            {"type": "integer", "minimum": 0},
            {"type": "number"},
            {"type": "boolean"},
            {"type": "string", "enum": ["celsius", "fahrenheit"]},
            {"type": "array", "items": {"type": "string"}},
            {"type": "object", "properties": {"id": {"type": "string"}, "count": {"type": "integer"}}},
        ]
        names = self.rng.sample(["city", "date", "unit", "limit", "query", "tags", "filters", "amount", "strict"], 4)
        properties = {name: self.rng.choice(kinds) for name in names[: self.rng.randint(1, 4)]}
        return {
            "type": "object",
            "properties": properties,
            "required": list(properties)[:1],
            "additionalProperties": False,
        }

    def tool_names(self):
        pool = ["get_weather", "lookup_order", "search_docs", "book_flight", "send_email", "convert_currency"]
        return self.rng.sample(pool, self.rng.randint(1, 4))

    def arguments(self):
        args = {"city": self.rng.choice(["Lyon", "Osaka", "Quito", "Perth"]), "limit": self.rng.randint(1, 50)}
        if self.chance(0.5):
            args["tags"] = [self.rng.choice(WORDS) for _ in range(self.rng.randint(1, 4))]
        if self.chance(0.3):
            args["note"] = self.text(3, 12)
        return json.dumps(args)

    def image_data(self):
        return "".join(
            self.rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/") for _ in range(400)
        )

    def image_url(self):
        return f"https://images.example.org/{self.ident('', 10)}.png"

    # ---- requests ----

    def chat_request(self):
        tools = self.tool_names() if self.chance(0.7) else []
        messages = []
        if self.chance(0.8):
            system = self.text(8, 60)
            messages.append(
                {"role": "system", "content": system if self.chance(0.7) else [{"type": "text", "text": system}]}
            )
        for turn in range(self.rng.randint(1, 5)):
            if turn and tools and self.chance(0.5):
                calls = [
                    {
                        "id": self.ident("call_"),
                        "type": "function",
                        "function": {"name": name, "arguments": self.arguments()},
                    }
                    for name in self.some(tools, len(tools))
                ]
                messages.append({"role": "assistant", "content": None, "tool_calls": calls})
                for call in calls:
                    messages.append({"role": "tool", "tool_call_id": call["id"], "content": self.text(5, 40)})
            if self.chance(0.25):
                content = [
                    {"type": "text", "text": self.text(5, 30)},
                    {"type": "image_url", "image_url": {"url": self.image_url(), "detail": "auto"}},
                ]
            else:
                content = self.text(5, 80)
            messages.append({"role": "user", "content": content})
            if turn < 2 and self.chance(0.6):
                messages.append({"role": "assistant", "content": self.text(10, 120)})
        if messages[-1]["role"] == "assistant":
            messages.append({"role": "user", "content": self.text(3, 20)})
        request = {"model": self.rng.choice(["gpt-4o", "gpt-4.1-mini", "o4-mini"]), "messages": messages}
        if tools:
            request["tools"] = [
                {
                    "type": "function",
                    "function": {
                        "name": name,
                        "description": self.text(4, 20),
                        "parameters": self.schema(),
                        **({"strict": True} if self.chance(0.5) else {}),
                    },
                }
                for name in tools
            ]
            request["tool_choice"] = self.rng.choice(
                ["auto", "required", {"type": "function", "function": {"name": tools[0]}}]
            )
            if self.chance(0.5):
                request["parallel_tool_calls"] = self.chance(0.5)
        if self.chance(0.3):
            request["response_format"] = {
                "type": "json_schema",
                "json_schema": {"name": "Answer", "schema": self.schema(), "strict": True},
            }
        if self.chance(0.5):
            request["temperature"] = self.rng.choice([0, 0.2, 0.7, 1.0])
        if self.chance(0.5):
            request["max_completion_tokens"] = self.rng.choice([256, 1024, 4096])
        if self.chance(0.4):
            request["stream"] = True
            request["stream_options"] = {"include_usage": True}
        if self.chance(0.2):
            request["reasoning_effort"] = self.rng.choice(["low", "medium", "high"])
        if self.chance(0.2):
            request["metadata"] = {"session": self.ident("s_", 8)}
        if self.chance(0.2):
            request["user"] = self.ident("user_", 8)
        if self.chance(0.15):
            request["seed"] = self.rng.randint(1, 1000)
        if self.chance(0.1):
            request["stop"] = ["\n\n", "END"]
        return request

    def anthropic_request(self):
        tools = self.tool_names() if self.chance(0.7) else []
        thinking = self.chance(0.3)
        messages = []
        for turn in range(self.rng.randint(1, 5)):
            if self.chance(0.2):
                source = (
                    {"type": "base64", "media_type": "image/png", "data": self.image_data()}
                    if self.chance(0.5)
                    else {"type": "url", "url": self.image_url()}
                )
                content = [{"type": "image", "source": source}, {"type": "text", "text": self.text(5, 30)}]
            elif self.chance(0.5):
                content = self.text(5, 80)
            else:
                content = [{"type": "text", "text": self.text(5, 80)}]
            if turn and self.chance(0.15):
                content = [{"type": "text", "text": self.text(5, 40), "cache_control": {"type": "ephemeral"}}]
            messages.append({"role": "user", "content": content})
            if turn == 0 and len(messages) == 1 and self.chance(0.2):
                continue
            blocks = []
            if thinking:
                blocks.append({"type": "thinking", "thinking": self.text(10, 80), "signature": self.ident("Eq", 120)})
            blocks.append({"type": "text", "text": self.text(10, 120)})
            if tools and self.chance(0.6):
                uses = [
                    {
                        "type": "tool_use",
                        "id": self.ident("toolu_"),
                        "name": name,
                        "input": json.loads(self.arguments()),
                    }
                    for name in self.some(tools, len(tools))
                ]
                messages.append({"role": "assistant", "content": blocks + uses})
                results = []
                for use in uses:
                    result = {"type": "tool_result", "tool_use_id": use["id"]}
                    result["content"] = (
                        self.text(5, 40) if self.chance(0.6) else [{"type": "text", "text": self.text(5, 40)}]
                    )
                    if self.chance(0.2):
                        result["is_error"] = self.chance(0.5)
                    results.append(result)
                messages.append({"role": "user", "content": results})
            else:
                messages.append(
                    {"role": "assistant", "content": blocks if thinking or self.chance(0.5) else blocks[0]["text"]}
                )
        if messages[-1]["role"] == "assistant":
            messages.append({"role": "user", "content": self.text(3, 20)})
        request = {
            "model": self.rng.choice(["claude-sonnet-4-5", "claude-haiku-4-5", "claude-opus-4-1"]),
            "max_tokens": self.rng.choice([1024, 4096, 8192]),
            "messages": messages,
        }
        if self.chance(0.8):
            system = self.text(8, 60)
            request["system"] = (
                system
                if self.chance(0.6)
                else [{"type": "text", "text": system, "cache_control": {"type": "ephemeral"}}]
            )
        if tools:
            request["tools"] = [
                {"name": name, "description": self.text(4, 20), "input_schema": self.schema()} for name in tools
            ]
            request["tool_choice"] = self.rng.choice(
                [{"type": "auto"}, {"type": "any"}, {"type": "tool", "name": tools[0]}]
            )
            if thinking:
                request["tool_choice"] = {"type": "auto"}
        if thinking:
            request["thinking"] = {"type": "enabled", "budget_tokens": self.rng.choice([1024, 2048, 4000])}
        elif self.chance(0.5):
            request["temperature"] = self.rng.choice([0, 0.5, 1.0])
        if self.chance(0.4):
            request["stream"] = True
        if self.chance(0.2):
            request["metadata"] = {"user_id": self.ident("u_", 12)}
        if self.chance(0.1):
            request["stop_sequences"] = ["END"]
        return request

    def responses_request(self):
        tools = self.tool_names() if self.chance(0.7) else []
        request = {"model": self.rng.choice(["gpt-4o", "gpt-5-mini", "o4-mini"])}
        if self.chance(0.2):
            request["input"] = self.text(5, 60)
        else:
            items = []
            for turn in range(self.rng.randint(1, 5)):
                if self.chance(0.2):
                    content = [
                        {"type": "input_text", "text": self.text(5, 30)},
                        {"type": "input_image", "image_url": self.image_url(), "detail": "auto"},
                    ]
                elif self.chance(0.5):
                    content = [{"type": "input_text", "text": self.text(5, 80)}]
                else:
                    content = self.text(5, 80)
                items.append({"role": "user", "content": content} | ({"type": "message"} if self.chance(0.5) else {}))
                if self.chance(0.3):
                    items.append(
                        {
                            "type": "reasoning",
                            "id": self.ident("rs_", 40),
                            "summary": [{"type": "summary_text", "text": self.text(10, 40)}],
                            "encrypted_content": self.ident("gAAAAA", 200),
                        }
                    )
                if tools and self.chance(0.5):
                    for name in self.some(tools, len(tools)):
                        call_id = self.ident("call_")
                        items.append(
                            {"type": "function_call", "call_id": call_id, "name": name, "arguments": self.arguments()}
                        )
                        items.append({"type": "function_call_output", "call_id": call_id, "output": self.text(5, 40)})
                if turn < 3 and self.chance(0.6):
                    items.append(
                        {
                            "type": "message",
                            "role": "assistant",
                            "content": [{"type": "output_text", "text": self.text(10, 120), "annotations": []}],
                        }
                    )
            items.append({"role": "user", "content": self.text(3, 20)})
            request["input"] = items
        if self.chance(0.8):
            request["instructions"] = self.text(8, 60)
        if tools or self.chance(0.2):
            request["tools"] = [
                {
                    "type": "function",
                    "name": name,
                    "description": self.text(4, 20),
                    "parameters": self.schema(),
                    "strict": self.chance(0.5),
                }
                for name in tools
            ]
            if self.chance(0.3):
                request["tools"].append({"type": "web_search", "search_context_size": "medium"})
            request["tool_choice"] = self.rng.choice(
                ["auto", "required"] + ([{"type": "function", "name": tools[0]}] if tools else [])
            )
        if self.chance(0.3):
            request["text"] = {
                "format": {"type": "json_schema", "name": "Answer", "schema": self.schema(), "strict": True}
            }
        if self.chance(0.3):
            request["reasoning"] = {"effort": self.rng.choice(["low", "medium", "high"]), "summary": "auto"}
            if self.chance(0.5):
                request["include"] = ["reasoning.encrypted_content"]
        for member, values in (
            ("temperature", [0, 0.3, 1.0]),
            ("max_output_tokens", [512, 2048]),
            ("store", [False, True]),
            ("stream", [True]),
            ("parallel_tool_calls", [True, False]),
        ):
            if self.chance(0.3):
                request[member] = self.rng.choice(values)
        if self.chance(0.2):
            request["metadata"] = {"trace": self.ident("t_", 10)}
        return request

    # ---- responses ----

    def usage_numbers(self):
        prompt = self.rng.randint(20, 5000)
        completion = self.rng.randint(1, 2000)
        return prompt, completion, self.rng.choice([0, 0, prompt // 2]), self.rng.choice([0, completion // 3])

    def chat_response(self):
        tools = self.tool_names()
        choices = []
        for index in range(2 if self.chance(0.1) else 1):
            message = {"role": "assistant", "content": None, "refusal": None, "annotations": []}
            finish = "stop"
            if self.chance(0.05):
                message["refusal"] = self.text(5, 20)
            elif self.chance(0.4):
                message["tool_calls"] = [
                    {
                        "id": self.ident("call_"),
                        "type": "function",
                        "function": {"name": name, "arguments": self.arguments()},
                    }
                    for name in self.some(tools, len(tools))
                ]
                finish = "tool_calls"
                if self.chance(0.3):
                    message["content"] = self.text(5, 40)
            else:
                message["content"] = self.text(10, 300)
                finish = self.rng.choice(["stop", "stop", "stop", "length"])
            choices.append({"index": index, "message": message, "logprobs": None, "finish_reason": finish})
        prompt, completion, cached, reasoning = self.usage_numbers()
        return {
            "id": self.ident("chatcmpl-", 29),
            "object": "chat.completion",
            "created": 1760000000 + self.seed,
            "model": self.rng.choice(["gpt-4o-2024-08-06", "gpt-4.1-mini-2025-04-14"]),
            "choices": choices,
            "usage": {
                "prompt_tokens": prompt,
                "completion_tokens": completion,
                "total_tokens": prompt + completion,
                "prompt_tokens_details": {"cached_tokens": cached, "audio_tokens": 0},
                "completion_tokens_details": {
                    "reasoning_tokens": reasoning,
                    "audio_tokens": 0,
                    "accepted_prediction_tokens": 0,
                    "rejected_prediction_tokens": 0,
                },
            },
            "service_tier": "default",
            "system_fingerprint": self.ident("fp_", 10),
        }

    def anthropic_response(self):
        content = []
        if self.chance(0.3):
            content.append({"type": "thinking", "thinking": self.text(20, 200), "signature": self.ident("Eq", 200)})
        if self.chance(0.1):
            query = " ".join(self.rng.choice(WORDS) for _ in range(4))
            search_id = self.ident("srvtoolu_")
            content.append(
                {"type": "server_tool_use", "id": search_id, "name": "web_search", "input": {"query": query}}
            )
            content.append(
                {
                    "type": "web_search_tool_result",
                    "tool_use_id": search_id,
                    "content": [
                        {
                            "type": "web_search_result",
                            "url": f"https://news.example.com/{self.ident('', 8)}",
                            "title": self.text(3, 8),
                            "encrypted_content": self.ident("", 160),
                            "page_age": "2 days ago",
                        }
                        for _ in range(self.rng.randint(1, 4))
                    ],
                }
            )
        for _ in range(self.rng.randint(1, 3)):
            content.append({"type": "text", "text": self.text(10, 250)})
        stop = "end_turn"
        if self.chance(0.4):
            for name in self.some(self.tool_names(), 2):
                content.append(
                    {
                        "type": "tool_use",
                        "id": self.ident("toolu_"),
                        "name": name,
                        "input": json.loads(self.arguments()),
                    }
                )
            stop = "tool_use"
        elif self.chance(0.1):
            stop = "max_tokens"
        prompt, completion, cached, _ = self.usage_numbers()
        usage = {"input_tokens": prompt, "output_tokens": completion}
        if self.chance(0.5):
            usage |= {"cache_creation_input_tokens": 0, "cache_read_input_tokens": cached}
        if self.chance(0.3):
            usage["service_tier"] = "standard"
        return {
            "id": self.ident("msg_"),
            "type": "message",
            "role": "assistant",
            "model": self.rng.choice(["claude-sonnet-4-5-20250929", "claude-haiku-4-5-20251001"]),
            "content": content,
            "stop_reason": stop,
            "stop_sequence": None,
            "usage": usage,
        }

    def responses_response(self):
        output = []
        if self.chance(0.4):
            output.append(
                {
                    "id": self.ident("rs_", 40),
                    "type": "reasoning",
                    "summary": [{"type": "summary_text", "text": self.text(10, 120)}] if self.chance(0.7) else [],
                    **({"encrypted_content": self.ident("gAAAAA", 300)} if self.chance(0.5) else {}),
                }
            )
        if self.chance(0.1):
            output.append(
                {
                    "id": self.ident("ws_", 40),
                    "type": "web_search_call",
                    "status": "completed",
                    "action": {"type": "search", "query": self.text(3, 6)},
                }
            )
        if self.chance(0.4):
            for name in self.some(self.tool_names(), 2):
                output.append(
                    {
                        "id": self.ident("fc_", 40),
                        "type": "function_call",
                        "status": "completed",
                        "call_id": self.ident("call_"),
                        "name": name,
                        "arguments": self.arguments(),
                    }
                )
        else:
            text = self.text(10, 300)
            annotations = []
            if self.chance(0.2):
                annotations.append(
                    {
                        "type": "url_citation",
                        "start_index": 0,
                        "end_index": min(len(text), 20),
                        "url": f"https://docs.example.net/{self.ident('', 6)}",
                        "title": self.text(2, 6),
                    }
                )
            output.append(
                {
                    "id": self.ident("msg_", 40),
                    "type": "message",
                    "status": "completed",
                    "role": "assistant",
                    "content": [{"type": "output_text", "text": text, "annotations": annotations, "logprobs": []}],
                }
            )
        prompt, completion, cached, reasoning = self.usage_numbers()
        return {
            "id": self.ident("resp_", 40),
            "object": "response",
            "created_at": 1760000000 + self.seed,
            "status": "completed",
            "error": None,
            "incomplete_details": None,
            "instructions": None,
            "max_output_tokens": None,
            "model": self.rng.choice(["gpt-4o-2024-08-06", "gpt-5-mini-2025-08-07"]),
            "output": output,
            "parallel_tool_calls": True,
            "previous_response_id": None,
            "reasoning": {"effort": None, "summary": None},
            "store": True,
            "temperature": 1.0,
            "text": {"format": {"type": "text"}},
            "tool_choice": "auto",
            "tools": [],
            "top_p": 1.0,
            "truncation": "disabled",
            "usage": {
                "input_tokens": prompt,
                "input_tokens_details": {"cached_tokens": cached},
                "output_tokens": completion,
                "output_tokens_details": {"reasoning_tokens": reasoning},
                "total_tokens": prompt + completion,
            },
            "metadata": {},
        }


# ---- streams: a response's decomposition, its deltas cut as services cut them ----


def pieces(rng, text):
    """text cut into runs of one to four words (a JSON text into short runs)."""
    out, start = [], 0
    while start < len(text):
        end = start
        for _ in range(rng.randint(1, 4)):
            space = text.find(" ", end + 1)
            end = len(text) if space < 0 else space
        out.append(text[start:end])
        start = end
    return out or [text]


def cut_anthropic(rng, events):
    out = [events[0]]
    for event in events[1:]:
        delta = event.get("delta", {})
        field = {"text_delta": "text", "thinking_delta": "thinking", "input_json_delta": "partial_json"}.get(
            delta.get("type")
        )
        if event["type"] == "content_block_delta" and field:
            for piece in pieces(rng, delta[field]):
                out.append(event | {"delta": {"type": delta["type"], field: piece}})
        else:
            out.append(event)
        if event["type"] == "content_block_stop" and rng.random() < 0.3:
            out.append({"type": "ping"})
    return out


def cut_chat(rng, events):
    out = []
    for event in events:
        choices = event.get("choices") or []
        delta = choices[0]["delta"] if len(choices) == 1 else {}
        text_fields = [f for f in ("content", "reasoning_content", "refusal") if isinstance(delta.get(f), str)]
        calls = delta.get("tool_calls") or []
        if len(delta) == 1 and len(text_fields) == 1 and delta[text_fields[0]]:
            for piece in pieces(rng, delta[text_fields[0]]):
                out.append(event | {"choices": [choices[0] | {"delta": {text_fields[0]: piece}}]})
        elif len(delta) == 1 and len(calls) == 1 and "id" not in calls[0] and calls[0]["function"].get("arguments"):
            call = calls[0]
            for piece in pieces(rng, call["function"]["arguments"]):
                cut = call | {"function": {"arguments": piece}}
                out.append(event | {"choices": [choices[0] | {"delta": {"tool_calls": [cut]}}]})
        else:
            out.append(event)
    return out


def cut_responses(rng, events):
    out = []
    for event in events:
        if event["type"].endswith(".delta") and isinstance(event.get("delta"), str):
            out += [event | {"delta": piece} for piece in pieces(rng, event["delta"])]
        else:
            out.append(event)
    for number, event in enumerate(out):
        event["sequence_number"] = number
    return out


CUT = {AN: cut_anthropic, CC: cut_chat, OR: cut_responses}
MAKE = {
    OR: (Maker.responses_request, Maker.responses_response),
    CC: (Maker.chat_request, Maker.chat_response),
    AN: (Maker.anthropic_request, Maker.anthropic_response),
}


def dump(maker, payload):
    """payload as JSON text laid out as clients write it: compact, spaced or
    indented, other scripts as they are or escaped."""
    layout = maker.rng.choice([{"separators": (",", ":")}, {}, {"indent": 2}])
    return json.dumps(payload, ensure_ascii=maker.chance(0.3), **layout)


def workload(count=PAYLOADS):
    """{format: {"request": [text], "response": [text], "stream": [[event text]]}}."""
    loads = {}
    for n, fmt in enumerate(FORMATS):
        make_request, make_response = MAKE[fmt]
        requests, responses, streams = [], [], []
        for i in range(count):
            maker = Maker(1000 * n + i)
            requests.append(dump(maker, make_request(maker)))
            response = dump(maker, make_response(maker))
            responses.append(response)
            events = json.loads(qx.decompose_response_to_stream_json_str(response, fmt))["value"]
            streams.append([json.dumps(e, separators=(",", ":")) for e in CUT[fmt](maker.rng, events)])
        loads[fmt] = {"request": requests, "response": responses, "stream": streams}
    return loads


def run(loads, rounds=ROUNDS):
    for _ in range(rounds):
        for source, kinds in loads.items():
            for target in FORMATS:
                for text in kinds["request"]:
                    qx.convert_request_json_str(text, source, target)
                for text in kinds["response"]:
                    qx.convert_response_json_str(text, source, target)
            for text in kinds["response"]:
                qx.decompose_response_to_stream_json_str(text, source)
            for events in kinds["stream"]:
                collector = qx.create_response_collector(source)
                for event in events:
                    collector.feed_json_str(event)
                collector.finalize_json_str()
                for target in FORMATS:
                    if target == source:
                        continue
                    converter = qx.create_response_stream_converter(source, target)
                    for event in events:
                        converter.transform_json_str(event)
                    converter.flush_json_str()
                    converter.take_warnings_json_str()


if __name__ == "__main__":
    run(workload(), int(sys.argv[1]) if len(sys.argv) > 1 else ROUNDS)
