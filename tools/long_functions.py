#!/usr/bin/env python3
"""Lists the function bodies in server/ and shared/ that run past a line limit.

A procedure longer than about 150 lines is split into its numbered steps. This
check counts the lines of every function body (from the line of its opening
brace to the line of its closing one) and fails when one runs past the limit
and is not in the allow list, or when an allowed one has come under it (so the
list only shrinks).

    long_functions.py SOURCE_ROOT [--limit N] [--allow FILE]

The allow list holds one function name per line (as qualified in its definition,
so that moving a file does not change it); "#" starts a comment.
Comments, string and character literals and preprocessor lines are blanked
before braces are counted; a brace opens a function body when it follows a
closing parenthesis (optionally const, noexcept, override, a trailing return
type or a constructor's initialiser list) outside any other function.
"""
import argparse
import os
import re
import sys

SCOPE_HEAD = re.compile(r'\b(namespace|struct|class|union|enum)\b[^()]*$')
FUNCTION_HEAD = re.compile(r'\)\s*(const)?\s*(noexcept)?\s*(override)?\s*(->\s*[\w:<>,\s]+)?$')
INITIALISER_HEAD = re.compile(r'\)\s*:\s*[\w:]+\s*[({]', re.S)
NAME = re.compile(r'([\w:~]+)\s*\(')


def blank(text):
    """The text with comments, literals and preprocessor lines turned to spaces; newlines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            end = text.find(')' + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif text[i] in '"\'':
            quote = text[i]
            j = i + 1
            while j < n and text[j] != quote and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            j = min(j + 1, n)
            out.append(quote + ' ' * max(j - i - 2, 0) + (quote if j - i >= 2 else ''))
            i = j
        else:
            out.append(text[i])
            i += 1
    return re.sub(r'^[ \t]*#.*$', '', ''.join(out), flags=re.M)


def function_lengths(text):
    """(name, first line, line count) of every function body in the text."""
    text = blank(text)
    found = []
    stack = []  # (is_function, first line, name)
    head_start = 0
    line = 1
    for i, c in enumerate(text):
        if c == '\n':
            line += 1
        elif c == '{':
            head = text[head_start:i].strip()
            head_start = i + 1
            inside_function = any(f for f, _, _ in stack)
            is_function = False
            if not inside_function and not SCOPE_HEAD.search(head) and '(' in head:
                if (FUNCTION_HEAD.search(head) or INITIALISER_HEAD.search(head)) and not head.endswith('='):
                    is_function = True
            names = NAME.findall(head)
            stack.append((is_function, line, names[0] if names else '?'))
        elif c == '}':
            head_start = i + 1
            if stack:
                is_function, first, name = stack.pop()
                if is_function:
                    found.append((name, first, line - first + 1))
        elif c == ';':
            head_start = i + 1
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('root')
    parser.add_argument('--limit', type=int, default=150)
    parser.add_argument('--allow', default=None)
    args = parser.parse_args()

    allowed = set()
    if args.allow:
        with open(args.allow, encoding='utf-8') as f:
            for raw in f:
                entry = raw.split('#', 1)[0].strip()
                if entry:
                    allowed.add(entry)

    long_ones = {}
    for top in ('server', 'shared'):
        for folder, _, files in os.walk(os.path.join(args.root, top)):
            for file in sorted(files):
                if not file.endswith(('.cpp', '.h')):
                    continue
                path = os.path.join(folder, file)
                rel = os.path.relpath(path, args.root).replace(os.sep, '/')
                with open(path, encoding='utf-8', errors='replace') as f:
                    for name, first, count in function_lengths(f.read()):
                        if count > args.limit:
                            long_ones[name] = (count, f'{rel}:{first}')

    failed = False
    for key, (count, first) in sorted(long_ones.items(), key=lambda kv: -kv[1][0]):
        state = 'allowed' if key in allowed else 'TOO LONG'
        failed |= key not in allowed
        print(f'{count:5d} {key} ({first}) {state}')
    for key in sorted(allowed - set(long_ones)):
        print(f'      {key} is within {args.limit} lines now: take it off the allow list')
        failed = True
    print(f'{len(long_ones)} function(s) over {args.limit} lines')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
