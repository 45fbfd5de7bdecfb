#!/usr/bin/env python3
"""The program's includes run one way.

- No two units include each other, directly or around a circle: a unit is a header and
  its source (uUser.h, uUser.cpp), and it uses another when either includes that one's
  header.
- The layer over Qt knows nothing of the program, and each of its rooms uses only the rooms
  below it, in the order kept here.
- The record and its file include no Qt.
"""
import os
import re
import sys
import unittest

TOP = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..')
FOLDERS = ['app', 'user', 'main', 'dialogs', 'ui']
ROOMS = ['desktop', 'events', 'windowless', 'fields', 'forms']  # lowest first
QUOTED = re.compile(r'\s*#\s*include\s*"([^"]+)"')
ANGLED = re.compile(r'\s*#\s*include\s*<([^>]+)>')


def sources():
    for folder in FOLDERS:
        for place, _, names in os.walk(os.path.join(TOP, folder)):
            for name in sorted(names):
                if name.endswith(('.h', '.cpp')):
                    path = os.path.join(place, name)
                    yield os.path.relpath(path, TOP), open(path, encoding='utf-8').read()


def unit_of(path):
    return os.path.splitext(path)[0]


def includes(text, pattern=QUOTED):
    return [match.group(1) for match in map(pattern.match, text.splitlines()) if match]


def unit_graph(files):
    """unit -> units it uses, by the header each quoted include names."""
    by_header = {os.path.basename(path) if not path.startswith('ui/') else path[3:]: unit_of(path)
                 for path in files if path.endswith('.h')}
    graph = {unit_of(path): set() for path in files}
    for path, text in files.items():
        for name in includes(text):
            used = by_header.get(name)
            if used and used != unit_of(path):
                graph[unit_of(path)].add(used)
    return graph


def circles(graph):
    """The groups of units that use each other around a circle (Tarjan's components)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(unit):
        index[unit] = low[unit] = len(index)
        stack.append(unit)
        on_stack.add(unit)
        for used in sorted(graph[unit]):
            if used not in index:
                visit(used)
                low[unit] = min(low[unit], low[used])
            elif used in on_stack:
                low[unit] = min(low[unit], index[used])
        if low[unit] == index[unit]:
            group = []
            while not group or group[-1] != unit:
                group.append(stack.pop())
                on_stack.discard(group[-1])
            if len(group) > 1:
                found.append(sorted(group))

    sys.setrecursionlimit(10000)
    for unit in sorted(graph):
        if unit not in index:
            visit(unit)
    return found


class IncludesTest(unittest.TestCase):
    files = dict(sources())

    def test_no_unit_uses_itself_around_a_circle(self):
        self.assertEqual(circles(unit_graph(self.files)), [])

    def test_a_room_uses_only_the_rooms_below_it(self):
        wrong = []
        for path, text in self.files.items():
            if not path.startswith('ui/'):
                continue
            room = ROOMS.index(path.split('/')[1])
            for name in includes(text):
                used = name.split('/')[0]
                if used in ROOMS and ROOMS.index(used) > room:
                    wrong.append(f'{path} includes {name}')
                elif '/' not in name and not name.endswith('-client-protocol.h'):
                    wrong.append(f'{path} includes {name}, of no room of the layer')
        self.assertEqual(wrong, [])

    def test_the_record_includes_no_qt(self):
        wrong = [f'{path} includes <{name}>' for path, text in self.files.items() if path.startswith('user/')
                 for name in includes(text, ANGLED) if name.startswith('Q')]
        self.assertEqual(wrong, [])

    def test_the_check_sees_a_circle_and_a_room_turned_round(self):
        # The checks themselves, on a small tree that breaks both rules.
        files = {'ui/desktop/a.h': '#include "fields/b.h"\n', 'ui/fields/b.h': '',
                 'ui/fields/b.cpp': '#include "fields/b.h"\n#include "desktop/a.h"\n'}
        self.assertEqual(circles(unit_graph(files)), [['ui/desktop/a', 'ui/fields/b']])
        saved, IncludesTest.files = IncludesTest.files, files
        try:
            with self.assertRaises(AssertionError):
                self.test_a_room_uses_only_the_rooms_below_it()
        finally:
            IncludesTest.files = saved


if __name__ == '__main__':
    unittest.main()
