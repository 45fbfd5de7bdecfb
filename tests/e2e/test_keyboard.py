#!/usr/bin/env python3
"""The program from the keyboard alone, on a bare X server and under openbox: a cold
start takes keys at once, every dialog hands the keys back when it closes, Return presses
the focused button, Alt with a letter types nothing, Alt alone and F10 highlight the
menu bar and Shift+F10 opens an edit's context menu."""

import vantor_driver as driver
from vantor_driver import ADVICE, INFO, MAIN, profile

DATA = profile(b"ann", b"", (0, 0, 0, 0, 0, 0))


def tabs_between(first, second):
    order = MAIN.tab_order
    return ["Tab"] * ((order.index(second) - order.index(first)) % len(order))


class Keyboard:
    def test_a_cold_start_and_every_dialog_hand_the_keys_back(self):
        program = self.launch(DATA)
        # No click anywhere: the focus starts in the name field.
        program.key("F1")
        program.dialog(INFO)
        program.key("Escape")
        program.wait_gone(INFO.caption)
        program.key(*tabs_between("edName", "btnAdvice"), "Return")
        program.dialog(ADVICE)
        program.key("Return")
        program.wait_gone(ADVICE.caption)
        # From the Advice button Tab wraps round to the name field.
        program.key("Tab", "F1")
        program.dialog(INFO)
        program.key("Return")
        program.wait_gone(INFO.caption)
        program.profile_path.unlink()
        program.key(*tabs_between("edName", "btnSave"), "Return")
        driver.wait_until(lambda: program.profile_path.exists(), "Return on Save saves")
        saved = driver.parse_profile(program.profile_path.read_bytes())
        self.assertEqual((saved.figure("Help"), saved.figure("Advise")), (2, 1))

    def test_return_and_keypad_enter_press_the_focused_button(self):
        for key in ("Return", "KP_Enter"):
            with self.case(key):
                program = self.launch(profile(b"ann", b"", (5, 5, 5, 5, 5, 5)))
                program.key(*tabs_between("edName", "btnClear"), key)
                program.profile_path.unlink()
                program.key(*tabs_between("btnClear", "btnSave"), key)
                driver.wait_until(lambda: program.profile_path.exists(), f"{key} on Save saves")
                saved = driver.parse_profile(program.profile_path.read_bytes())
                self.assertEqual(saved.figures, (0,) * 6, f"{key} on Clear clears")

    def test_alt_with_a_letter_types_nothing_and_opens_nothing(self):
        for field in ("edName", "edPass"):
            with self.case(field):
                program = self.launch(DATA)
                program.click_component(field)
                program.key("alt+f", "alt+h", "alt+o")
                self.assertEqual(program.popups(), [], "no menu opens")
                if field == "edName":
                    self.assertEqual(program.copy_focused_text(), "ann")
                # File > Save leaves the focus in the field: what it saves is what the
                # field holds.
                self.assertEqual(program.save(route="menu"), DATA)

    def menu_bar(self, program):
        bar = driver.Rect(0, 0, MAIN.outer.width, program.menu_bar_height())
        return program.shot().part(bar).rgb

    def test_alt_alone_and_f10_highlight_a_menu_title_that_the_arrows_move(self):
        for key in ("alt", "F10"):
            with self.case(key):
                program = self.launch(DATA)
                plain = self.menu_bar(program)
                program.key(key)
                driver.wait_until(lambda: self.menu_bar(program) != plain,
                                  f"{key} highlights a menu title")
                self.assertEqual(program.popups(), [], f"{key} opens no menu")
                first = self.menu_bar(program)
                program.key("Right")
                driver.wait_until(lambda: self.menu_bar(program) not in (plain, first),
                                  "Right moves the highlight")
                program.key("Left", "Return")
                popup = program.popup()
                program.key("Escape")
                driver.wait_until(lambda: popup not in program.popups(), "Escape closes the menu")
                program.key("Escape")
                driver.wait_until(lambda: self.menu_bar(program) == plain,
                                  "Escape leaves the menu bar")
                self.assertEqual(program.copy_focused_text(), "ann",
                                 "the keys are back in the name field")

    def test_shift_f10_and_the_menu_key_open_the_context_menu(self):
        program = self.launch(DATA)
        for key in ("shift+F10", "Menu"):
            with self.subTest(key):
                program.key(key)
                popup = program.popup()
                program.key("Escape")
                driver.wait_until(lambda: popup not in program.popups(), "Escape closes it")


class KeyboardOnBareX(Keyboard, driver.ProgramTestCase):
    pass


class KeyboardUnderOpenbox(Keyboard, driver.ProgramTestCase):
    window_manager = "openbox"


if __name__ == "__main__":
    driver.main()
