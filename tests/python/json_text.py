"""The characters of a JSON text that lie outside its strings, for the tests
that damage a text or measure its nesting by its structure."""


def outside_strings(text):
    """(offset, character) of every character of `text` outside its strings,
    the quotes that open and close them left out; a backslash in a string
    escapes the character after it, so an escaped quote ends nothing."""
    in_string = escaped = False
    for i, c in enumerate(text):
        if in_string:
            if escaped:
                escaped = False
            elif c == "\\":
                escaped = True
            elif c == '"':
                in_string = False
        elif c == '"':
            in_string = True
        else:
            yield i, c
