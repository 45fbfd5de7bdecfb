#!/usr/bin/env python3
"""Start-up, the main window and shutdown of the real program: it shows its main window
as designed over a readable profile, with the keyboard walking its controls in tab order;
it refuses to start without a readable profile; and it ends without saving anything."""

import os

import vantor_driver as driver
from vantor_driver import MAIN, profile

ERROR_BOX = "Application Error"
FIGURES = (12, 3, 0, 1, 2, 7)


class MainWindow(driver.ProgramTestCase):
    def test_the_window_sits_where_designed_and_shows_the_profile(self):
        program = self.launch(profile(b"ann", b"", FIGURES))
        program.shot("main-window")
        self.assertEqual(self.server.geometry(program.window), MAIN.outer)
        where = self.server.geometry(program.window)
        self.assertEqual(program.origin[0], where.left, "the client area spans the window's width")
        self.assertGreater(program.menu_bar_height(), 0, "a menu bar tops the client area")
        self.assertEqual(program.read_field("edName"), "ann")
        for field, figure in zip(driver.FIGURE_FIELDS, FIGURES):
            self.assertEqual(program.read_field(field), str(figure), field)


class KeyboardNavigation(driver.ProgramTestCase):
    def test_tab_walks_the_controls_in_tab_order_from_the_name_field(self):
        program = self.launch(profile(b"ann", b"", FIGURES))
        # A Backspace in the password field tells that stop; leaving it shows the count.
        shown = dict(zip(driver.FIGURE_FIELDS, map(str, FIGURES)), edName="ann",
                     edKeyboard=str(FIGURES[2] + 1))
        program.click(*driver.empty_point())  # activates the window, no control takes the focus
        for stop, name in enumerate(MAIN.tab_order + MAIN.tab_order[:1]):
            if stop:
                program.key("Tab")
            if name in shown:
                self.assertEqual(program.copy_focused_text(), shown[name], f"Tab stop {stop}: {name}")
            elif name == "edPass":
                program.key("BackSpace")

    def test_space_on_each_button_reached_by_tab(self):
        edited = profile(b"bea", b"", (5, 6, 7, 8, 9, 10))
        for button in [name for name in MAIN.tab_order if name.startswith("btn")]:
            with self.case(button):
                program = self.launch(profile(b"ann", b"", FIGURES))
                program.click(*driver.empty_point())
                program.key(*["Tab"] * MAIN.tab_order.index(button))
                if button == "btnLoad":
                    self.write_profile(edited)
                if button == "btnSave":
                    self.profile_path.unlink()
                program.key("space")
                if button == "btnSave":
                    driver.wait_until(lambda: self.profile_path.exists(), "Space saves")
                    self.assertEqual(self.profile_path.read_bytes(), profile(b"ann", b"", FIGURES))
                elif button == "btnLoad":
                    self.assertEqual(program.read_field("edName"), "bea")
                elif button == "btnExit":
                    self.assertEqual(program.wait_exit(), 0)
                elif button == "btnClear":
                    self.assertEqual(program.read_field("edMeanTime"), "0")
                elif button == "btnAdvice":
                    program.close_dialog(driver.ADVICE, "Escape")
                    self.assertEqual(program.saved().figure("Advise"), FIGURES[3] + 1)
                else:
                    self.fail(f"no check for {button}")


class StartupWithoutProfile(driver.ProgramTestCase):
    CASES = [
        ("no profile", None),
        ("a folder in the profile's place", "folder"),
        ("a figure that is no number", b"ann\r\n\r\ntwelve\r\n3\r\n0\r\n1\r\n2\r\n7\r\n"),
        ("a figure beyond 32 bits", b"ann\r\n\r\n2147483648\r\n3\r\n0\r\n1\r\n2\r\n7\r\n"),
    ]

    def test_the_error_box_shows_instead_of_the_window_and_the_program_ends_with_1(self):
        for description, content in self.CASES:
            with self.case(description):
                if content == "folder":
                    self.profile_path.mkdir()
                elif content is not None:
                    self.write_profile(content)
                mapped = driver.MapLog(self.server)
                try:
                    mapped.started()
                    program = self.start()
                    box = program.window_titled(ERROR_BOX)
                    if content is None:
                        driver.keep_screenshot(self.server.screenshot(box), "startup-error")
                    program.key("Return")
                    self.assertEqual(program.wait_exit(), 1)
                finally:
                    mapped.close()
                self.assertEqual([title for _, title in mapped.mapped], [ERROR_BOX],
                                 "the only window ever shown is the error box")
                if content not in (None, "folder"):
                    self.assertEqual(self.profile_path.read_bytes(), content)


class Shutdown(driver.ProgramTestCase):
    WAYS_OUT = ["Exit button", "File > Exit", "close box", "destroyed by another client"]

    def test_every_way_out_ends_with_0_and_saves_nothing(self):
        small = MAIN.rect("SmallShape")
        for how in self.WAYS_OUT:
            with self.case(how):
                data = profile(b"ann", b"", FIGURES)
                program = self.launch(data)
                before = os.stat(self.profile_path)
                program.sweep([(x, small.centre()[1]) for x in range(small.left, small.right, 6)])
                self.assertNotEqual(program.read_field("edMouseMove"), str(FIGURES[0]),
                                    "figures were gathered before the end")
                if how == "Exit button":
                    program.click_component("btnExit")
                elif how == "File > Exit":
                    program.choose("miExit")
                elif how == "close box":
                    self.server.close_box(program.window)
                else:
                    self.server.xdotool("windowclose", program.window)
                self.assertEqual(program.wait_exit(), 0)
                after = os.stat(self.profile_path)
                self.assertEqual(self.profile_path.read_bytes(), data)
                self.assertEqual((after.st_ino, after.st_mtime_ns), (before.st_ino, before.st_mtime_ns))
                self.assertEqual(os.listdir(self.workdir), [driver.PROFILE])


if __name__ == "__main__":
    driver.main()
