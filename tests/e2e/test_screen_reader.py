#!/usr/bin/env python3
"""The program as a screen reader meets it: a real AT-SPI client (pyatspi) on a private
session bus walks the running program's accessible tree and checks what it is told: the
picture and the two ellipses named and described, every field labelled by its label (and
each label pointing back at its field), the figure fields read-only and never editable,
a figure's text following a counted move, and the dialogs' picture and memo named and
described."""

import os
import re
import signal
import subprocess
import warnings

import vantor_driver as driver
from vantor_driver import ADVICE, INFO, MAIN, profile, wait_until

FIELD_LABELS = {
    "edName": "Name", "edPass": "Password", "edMouseMove": "Mouse Move",
    "edMouseDown": "Mouse Down", "edKeyboard": "BackSpace and Delete",
    "edAdvise": "Advise Form Visited", "edHelp": "Used Help", "edMeanTime": "Mean Time Using Help",
}
# (name, words its description holds)
PICTURES = {
    "Eye picture": "photograph of an eye",
    "Large ellipse": "counted as Mouse Down",
    "Small circle": "counted as Mouse Move",
}


def start_session_bus():
    """A private D-Bus session bus, its address and the daemon's process id."""
    found = subprocess.run(["dbus-launch", "--sh-syntax"], capture_output=True, text=True,
                           check=True, timeout=30).stdout
    address = re.search(r"DBUS_SESSION_BUS_ADDRESS='([^']*)'", found).group(1)
    return address, int(re.search(r"DBUS_SESSION_BUS_PID=(\d+)", found).group(1))


class ScreenReaderTestCase(driver.ProgramTestCase):
    """A session bus of the class's own, shared by the program and this process's
    accessibility client, which starts the accessibility bus before any program does."""

    @classmethod
    def setUpClass(cls):
        cls.bus, cls.bus_pid = start_session_bus()
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = cls.bus
        super().setUpClass()
        cls.server.env.update(DBUS_SESSION_BUS_ADDRESS=cls.bus, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        # pyatspi's own deprecations and import hooks say nothing about the program.
        warnings.filterwarnings("ignore", category=DeprecationWarning, module="pyatspi")
        warnings.simplefilter("ignore", ImportWarning)
        import pyatspi  # talks to the bus named in the environment
        cls.atspi = pyatspi
        pyatspi.Registry.getDesktop(0)

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        os.kill(cls.bus_pid, signal.SIGTERM)

    def application(self, program):
        """The program's accessible application, once its frame is in the tree."""
        def found():
            program.alive()
            for app in self.atspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == program.pid and app.childCount:
                    return app
            return None
        return wait_until(found, "the program shows in the accessible tree")

    def descendants(self, root):
        found = []
        for i in range(root.childCount):
            child = root.getChildAtIndex(i)
            if child is not None:
                found.append(child)
                found += self.descendants(child)
        return found

    def states(self, accessible):
        return set(accessible.getState().getStates())

    def related(self, accessible, relation):
        return [target for r in accessible.getRelationSet() if r.getRelationType() == relation
                for target in (r.getTarget(i) for i in range(r.getNTargets()))]

    def text_of(self, accessible):
        text = accessible.queryText()
        return text.getText(0, text.characterCount)


class AccessibleTree(ScreenReaderTestCase):
    def test_the_tree_names_describes_and_links_what_a_user_meets(self):
        program = self.launch(profile(b"ann", b"", (5, 0, 0, 0, 0, 0)))
        everything = self.descendants(self.application(program))
        pyatspi = self.atspi
        by_name = {}
        for accessible in everything:
            by_name.setdefault(accessible.name, []).append(accessible)

        for name, says in PICTURES.items():
            with self.subTest(picture=name):
                (picture,) = by_name.get(name, [None])
                self.assertIsNotNone(picture)
                self.assertEqual(picture.getRole(), pyatspi.ROLE_IMAGE)
                self.assertIn(says, picture.description)

        fields = {}
        for field, caption in FIELD_LABELS.items():
            with self.subTest(field=field):
                named = by_name.get(caption, [])
                (label,) = [a for a in named if a.getRole() == pyatspi.ROLE_LABEL]
                (edit,) = [a for a in named if a.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT)]
                fields[field] = edit
                states = self.states(edit)
                read_only = field not in ("edName", "edPass")
                self.assertEqual(pyatspi.STATE_READ_ONLY in states, read_only, states)
                self.assertEqual(pyatspi.STATE_EDITABLE in states, not read_only, states)
                self.assertIn(pyatspi.STATE_FOCUSABLE, states)
                self.assertEqual(self.related(edit, pyatspi.RELATION_LABELLED_BY), [label])
                self.assertEqual(self.related(label, pyatspi.RELATION_LABEL_FOR), [edit])

        self.assertEqual(self.text_of(fields["edMouseMove"]), "5")
        program.move(*MAIN.rect("SmallShape").centre())
        wait_until(lambda: self.text_of(fields["edMouseMove"]) == "6",
                   "the screen reader reads the counted move")
        self.assertEqual(program.saved().figure("MouseMove"), 6)


    def test_the_dialogs_name_and_describe_their_picture_and_memo(self):
        program = self.launch(profile())
        # (how the dialog opens, its layout, the control's spoken name, words of its description)
        cases = [
            (lambda: (program.click_component("edName"), program.key("F1")), INFO,
             "Puzzle picture", "jigsaw-puzzle pieces", self.atspi.ROLE_IMAGE),
            (lambda: program.click_component("btnAdvice"), ADVICE,
             "Advice text", "edits are not kept", self.atspi.ROLE_TEXT),
        ]
        for open_dialog, layout, name, says, role in cases:
            with self.subTest(name):
                open_dialog()
                program.dialog(layout)

                def spoken():
                    return [a for a in self.descendants(self.application(program))
                            if a.name == name and a.getRole() == role]
                (control,) = wait_until(spoken, f'the screen reader finds "{name}"')
                self.assertIn(says, control.description)
                program.close_dialog(layout, "Escape")


if __name__ == "__main__":
    driver.main()
