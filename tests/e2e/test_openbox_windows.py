#!/usr/bin/env python3
"""The program's windows under a real window manager (openbox on a private X server):
the main window's frame where the design puts it, dialogs and boxes owned by the main
window and kept above it, minimised and restored with it; and, with or without a window
manager, the program ends normally when its window is destroyed from outside."""

import vantor_driver as driver
from vantor_driver import ADVICE, INFO, MAIN, SCREEN_SIZE, profile

# Keys only: at start the focus is in the name field; btnAdvice is twelve Tabs further.
OPENERS = {INFO.caption: ["F1"], ADVICE.caption: ["Tab"] * 12 + ["Return"]}


def centred(frame, size):
    return (abs(frame.left - (size[0] - frame.width) // 2) <= 1
            and abs(frame.top - (size[1] - frame.height) // 2) <= 1)


class UnderOpenbox(driver.ProgramTestCase):
    window_manager = True

    def framed(self, window):
        return driver.wait_until(lambda: self.server.frame_extents(window),
                                 "the window manager frames the window")

    def open_dialog(self, program, layout):
        program.key(*OPENERS[layout.caption])
        window, _ = program.dialog(layout)
        self.framed(window)
        return window

    def test_the_frame_stands_where_designed(self):
        program = self.launch(profile())
        self.framed(program.window)
        driver.wait_until(lambda: self.server.frame(program.window) == MAIN.outer,
                          f"the frame is {MAIN.outer}, not {self.server.frame(program.window)}")
        left, right, top, bottom = self.server.frame_extents(program.window)
        self.assertGreater(top, 0, "openbox draws a title bar")
        client = self.server.geometry(program.window)
        self.assertEqual((client.width, client.height),
                         (MAIN.outer.width - left - right, MAIN.outer.height - top - bottom))

    def test_dialogs_are_centred_owned_and_stay_above_a_click_on_the_main_window(self):
        for layout in (INFO, ADVICE):
            with self.case(layout.caption):
                program = self.launch(profile())
                window = self.open_dialog(program, layout)
                self.assertEqual(self.server.transient_for(window), program.window)
                driver.wait_until(lambda: centred(self.server.frame(window), SCREEN_SIZE),
                                  f"the dialog's frame is centred: {self.server.frame(window)}")
                client = self.server.geometry(window)
                self.assertEqual((client.width, client.height), layout.client_size)
                program.click(*driver.empty_point())
                driver.wait_until(lambda: self.server.active_window() == window,
                                  "the dialog keeps the focus")
                self.assertEqual(self.server.stacking()[-1], window, "the dialog stays on top")
                program.close_dialog(layout, "Escape")
                saved = program.saved()
                self.assertEqual(saved.figure("Help" if layout is INFO else "Advise"), 1)

    def test_minimising_a_dialog_minimises_the_program_and_restoring_brings_it_back(self):
        program = self.launch(profile())
        window = self.open_dialog(program, INFO)
        self.server.xdotool("windowminimize", window)
        for each in (window, program.window):
            driver.wait_until(lambda: self.server.window_state(each) == "Iconic",
                              "the dialog and the main window are minimised")
        self.server.xdotool("windowactivate", program.window)
        for each in (window, program.window):
            driver.wait_until(lambda: self.server.window_state(each) == "Normal",
                              "both come back")
        driver.wait_until(lambda: self.server.active_window() == window, "the dialog has the focus")
        program.close_dialog(INFO, "Escape")
        self.assertEqual(program.saved().figure("Help"), 1)

    def test_a_message_box_belongs_to_the_main_window(self):
        program = self.launch(profile())
        program.profile_path.unlink()
        program.choose("miLoad")
        box = program.window_titled(driver.application_title())
        self.assertEqual(self.server.transient_for(box), program.window)
        self.framed(box)
        program.click(*driver.empty_point())
        driver.wait_until(lambda: self.server.active_window() == box, "the box keeps the focus")
        self.assertEqual(self.server.stacking()[-1], box, "the box stays on top")
        program.key("Return")
        program.wait_gone(driver.application_title())


class DestroyedFromOutside:
    """A window destroyed by another client (xdotool windowclose) ends the program as its
    close box does: status 0, nothing saved."""

    def test_the_program_ends_when_its_window_is_destroyed(self):
        data = profile(b"ann", b"", (1, 2, 3, 4, 5, 6))
        program = self.launch(data)
        program.click_component("btnClear")
        self.server.xdotool("windowclose", program.window)
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.profile_path.read_bytes(), data)


class DestroyedUnderOpenbox(DestroyedFromOutside, driver.ProgramTestCase):
    window_manager = True


class DestroyedOnBareX(DestroyedFromOutside, driver.ProgramTestCase):
    pass


if __name__ == "__main__":
    driver.main()
