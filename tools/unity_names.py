#!/usr/bin/env python3
"""Lists the names private to a file that another file of the same unity target also defines.

The area libraries and test programs compile in unity batches (several sources
in one translation unit), so a name with internal linkage (declared in an
anonymous namespace, or static at namespace scope) must be unique among the
sources of its target: two such definitions in one batch either fail to
compile or, worse, overload each other silently. Which files share a batch
depends on how many files the target has, so this check looks at the whole
target, not at today's batches.

    unity_names.py SOURCE_ROOT --area NAME=DIR[:EXCLUDED_DIR...] ...

A target is an area's library (DIR) or its test program (the same folder
under tests/), less the excluded folders. Names are
found on the text with comments, literals and preprocessor lines blanked
(tools/long_functions.py), by the braces and semicolons at namespace scope;
using-declarations are not definitions and may repeat, but a private name
must not meet the same name brought in by a using-declaration in another file.
"""
import argparse
import collections
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from long_functions import blank  # noqa: E402

USING_ALIAS = re.compile(r'\busing\s+([A-Za-z_]\w*)\s*=')
TYPE_HEAD = re.compile(r'\b(?:struct|class|union|enum(?:\s+class)?)\s+([A-Za-z_]\w*)\s*(?:final\s*)?(?::[^;{]*)?$')
NOT_NAMES = {'operator', 'if', 'for', 'while', 'switch', 'return', 'sizeof', 'decltype', 'alignas', 'static_assert',
             'const', 'constexpr', 'static', 'inline', 'auto'}
# Test macros expand to names of their own (suite and test), unique already.
TEST_MACROS = {'TEST', 'TEST_F', 'TEST_P', 'TYPED_TEST', 'TYPED_TEST_P', 'TYPED_TEST_SUITE',
               'INSTANTIATE_TEST_SUITE_P', 'INSTANTIATE_TYPED_TEST_SUITE_P', 'REGISTER_TYPED_TEST_SUITE_P'}


def declared_name(head, brace):
    """The name a namespace-scope declaration head defines, or None."""
    head = ' '.join(head.split())
    head = re.sub(r'^template\s*<.*?>\s*', '', head)
    if not head or head.startswith('namespace') or head.startswith('using namespace'):
        return None
    m = USING_ALIAS.search(head)
    if m:
        return m.group(1)
    if head.startswith('using '):
        return None  # a using-declaration names something defined elsewhere
    m = TYPE_HEAD.search(head)
    if m:
        return m.group(1)
    p = head.find('(')
    if p > 0 and '=' not in head[:p]:
        m = re.search(r'([A-Za-z_~]\w*)\s*$', head[:p])
        return m.group(1) if m and m.group(1) not in NOT_NAMES else None
    decl = re.sub(r'(\s*\[[^\]]*\])+$', '', head.split('=', 1)[0].strip())
    m = re.search(r'([A-Za-z_]\w*)$', decl)
    return m.group(1) if m and m.group(1) not in NOT_NAMES else None


def internal_names(text, used=None):
    """Names the file defines with internal linkage at namespace scope; the
    names it brings in by using-declarations go to `used` when given."""
    t = blank(text)
    names = set()
    scopes = []  # 'anon', 'ns' or 'other' for each open brace
    start = 0
    parens = 0

    def record(head, brace):
        if not all(k in ('anon', 'ns') for k in scopes):
            return
        h = head.strip()
        m = re.match(r'using\s+(?!namespace\b)[\w:]*::(\w+)$', ' '.join(h.split()))
        if m and used is not None:
            used.add(m.group(1))
        static = re.match(r'(?:template\s*<.*?>\s*)?(?:inline\s+)?(?:constexpr\s+)?static\b', h, re.S)
        if 'anon' not in scopes and not static:
            return
        name = declared_name(h, brace)
        if name and name not in TEST_MACROS:
            names.add(name)

    for i, c in enumerate(t):
        if c == '(':
            parens += 1
        elif c == ')':
            parens -= 1
        elif parens:
            continue
        elif c == '{':
            head = t[start:i].strip()
            at_namespace_scope = all(k in ('anon', 'ns') for k in scopes)
            if at_namespace_scope and re.search(r'\bnamespace\s*$', head):
                scopes.append('anon')
            elif at_namespace_scope and (re.search(r'\bnamespace\s+[\w:]+\s*$', head) or
                                         re.search(r'\bextern\s+"', head)):
                scopes.append('ns')
            else:
                record(head, True)
                scopes.append('other')
            start = i + 1
        elif c == '}':
            if scopes:
                scopes.pop()
            start = i + 1
        elif c == ';':
            record(t[start:i], False)
            start = i + 1
    return names


def sources(root, folder, excluded):
    found = []
    for dirpath, _, files in os.walk(os.path.join(root, folder)):
        rel = os.path.relpath(dirpath, root).replace(os.sep, '/') + '/'
        if any(rel.startswith(x.rstrip('/') + '/') for x in excluded):
            continue
        found += [os.path.join(dirpath, f) for f in files if f.endswith('.cpp')]
    return sorted(found)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('root')
    parser.add_argument('--area', action='append', default=[], help='NAME=DIR[:EXCLUDED...]')
    args = parser.parse_args()
    clashes = 0
    for spec in args.area:
        name, rest = spec.split('=', 1)
        folder, *excluded = [p for p in rest.split(':') if p]
        targets = [(f'tw_{name}', sources(args.root, folder, excluded)),
                   (f'tw_{name}_tests', sources(args.root, 'tests/' + folder, ['tests/' + x for x in excluded]))]
        for target, files in targets:
            where = collections.defaultdict(list)
            brought = collections.defaultdict(list)
            for f in files:
                used = set()
                with open(f, encoding='utf-8', errors='replace') as fh:
                    for n in internal_names(fh.read(), used):
                        where[n].append(os.path.relpath(f, args.root))
                for n in used:
                    brought[n].append(os.path.relpath(f, args.root))
            for n, fs in sorted(where.items()):
                others = [u for u in brought.get(n, []) if u not in fs]
                if len(fs) > 1:
                    clashes += 1
                    print(f'{target}: "{n}" is private to {len(fs)} files of one unity target: {", ".join(fs)}')
                elif others:
                    clashes += 1
                    print(f'{target}: "{n}" is private to {fs[0]} and brought in by a using-declaration in '
                          f'{", ".join(others)} of the same unity target')
    print(f'{clashes} name(s) private to more than one file of a unity target')
    return 1 if clashes else 0


if __name__ == '__main__':
    sys.exit(main())
