#!/usr/bin/env python3
"""Lists the functions of client/, server/ and shared/ that neither program reaches.

The reachability build (TW_REACHABILITY, see check.sh) compiles every function
into a section of its own with nothing inlined, and links tarnwick_server and
tarnwick_client with unused-section removal, each writing its link map. A
function is reached when either map keeps it: the linker keeps exactly what
the entry point and the static initialisers of the objects it pulls in call or
take the address of, directly or through what they keep. Everything else
defined in the area libraries and the programs' own objects is unreached:
what --print-gc-sections would name, and also every function of an archive
member that no program pulls in at all (which that option never sees).

    reachability.py BUILD_DIR --source SOURCE_ROOT [--allow FILE] [--list]

The build folder holds reachability_inputs.txt (written by CMake): one line
per area library ("archive<TAB>path"), per program ("program<TAB>path", whose
link map is path.map) and per object linked straight into a program
("object<TAB>path").

Each function is attributed to the file that defines it by its debug entry
(a unity batch holds many sources), which the entry's relocation ties to the
function's own section; it is kept when that file is under client/, server/
or shared/, and printed demangled, grouped by file, sorted. Left out: the
compiler's own static-initialiser functions, special members the compiler
defines implicitly (they have no line of their own), and lambdas (a lambda
lives and dies with the function that holds it, which is listed itself).
Functions inline in a header appear only where some object emits them, that
is, where something calls them.

The allow list holds one unreached function a line, as printed (the
demangled signature, which names the function whatever file it moves to),
then " # " and the reason it may stay unreached. The check fails on an
unreached function not on the list, on a listed one that is reached or gone,
and on a line without a reason.
"""
import argparse
import collections
import concurrent.futures
import os
import re
import subprocess
import sys

TOPS = ('client/', 'server/', 'shared/')
# readelf's dump of the line tables: the member's name, each table's offset
# and version, and its directory and file tables (entry, [directory,] name).
LINE_HEADER_PART = re.compile(
    r'^(?P<kind>File): (?P<value>.*)$'
    r'|^\s+(?P<kind2>Offset):\s+(?P<value2>0x[0-9a-f]+|\d+)$'
    r'|^\s+DWARF (?P<kind3>Version):\s+(?P<value3>\d+)$'
    r'|^ The (?P<kind4>Directory|File Name) Table \(offset 0x[0-9a-f]+, lines \d+, columns (?P<columns>\d+)\):\n'
    r'(?P<rows>(?:[ \t]+\S.*\n)*)', re.M)
STRING_VALUE = re.compile(r'^\((?:indirect (?:line )?string|alt indirect string), offset: 0x[0-9a-f]+\): ')
# readelf's dump of the debug entries: an entry's head, then one attribute a line.
DIE_HEAD = re.compile(r'^\s*<\d+><([0-9a-f]+)>: Abbrev Number: \d+(?: \((\w+)\))?')
DIE_ATTR = re.compile(r'^\s*<([0-9a-f]+)>\s+(DW_AT_\w+)\s*: ?(.*)$')
REF_VALUE = re.compile(r'^<0x([0-9a-f]+)>')
# The attributes that lead a definition back to where its name was declared:
# an inlined or concrete copy to its abstract origin, and an out-of-line
# member to its declaration in the class (attribute 0x47, whose name readelf
# prints in full). The first is followed first.
LINK_KEYS = {'DW_AT_abstract_origin': 'origin', 'DW_AT_' + 'speci' + 'fication': 'declaration'}
# objdump's relocations of .debug_info: the object's head, then offset, type, target[+addend].
OBJDUMP_FILE = re.compile(r'^(\S.*):\s+file format \S+$')
RELOCATION = re.compile(r'^([0-9a-f]{8,})\s+\S+\s+([^+\-\s]+)(?:[+\-]0x[0-9a-f]+)?$')
# lld's map: VMA, LMA, size, alignment, then the output section, an input
# section "object:(section)" or a symbol, each indented one step further.
MAP_LINE = re.compile(r'^\s*[0-9a-f]+\s+[0-9a-f]+\s+[0-9a-f]+\s+\d+ (\s*)(.*)$')
MAP_INPUT = re.compile(r'^(.*):\((.*)\)$')
MAP_HEADER = re.compile(r'^\s*VMA\s+LMA\s+Size\s+Align\s+Out\s+In\s+Symbol\s*$')
ARCHIVE_MEMBER = re.compile(r'^(.*\.a)\((.*)\)$')
# Functions the compiler writes for a file's static objects.
COMPILER_MADE = re.compile(r'^(_GLOBAL__sub_[ID]_|_Z41__static_initialization_and_destruction_0ii$)')


def object_key(path, build_dir, member=None):
    """One name for an object whether the inputs list or the link map names it."""
    full = os.path.normpath(os.path.join(build_dir, path))
    return full + ('(' + member + ')' if member else '')


def source_file(path, build_dir, source_root):
    """The defining file relative to the source root, or None outside client/, server/, shared/."""
    full = os.path.normpath(os.path.join(build_dir, path))
    rel = os.path.relpath(full, source_root)
    if rel.startswith('..') or not rel.startswith(TOPS):
        return None
    # Files the build writes (generated sources) are not the tree's.
    if os.path.commonpath([full, os.path.normpath(build_dir)]) == os.path.normpath(build_dir):
        return None
    return rel


def read_inputs(build_dir):
    archives, programs, objects = [], [], []
    with open(os.path.join(build_dir, 'reachability_inputs.txt')) as f:
        for line in f:
            line = line.rstrip('\n')
            if not line:
                continue
            kind, _, path = line.partition('\t')
            {'archive': archives, 'program': programs, 'object': objects}[kind].append(path)
    return archives, programs, objects


def member_key(header, container, build_dir):
    """The object a tool's header names (an archive's member, or the object itself)."""
    am = ARCHIVE_MEMBER.match(header)
    if am:
        return object_key(am.group(1), build_dir, am.group(2))
    return object_key(header or container, build_dir)


def parse_line_tables(text, container, build_dir):
    """{(object key, line table offset): {file index: absolute path}} from readelf --debug-dump=line.

    Only the headers' directory and file tables are read; the line programs
    between them are skipped by the pattern search."""
    tables = {}
    obj = object_key(container, build_dir)
    offset, dirs, files = None, {}, {}
    for m in LINE_HEADER_PART.finditer(text):
        if m.group('kind'):
            obj = member_key(m.group('value').strip(), container, build_dir)
        elif m.group('kind2'):
            offset, dirs, files = int(m.group('value2'), 0), {}, {}
            tables[(obj, offset)] = files
        elif m.group('kind3'):
            if int(m.group('value3')) != 5:
                raise ValueError(f'{obj}: line table version {m.group("value3")}; the check reads DWARF 5 only')
        else:
            kind = m.group('kind4')
            columns = int(m.group('columns'))
            for row in m.group('rows').splitlines():
                fields = row.strip().split('\t')
                if not fields[0].isdigit():
                    continue
                index, name = int(fields[0]), STRING_VALUE.sub('', fields[-1])
                if kind == 'Directory':
                    dirs[index] = name if os.path.isabs(name) else os.path.join(dirs.get(0, build_dir), name)
                else:
                    d = dirs.get(int(fields[1]), build_dir) if columns >= 2 else dirs.get(0, build_dir)
                    files[index] = os.path.normpath(os.path.join(d, name))
    return tables


def parse_code_relocations(text, container, build_dir):
    """{(object key, offset in .debug_info): section} for the debug entries that point at code.

    A function's entry gives its start as a relocation against its own section
    (one per function in this build), which is how an entry is tied to the
    section the link map keeps or drops: file-private functions carry no
    linkage name in the debug entries, so their names cannot tie them."""
    out = {}
    obj = object_key(container, build_dir)
    for line in text.splitlines():
        m = OBJDUMP_FILE.match(line)
        if m:
            obj = member_key_objdump(m.group(1), container, build_dir)
            continue
        m = RELOCATION.match(line)
        if m and m.group(2).startswith('.text'):
            out[(obj, int(m.group(1), 16))] = m.group(2)
    return out


def member_key_objdump(name, container, build_dir):
    # objdump names an archive's member by its own name after "In archive".
    if container.endswith('.a') and '/' not in name and not name.endswith('.a'):
        return object_key(container, build_dir, name)
    return object_key(name, build_dir)


def parse_debug_info(text, container, build_dir, tables, code):
    """{(object key, section): absolute path of the defining file} from readelf --debug-dump=info.

    A function's definition is a subprogram entry with code (a low_pc); its
    file is its own or, when it only completes a declaration or instantiates
    an abstract one, that entry's."""
    out = {}
    obj = object_key(container, build_dir)
    dies, defined, files = {}, [], {}
    current = None

    def finish():
        for die in defined:
            decl, seen, d = None, set(), die
            while d is not None and decl is None and id(d) not in seen:
                seen.add(id(d))
                decl = d.get('DW_AT_decl_file')
                ref = d.get('origin') or d.get('declaration')
                d = dies.get(ref) if ref else None
            section = code.get((obj, die['low_pc']))
            if section and decl is not None and int(decl) in files:
                out.setdefault((obj, section), files[int(decl)])

    for line in text.splitlines():
        if line.startswith('File: '):
            finish()
            obj = member_key(line[6:].strip(), container, build_dir)
            dies, defined, files = {}, [], {}
            continue
        m = DIE_HEAD.match(line)
        if m:
            current = {} if m.group(2) == 'DW_TAG_subprogram' else None
            if current is not None:
                dies[int(m.group(1), 16)] = current
            continue
        m = DIE_ATTR.match(line)
        if not m:
            continue
        attr, value = m.group(2), m.group(3).strip()
        if attr == 'DW_AT_stmt_list':
            files = tables.get((obj, int(value, 0)), {})
        elif current is None:
            continue
        elif attr in LINK_KEYS:
            ref = REF_VALUE.match(value)
            if ref:
                current[LINK_KEYS[attr]] = int(ref.group(1), 16)
        elif attr == 'DW_AT_decl_file':
            current[attr] = value.split()[0]
        elif attr == 'DW_AT_low_pc':
            current['low_pc'] = int(m.group(1), 16)
            defined.append(current)
    finish()
    return out


def function_name(section):
    """The symbol a function section is named for (.text.<symbol>)."""
    name = section[len('.text.'):] if section.startswith('.text.') else ''
    for prefix in ('unlikely.', 'startup.', 'hot.', 'exit.'):
        if name.startswith(prefix) and not name.startswith('_Z'):
            name = name[len(prefix):]
    return name


def read_container(container, build_dir, source_root):
    """{(object key, section): defining file} for every function of ours the container defines."""
    def run(*cmd):
        return subprocess.run(cmd, capture_output=True, text=True, check=True).stdout
    tables = parse_line_tables(run('readelf', '--debug-dump=line', container), container, build_dir)
    code = parse_code_relocations(run('objdump', '-r', '-j', '.debug_info', container), container, build_dir)
    where = parse_debug_info(run('readelf', '--debug-dump=info', container), container, build_dir, tables, code)
    defined = {}
    for (obj, section), path in where.items():
        name = function_name(section)
        if not name or COMPILER_MADE.match(name):
            continue
        rel = source_file(path, build_dir, source_root)
        if rel is not None:
            defined[(obj, section)] = rel
    return defined


def parse_map(text, build_dir):
    """The (object key, section) pairs an lld link map keeps."""
    kept = set()
    lines = text.splitlines()
    if not lines or not MAP_HEADER.match(lines[0]):
        raise ValueError('not a link map of lld (its header line is missing)')
    for line in lines[1:]:
        m = MAP_LINE.match(line)
        if not m or not (0 < len(m.group(1)) < 16):
            continue
        inp = MAP_INPUT.match(m.group(2))         # an input section
        if inp and not inp.group(1).startswith('<'):
            am = ARCHIVE_MEMBER.match(inp.group(1))
            obj = (object_key(am.group(1), build_dir, am.group(2)) if am
                   else object_key(inp.group(1), build_dir))
            kept.add((obj, inp.group(2)))
    return kept


def demangle(symbols):
    if not symbols:
        return {}
    out = subprocess.run(['c++filt'], input='\n'.join(symbols) + '\n', capture_output=True,
                         text=True, check=True).stdout.splitlines()
    return dict(zip(symbols, out))


def unreached(build_dir, source_root, jobs=None):
    """{defining file: sorted demangled signatures} of the functions neither program keeps."""
    build_dir = os.path.abspath(build_dir)
    source_root = os.path.abspath(source_root)
    archives, programs, objects = read_inputs(build_dir)
    jobs = jobs or len(os.sched_getaffinity(0))
    defined = {}
    containers = archives + objects
    # The largest libraries first, so that the workers finish together.
    containers.sort(key=lambda c: -os.path.getsize(c))
    with concurrent.futures.ProcessPoolExecutor(max_workers=jobs) as pool:
        for part in pool.map(read_container, containers, [build_dir] * len(containers),
                             [source_root] * len(containers)):
            defined.update(part)
    kept = set()
    for program in programs:
        with open(program + '.map') as f:
            kept |= parse_map(f.read(), build_dir)
    # A function inline in a header is defined by many objects and kept from one;
    # it is reached when any copy is kept. File-private functions of one name in
    # two files stay apart by their file.
    reached = {(section, rel) for (obj, section), rel in defined.items() if (obj, section) in kept}
    missing = {(section, rel) for (obj, section), rel in defined.items()} - reached
    names = demangle(sorted({function_name(section) for section, _ in missing}))
    by_file = collections.defaultdict(set)
    for section, rel in missing:
        name = names[function_name(section)]
        if '{lambda(' in name:
            continue
        by_file[rel].add(name)
    return {rel: sorted(v) for rel, v in by_file.items()}


def read_allow(path):
    """(entries {signature: reason}, problems) from the allow list."""
    entries, problems = {}, []
    if not path:
        return entries, problems
    with open(path) as f:
        for n, line in enumerate(f, 1):
            text = line.rstrip('\n')
            if not text.strip() or text.lstrip().startswith('#'):
                continue
            sig, sep, reason = text.partition(' # ')
            sig, reason = sig.strip(), reason.strip()
            if not sep or not reason:
                problems.append(f'{path}:{n}: no reason given (" # reason"): {sig}')
                continue
            if sig in entries:
                problems.append(f'{path}:{n}: listed twice: {sig}')
                continue
            entries[sig] = reason
    return entries, problems


def compare(found, allowed):
    """(unlisted {file: [signature]}, stale [signature]) for the found and allowed functions."""
    seen = set()
    unlisted = {}
    for rel, sigs in found.items():
        seen.update(sigs)
        rest = [s for s in sigs if s not in allowed]
        if rest:
            unlisted[rel] = rest
    stale = sorted(s for s in allowed if s not in seen)
    return unlisted, stale


def count_by_top(found):
    counts = collections.Counter()
    for rel, sigs in found.items():
        counts[rel.split('/', 1)[0] + '/'] += len(sigs)
    return counts


def report(found, allowed, problems, show_all, out):
    unlisted, stale = compare(found, allowed)
    if show_all:
        print('[reachability] every function neither program reaches:', file=out)
        for rel in sorted(found):
            print(f'{rel} ({len(found[rel])})', file=out)
            for sig in found[rel]:
                print(f'    {sig}' + ('    [allowed]' if sig in allowed else ''), file=out)
    if unlisted:
        print('[reachability] unreached by tarnwick_server and tarnwick_client, and not on the allow list:',
              file=out)
        for rel in sorted(unlisted):
            print(f'{rel}', file=out)
            for sig in unlisted[rel]:
                print(f'    {sig}', file=out)
    if stale:
        print('[reachability] on the allow list but reached, or no longer defined (take it off the list):',
              file=out)
        for sig in stale:
            print(f'    {sig}', file=out)
    for p in problems:
        print(f'[reachability] {p}', file=out)
    total = sum(len(v) for v in found.values())
    n_unlisted = sum(len(v) for v in unlisted.values())
    tops = count_by_top(found)
    print(f'[reachability] {total} unreached ('
          + ', '.join(f'{t} {tops[t]}' for t in TOPS) + f'); {total - n_unlisted} allowed, '
          f'{n_unlisted} not allowed; {len(stale)} allow-list entries reached or gone', file=out)
    return 1 if unlisted or stale or problems else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('build_dir')
    ap.add_argument('--source', required=True, help='the source root')
    ap.add_argument('--allow', help='the allow list')
    ap.add_argument('--list', action='store_true', help='print every unreached function, allowed or not')
    args = ap.parse_args()
    found = unreached(args.build_dir, args.source)
    allowed, problems = read_allow(args.allow)
    return report(found, allowed, problems, args.list, sys.stdout)


if __name__ == '__main__':
    sys.exit(main())
