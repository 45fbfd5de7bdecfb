#!/usr/bin/env python3
"""The program's windows under a real X11 window manager, started on a private X server
as a desktop session starts it (vantor_driver.WINDOW_MANAGERS: how each is started and
what it gives the program's windows): the main window's frame as the window manager lets
it stand, painted whole; dialogs and boxes owned by the main window, centred, kept above
it and in charge of the keys and the pointer while open, minimised and restored with it;
the keys back in the name field and the pointer counted exactly once a dialog has closed;
and the program ending normally when its window is destroyed from outside.

One window manager a run: --window-manager NAME, a row of the table."""

import argparse
import sys

import vantor_driver as driver
from vantor_driver import ADVICE, INFO, MAIN, SCREEN_SIZE, profile

SMALL = MAIN.rect("SmallShape")
LARGE = MAIN.rect("Shape")
# Keys only: at start the focus is in the name field; btnAdvice is twelve Tabs further.
OPENERS = {INFO.caption: ["F1"], ADVICE.caption: ["Tab"] * 12 + ["Return"]}
# The figure a closed dialog adds to.
VISITS = {INFO.caption: "Help", ADVICE.caption: "Advise"}


def centred(frame, size):
    return (abs(frame.left - (size[0] - frame.width) // 2) <= 1
            and abs(frame.top - (size[1] - frame.height) // 2) <= 1)


def unpainted_edges(shot):
    """Points of the client area's last row and last column that do not show its
    background colour: a part of the window its contents do not reach shows black."""
    background = driver.most_common(shot.pixel(x, y) for y in range(0, shot.height, 5)
                                    for x in range(0, shot.width, 5))
    edges = [(x, shot.height - 1) for x in range(shot.width)] + [
        (shot.width - 1, y) for y in range(shot.height)]
    return [point for point in edges if shot.pixel(*point) != background]


def maximised(server, window):
    state = server.property_text(window, "_NET_WM_STATE")
    return "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state


class UnderWindowManager(driver.ProgramTestCase):
    window_manager = None  # set by main() from the command line

    @classmethod
    def setUpClass(cls):
        cls.manager = driver.WINDOW_MANAGERS[cls.window_manager]
        super().setUpClass()

    def framed(self, window):
        """Waits until the window manager has put its frame around the window."""
        if self.manager.frame_extents:
            driver.wait_until(lambda: self.server.frame_extents(window),
                              "the window manager tells the window's frame")
        else:
            driver.wait_until(lambda: self.server.outermost(window) != window,
                              "the window manager frames the window")

    def open_dialog(self, program, layout):
        program.key(*OPENERS[layout.caption])
        window, _ = program.dialog(layout)
        self.framed(window)
        return window

    def keep_shot(self, picture, name):
        driver.keep_screenshot(picture, f"{self.manager.name}-{name}")

    def test_the_main_window_stands_as_the_window_manager_allows_and_is_painted_whole(self):
        program = self.launch(profile())
        self.framed(program.window)
        # The name field's text, copied, shows the program has handled everything the
        # window manager sent it so far, its first framing included.
        self.assertEqual(program.read_field("edName"), "ann")
        expected = self.manager.main_window
        client = self.server.geometry(program.window)
        if expected == "designed":
            driver.wait_until(lambda: self.server.frame(program.window) == MAIN.outer,
                              f"the frame is {MAIN.outer}, not {self.server.frame(program.window)}")
            left, right, top, bottom = self.server.frame_extents(program.window)
            self.assertGreater(top, 0, "the window manager draws a title bar")
            client = self.server.geometry(program.window)
            self.assertEqual((client.width, client.height),
                             (MAIN.outer.width - left - right, MAIN.outer.height - top - bottom))
        elif expected == "maximised":
            self.assertTrue(maximised(self.server, program.window), "the window stays maximised")
            self.assertEqual(self.server.frame(program.window), driver.Rect(0, 0, *SCREEN_SIZE))
        else:
            # The tile is the window manager's: the window fills it, larger than designed.
            frame = self.server.frame(program.window)
            self.assertGreater(client.width, MAIN.outer.width)
            self.assertGreater(client.height, MAIN.outer.height)
            self.assertTrue(frame.contains(client.left, client.top)
                            and frame.contains(client.right - 1, client.bottom - 1))
        self.assertEqual(self.server.geometry(program.window), client, "the window keeps its size")
        self.keep_shot(program.shot(), "main-window")
        self.assertEqual(unpainted_edges(program.client_shot()), [], "the whole window is painted")

    def test_a_tiled_main_window_floated_gets_the_designed_frame(self):
        if not self.manager.floats_with:
            self.skipTest(f"{self.manager.name} does not tile the main window")
        program = self.launch(profile())
        self.framed(program.window)
        program.key(self.manager.floats_with)
        driver.wait_until(lambda: self.server.frame(program.window) == MAIN.outer,
                          f"the frame is {MAIN.outer}, not {self.server.frame(program.window)}")
        program.wait_main_window()  # where its client area starts now
        self.assertEqual(unpainted_edges(program.client_shot()), [], "the whole window is painted")

    def test_a_dialog_is_centred_owned_and_keeps_the_input_beside_the_main_window(self):
        figures = (0, 0, 5, 4, 3, 2)
        for layout in (INFO, ADVICE):
            with self.case(layout.caption):
                program = self.launch(profile(figures=figures))
                window = self.open_dialog(program, layout)
                self.assertEqual(self.server.transient_for(window), program.window)
                driver.wait_until(lambda: centred(self.server.frame(window), SCREEN_SIZE),
                                  f"the dialog's frame is centred: {self.server.frame(window)}")
                client = self.server.geometry(window)
                self.assertEqual((client.width, client.height), layout.client_size)
                # The pointer over the main window, beside the dialog: moves over the small
                # ellipse, a press on the large one, a click on Clear and one on the
                # window's background. Nothing of it reaches the main window.
                program.sweep([(x, SMALL.centre()[1]) for x in range(SMALL.left - 5, SMALL.right + 5, 3)])
                program.click((LARGE.left + SMALL.left) // 2, LARGE.centre()[1])
                program.click_component("btnClear")
                program.click(*driver.empty_point())
                if self.manager.dialog_keeps_focus:
                    driver.wait_until(lambda: self.server.active_window() == window,
                                      "the dialog keeps the focus")
                self.assertEqual(self.server.stacking()[-1], window, "the dialog stays on top")
                self.server.pointer_home()
                program.close_dialog(layout, "Escape")
                saved = program.saved("button")
                visited = list(figures)
                visited[driver.FIGURES.index(VISITS[layout.caption])] += 1
                self.assertEqual(saved.figures[:5], tuple(visited[:5]),
                                 "nothing counted or cleared while the dialog was open")

    def test_at_a_fractional_scale_a_dialog_is_centred_too(self):
        # Sizes come back from the window manager through the scale factor, a pixel off.
        self.server.env["QT_SCALE_FACTOR"] = "1.5"
        self.addCleanup(self.server.env.pop, "QT_SCALE_FACTOR")
        program = self.start(profile())
        main = program.window_titled(MAIN.caption)
        self.framed(main)
        driver.wait_until(lambda: self.server.active_window() == main, "the main window is active")
        window = self.open_dialog(program, INFO)
        driver.wait_until(lambda: centred(self.server.frame(window), SCREEN_SIZE),
                          f"the dialog's frame is centred: {self.server.frame(window)}")

    def test_keys_go_back_to_the_name_field_and_moves_count_exactly_after_a_dialog(self):
        inside = [(SMALL.left + 2 + i, SMALL.top + 20) for i in range(30)]
        for closing in ("Escape", "OK"):
            with self.case(closing):
                program = self.launch(profile())
                self.open_dialog(program, INFO)
                program.close_dialog(INFO, closing)
                program.type("zed")
                saved = program.saved("button")
                self.assertEqual(saved.name, b"annzed")
                self.assertEqual(saved.figure("Help"), 1)
                # From off the window straight onto the small ellipse: the move that
                # enters the window counts as well.
                self.server.pointer_home()
                program.sweep(inside)
                self.assertEqual(program.saved("button").figure("MouseMove"), len(inside))

    def test_minimising_the_program_takes_its_dialog_along_and_restoring_brings_both_back(self):
        if not self.manager.minimises:
            self.skipTest(f"{self.manager.name} has no minimised windows")
        program = self.launch(profile())
        window = self.open_dialog(program, INFO)
        minimised = window if self.manager.minimises_dialogs else program.window

        # Asked again while it has not happened: a window manager busy framing the dialog
        # may drop the request.
        def both_iconic():
            if self.server.window_state(minimised) != "Iconic":
                self.server.xdotool("windowminimize", minimised)
            return all(self.server.window_state(each) == "Iconic" for each in (window, program.window))
        driver.wait_until(both_iconic, "the dialog and the main window are minimised")
        self.server.xdotool("windowactivate", program.window)
        for each in (window, program.window):
            driver.wait_until(lambda: self.server.window_state(each) == "Normal",
                              "both come back")
        driver.wait_until(lambda: self.server.active_window() == window, "the dialog has the focus")
        program.close_dialog(INFO, "Escape")
        self.assertEqual(program.saved("button").figure("Help"), 1)

    def test_a_message_box_belongs_to_the_main_window(self):
        program = self.launch(profile())
        program.profile_path.unlink()
        program.choose("miLoad")
        box = program.window_titled(driver.application_title())
        self.assertEqual(self.server.transient_for(box), program.window)
        self.framed(box)
        program.click(*driver.empty_point())
        if self.manager.dialog_keeps_focus:
            driver.wait_until(lambda: self.server.active_window() == box, "the box keeps the focus")
        self.assertEqual(self.server.stacking()[-1], box, "the box stays on top")
        self.server.pointer_home()
        program.key("Return")
        program.wait_gone(driver.application_title())

    def test_the_program_ends_when_its_window_is_destroyed(self):
        data = profile(b"ann", b"", (1, 2, 3, 4, 5, 6))
        program = self.launch(data)
        program.click_component("btnClear")
        self.server.xdotool("windowclose", program.window)
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.profile_path.read_bytes(), data)


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--window-manager", required=True, choices=driver.WINDOW_MANAGERS)
    arguments, sys.argv[1:] = parser.parse_known_args()
    UnderWindowManager.window_manager = arguments.window_manager
    driver.main()


if __name__ == "__main__":
    main()
