"""A copy of the launcher beside a stand-in for the program that reports "Invalid numeric
input" (106) and fails its start, for the Python checks of the launcher's explanations
(tests/desktop/test_figureScan.py, tests/desktop/test_figureCases.py,
bench/launcherExplain.py)."""

import os
import re
import subprocess
from pathlib import Path

STAND_IN = """#!/bin/sh
echo 106 >"/dev/fd/$VANTOR_REPORT_FD"
exit 1
"""


def copy_launcher(source, folder):
    """The launcher SOURCE copied into FOLDER/bin with the stand-in beside it, and the
    private profile file it will be started with, FOLDER/data/vantor/Users.txt."""
    launcher = Path(folder) / "bin" / "vantor-launcher"
    launcher.parent.mkdir()
    launcher.write_bytes(Path(source).read_bytes())
    (launcher.parent / "vantor").write_text(STAND_IN)
    for tool in launcher, launcher.parent / "vantor":
        tool.chmod(0o755)
    profile = Path(folder) / "data" / "vantor" / "Users.txt"
    profile.parent.mkdir(parents=True)
    for private in profile.parent, profile.parent.parent:
        private.chmod(0o700)
    return launcher, profile


def explain(launcher, profile, run_under=()):
    """Runs LAUNCHER, under the command RUN_UNDER, over PROFILE: its error output."""
    environment = dict(os.environ, XDG_DATA_HOME=str(profile.parent.parent), QT_QPA_PLATFORM="offscreen")
    return subprocess.run([*run_under, str(launcher)], env=environment, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, check=False, timeout=900).stderr


def named_figure(launcher, profile):
    """(line, shown token) of the figure LAUNCHER blames for PROFILE, or None."""
    text = explain(launcher, profile).decode("ascii")
    named = re.search(r' holds, at line ([0-9]+), "(.*)", which is not a number', text)
    return (int(named.group(1)), named.group(2)) if named else None
