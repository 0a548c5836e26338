#!/usr/bin/env python3
"""Tests of the reachability check on a small tree built the way the check builds the programs.

A few sources under shared/, server/, client/ and tools/ are compiled as the
reachability build compiles (one section per function, no inlining, line
tables), put in archives, linked into two programs with unused-section
removal and lld's map, and the check is run on the result, as the program
it is. Exit code 77 (skipped) when g++ or lld is missing.

    reachability_test.py
"""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, 'reachability.py')
CXX = shutil.which('g++') or shutil.which('c++')
LLD = shutil.which('ld.lld')
FLAGS = ['-std=c++20', '-O0', '-fno-inline', '-ffunction-sections', '-g1', '-c']

SOURCES = {
    'shared/util.h': '''
        #pragma once
        namespace tw {
        int used_helper(int v);
        inline int twice(int v) { return v * 2; }    // reached through used_helper
        inline int thrice(int v) { return v * 3; }   // only a dead function calls it
        struct Box { int v = 0; ~Box(); };
        }
    ''',
    'shared/util.cpp': '''
        #include "shared/util.h"
        namespace tw {
        namespace { int scale(int v) { return v + 7; } }
        int used_helper(int v) { return twice(v) + scale(v); }
        int dead_helper(int v) { return thrice(v) + scale(v); }
        Box::~Box() { v = -1; }
        int dead_with_lambda(int v) { auto f = [v](int w) { return v + w; }; return f(3); }
        }
    ''',
    # Both files have a private helper of one name: one is reached, one is not.
    'client/alpha.cpp': '''
        namespace tw {
        namespace { int helper() { return 1; } }
        int client_entry() { return helper(); }
        }
    ''',
    'server/beta.cpp': '''
        namespace tw {
        namespace { int helper() { return 2; } }
        int server_only_dead() { return helper(); }
        }
    ''',
    # An archive member no program pulls in at all.
    'shared/lonely.cpp': '''
        namespace tw {
        int lonely_one() { return 11; }
        int lonely_two() { return lonely_one() + 1; }
        }
    ''',
    # Outside client/, server/ and shared/: never listed.
    'tools/aside.cpp': '''
        namespace tw { int tool_dead() { return 5; } }
    ''',
    'server/main.cpp': '''
        #include "shared/util.h"
        int main() { return tw::used_helper(1); }
    ''',
    'client/main.cpp': '''
        namespace tw { int client_entry(); }
        int main() { return tw::client_entry(); }
    ''',
}
# What the check finds unreached in that tree, by file.
EXPECTED = {
    'shared/util.cpp': ['tw::dead_helper(int)', 'tw::dead_with_lambda(int)'],
    'shared/util.h': ['tw::thrice(int)'],
    'shared/lonely.cpp': ['tw::lonely_one()', 'tw::lonely_two()'],
    'server/beta.cpp': ['tw::(anonymous namespace)::helper()', 'tw::server_only_dead()'],
}
ALLOWED_ALL = ''.join(f'{sig} # kept for a reason\n' for sigs in EXPECTED.values() for sig in sigs)


def build_tree(root, sources):
    src, build = os.path.join(root, 'src'), os.path.join(root, 'build')
    for rel, text in sources.items():
        path = os.path.join(src, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as f:
            f.write(textwrap.dedent(text))
    os.makedirs(build, exist_ok=True)

    def obj(rel):
        out = os.path.join(build, rel.replace('/', '_') + '.o')
        subprocess.run([CXX, *FLAGS, '-I', src, os.path.join(src, rel), '-o', out], check=True, cwd=build)
        return out

    libs = {'libcore.a': ['shared/util.cpp', 'shared/lonely.cpp', 'server/beta.cpp', 'client/alpha.cpp'],
            'libtool.a': ['tools/aside.cpp']}
    lines = []
    for lib, rels in libs.items():
        path = os.path.join(build, lib)
        if os.path.exists(path):
            os.remove(path)
        subprocess.run(['ar', 'qc', path, *[obj(r) for r in rels]], check=True, cwd=build)
        lines.append(f'archive\t{path}')
    for name, main in (('server_prog', 'server/main.cpp'), ('client_prog', 'client/main.cpp')):
        main_obj = obj(main)
        prog = os.path.join(build, name)
        # Relative archive names, as the build writes them into its link lines.
        subprocess.run([CXX, '-fuse-ld=lld', main_obj, '-o', prog, 'libcore.a', 'libtool.a',
                        '-Wl,--gc-sections', f'-Wl,-Map={prog}.map', '-Wl,--no-demangle'], check=True, cwd=build)
        lines += [f'program\t{prog}', f'object\t{main_obj}']
    with open(os.path.join(build, 'reachability_inputs.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')
    return src, build


def run_check(src, build, allow_text, *extra):
    allow = os.path.join(build, 'allowed.txt')
    with open(allow, 'w') as f:
        f.write(allow_text)
    r = subprocess.run([sys.executable, CHECK, build, '--source', src, '--allow', allow, *extra],
                       capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr


class Reachability(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix='tw_reach_')
        cls.src, cls.build = build_tree(cls.tmp, SOURCES)
        sys.path.insert(0, HERE)
        import reachability
        cls.mod = reachability

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_lists_exactly_the_functions_neither_program_reaches(self):
        # twice() is inline in a header and reached through used_helper();
        # thrice() is inline too but only a dead function calls it; ~Box()
        # has no caller at all; the lambda goes with the function holding it;
        # tools/ is never listed.
        found = self.mod.unreached(self.build, self.src, jobs=1)
        want = dict(EXPECTED)
        want['shared/util.cpp'] = sorted(want['shared/util.cpp'] + ['tw::Box::~Box()'])
        self.assertEqual(found, want)

    def test_allow_list_outcomes(self):
        everything = ALLOWED_ALL + 'tw::Box::~Box() # run by no one yet\n'
        cases = [
            # name, allow list, exit code, text the output must hold
            ('every unreached one listed', everything, 0, '0 not allowed'),
            ('an unreached one left off the list', everything.replace('tw::lonely_two() # kept for a reason\n', ''),
             1, 'shared/lonely.cpp\n    tw::lonely_two()'),
            ('a listed one that is reached', everything + 'tw::used_helper(int) # thought dead\n',
             1, 'reached, or no longer defined'),
            ('a listed one that no longer exists', everything + 'tw::gone_long_ago() # old\n',
             1, 'tw::gone_long_ago()'),
            ('a line without a reason', everything.replace('tw::thrice(int) # kept for a reason', 'tw::thrice(int)'),
             1, 'no reason given'),
        ]
        for name, allow, code, text in cases:
            with self.subTest(name):
                rc, out = run_check(self.src, self.build, allow)
                self.assertEqual(rc, code, out)
                self.assertIn(text, out)

    def test_private_helpers_of_one_name_stay_apart_by_file(self):
        found = self.mod.unreached(self.build, self.src, jobs=1)
        self.assertNotIn('client/alpha.cpp', found)
        self.assertIn('tw::(anonymous namespace)::helper()', found['server/beta.cpp'])

    def test_function_added_without_a_caller_fails_the_check(self):
        everything = ALLOWED_ALL + 'tw::Box::~Box() # run by no one yet\n'
        tmp = tempfile.mkdtemp(prefix='tw_reach_added_')
        try:
            sources = dict(SOURCES)
            sources['server/beta.cpp'] = sources['server/beta.cpp'].replace(
                'int server_only_dead()', 'int added_without_caller(int v) { return v - 1; }\n        int server_only_dead()')
            src, build = build_tree(tmp, sources)
            rc, out = run_check(src, build, everything)
            self.assertEqual(rc, 1, out)
            self.assertIn('server/beta.cpp\n    tw::added_without_caller(int)', out)
            self.assertIn('1 not allowed', out)
        finally:
            shutil.rmtree(tmp, ignore_errors=True)


if __name__ == '__main__':
    if not CXX or not LLD:
        print('[reachability_test] g++ or ld.lld missing; skipped')
        sys.exit(77)
    unittest.main()
