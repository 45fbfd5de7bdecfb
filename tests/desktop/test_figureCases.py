"""test_figureCases.py LAUNCHER CASES: the launcher's check for a bad figure agrees with
every case of CASES (tests/user/figureCases.tsv), the table the program's own reader is
held to as well: a figure the table refuses is named, with the line its token stands on
and the token, shown as the launcher shows it; a profile whose figure reads is not
blamed on a figure. A stand-in program beside a copy of the launcher reports "Invalid
numeric input" (launcherCopy.py)."""

import re
import sys
import tempfile
from pathlib import Path

from launcherCopy import copy_launcher, named_figure

ESCAPE = re.compile(rb"\\(?:([rnt\\])|x([0-9A-Fa-f]{2})|(.?))", re.S)
ESCAPED = {b"r": b"\r", b"n": b"\n", b"t": b"\t", b"\\": b"\\"}


def unescaped(written, line):
    """The bytes WRITTEN stands for, by the escapes the table's header names."""
    def byte(match):
        plain, hexadecimal, bad = match.groups()
        if bad is not None:
            sys.exit(f"figureCases.tsv, line {line}: a bad escape")
        return ESCAPED[plain] if plain else bytes([int(hexadecimal, 16)])
    return ESCAPE.sub(byte, written)


def cases(table):
    """(line, name, bytes, reads) for each case in TABLE."""
    for line, row in enumerate(Path(table).read_bytes().split(b"\n"), start=1):
        if not row or row.startswith(b"#"):
            continue
        columns = row.split(b"\t")
        if len(columns) != 3 or not re.fullmatch(rb"-?[0-9]+|refused", columns[2]):
            sys.exit(f"figureCases.tsv, line {line}: not a case")
        yield line, columns[0].decode(), unescaped(columns[1], line), columns[2] != b"refused"


def refused_figure(figure):
    """(line, shown token) the launcher must name for the refused FIGURE. The token is the
    at most 32 bytes above 32 after the bytes up to 32 that come first, whose LFs move it
    down from line 3, the one after the name and password. Bytes outside printable ASCII
    are shown as \\xNN."""
    blanks, token = re.match(rb"([\x00-\x20]*)([\x21-\xff]{0,32})", figure).groups()
    shown = re.sub(rb"[^\x21-\x7e]", lambda byte: b"\\x%02x" % byte[0][0], token)
    return 3 + blanks.count(b"\n"), shown.decode("ascii")


def main():
    launcher_source, table = Path(sys.argv[1]), sys.argv[2]
    failures = []
    count = 0
    with tempfile.TemporaryDirectory() as scratch:
        launcher, profile = copy_launcher(launcher_source, scratch)
        for line, name, figure, reads in cases(table):
            profile.write_bytes(b"ann\r\npw\r\n" + figure)
            expected = None if reads else refused_figure(figure)
            named = named_figure(launcher, profile)
            if named != expected:
                failures.append(f"line {line}, {name}: the launcher names {named}, "
                                f"the table means {expected}")
            count += 1
    if failures:
        sys.exit("\n".join(failures))
    print(f"{count} figure cases: the launcher agrees with the reader's table")


if __name__ == "__main__":
    main()
