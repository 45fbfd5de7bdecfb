#!/usr/bin/env python3
"""Help and advice through the real program: F1 and Help > About open the info dialog,
timed by the real one-second timer; the Advice button and Other > Advice open the advice
dialog; both dialogs close in every way a user has, and the main window takes the keys
again afterwards."""

import time

import vantor_driver as driver
from vantor_driver import ADVICE, INFO, MAIN, SCREEN_SIZE, profile

SMALL = MAIN.rect("SmallShape")
EDITS = ["edName", "edPass", *driver.FIGURE_FIELDS]
CLOSINGS = ["Return", "Escape", "OK", "close box"]
ADVICE_LINES = ["T", "Th", "Thi"] + [
    " ".join("This is a form to tell you advice about your steps in the program".split()[:n])
    for n in range(1, 15)]


def next_mean(mean, count, ticks):
    """The mean help time after one more viewing: halves go to the even neighbour."""
    return round((mean * count + ticks) / (count + 1))


class Viewing:
    """One help viewing and the whole seconds it can have lasted: at least from the
    dialog's showing to the request to close it, at most from the request to open it to
    its closing."""

    def __init__(self, program, open_help, close="Return", hold=0.0, while_open=None):
        asked = time.monotonic()
        open_help()
        program.dialog(INFO)
        shown = time.monotonic()
        if while_open:
            while_open()
        if hold:
            time.sleep(hold)  # the viewing's length is what is measured
        closing = time.monotonic()
        program.close_dialog(INFO, close)
        closed = time.monotonic()
        self.ticks = range(int(closing - shown), int(closed - asked) + 1)


def means_after(mean, count, viewings):
    """Every mean a run of viewings can leave, given the ticks each can have counted."""
    means = {mean}
    for number, viewing in enumerate(viewings):
        means = {next_mean(m, count + number, t) for m in means for t in viewing.ticks}
    return means


class HelpTiming(driver.ProgramTestCase):
    def test_a_viewing_held_open_counts_the_seconds_it_lasted(self):
        program = self.launch(profile())
        program.click_component("edName")
        viewing = Viewing(program, lambda: program.key("F1"), hold=2.5)
        self.assertIn(2, viewing.ticks)  # only range(2, 3) unless the machine is very slow
        saved = program.saved()
        self.assertEqual(saved.figure("Help"), 1)
        self.assertIn(saved.figure("MeanTime"), viewing.ticks)

    def test_every_way_to_help_counts_a_viewing(self):
        start_mean, start_count = 3, 1
        program = self.launch(profile(figures=(0, 0, 0, 0, start_count, start_mean)))
        openings = [(f"F1 in {field}", field, "F1") for field in EDITS] + [
            ("Shift+F1", "edName", "shift+F1"),
            ("Ctrl+F1", "edMeanTime", "ctrl+F1"),
            ("Help > About", None, None),
        ]
        viewings = []
        for number, (description, field, key) in enumerate(openings):
            with self.subTest(description):
                if field:
                    program.click_component(field)
                    open_help = lambda key=key: program.key(key)
                else:
                    open_help = lambda: program.choose("miAbout")
                viewings.append(Viewing(program, open_help, CLOSINGS[number % len(CLOSINGS)]))
                if field:
                    # The main window has the keys again: F1 without a click first.
                    viewings.append(Viewing(program, open_help))
                saved = program.saved()
                self.assertEqual(saved.figure("Help"), start_count + len(viewings))
                self.assertIn(saved.figure("MeanTime"), means_after(start_mean, start_count, viewings))

    def test_f1_outside_the_edits_opens_nothing(self):
        program = self.launch(profile())
        program.click_component("edPass")
        program.key("Tab", "F1")  # the focus is on the Save button now
        saved = program.saved()  # the menu would not open under a dialog
        self.assertEqual(saved.figure("Help"), 0)
        self.assertEqual(self.server.windows(program.pid, INFO.caption), [])

    def test_after_clear_the_next_viewing_sets_the_mean_to_its_own_length(self):
        program = self.launch(profile(figures=(0, 0, 0, 0, 3, 7)))
        program.click_component("btnClear")
        program.click_component("edHelp")
        viewing = Viewing(program, lambda: program.key("F1"), hold=1.5)
        saved = program.saved()
        self.assertEqual(saved.figure("Help"), 1)
        self.assertIn(saved.figure("MeanTime"), viewing.ticks)

    def test_the_main_window_takes_no_input_while_help_is_open(self):
        figures = (0, 0, 5, 4, 0, 0)
        program = self.launch(profile(figures=figures))
        program.click_component("edName")
        large = MAIN.rect("Shape")

        def use_the_main_window():
            program.sweep([(x, SMALL.centre()[1]) for x in range(SMALL.left - 5, SMALL.right + 5, 3)])
            program.click((large.left + SMALL.left) // 2, large.centre()[1])
            program.click_component("btnClear")
            self.server.pointer_home()
        Viewing(program, lambda: program.key("F1"), while_open=use_the_main_window)
        saved = program.saved()
        self.assertEqual(saved.figures[:4], figures[:4], "nothing counted, nothing cleared")
        self.assertEqual(saved.figure("Help"), 1)


class HelpMeanError(driver.ProgramTestCase):
    def test_a_viewing_after_a_help_count_of_minus_one_reports_the_error_and_changes_nothing(self):
        # The count plus one is 0: the mean cannot be formed, whether or not the old mean
        # times the count plus the ticks is 0 as well.
        for mean in (5, 0):
            with self.case(f"mean {mean}"):
                figures = (0, 0, 0, 0, -1, mean)
                program = self.launch(profile(figures=figures))
                program.click_component("edName")
                program.key("F1")
                program.close_dialog(INFO, "Escape")
                box = program.window_titled(driver.application_title())
                if mean:
                    driver.keep_screenshot(self.server.screenshot(box), "help-mean-error")
                program.key("Return")
                program.wait_gone(driver.application_title())
                self.assertEqual(program.saved().figures, figures)


class AdviceVisits(driver.ProgramTestCase):
    def test_each_closing_of_the_advice_dialog_counts_a_visit(self):
        figures = (0, 0, 0, 4, 2, 5)
        program = self.launch(profile(figures=figures))
        visits = 0
        for opener in ("Advice button", "Other > Advice"):
            for close in CLOSINGS + ["Return in the memo"]:
                with self.subTest(opener=opener, close=close):
                    if opener == "Advice button":
                        program.click_component("btnAdvice")
                    else:
                        program.choose("Advice1")
                    window, (left, top) = program.dialog(ADVICE)
                    if close == "Return in the memo":
                        x, y = ADVICE.rect("Memo").centre()
                        self.server.xdotool("mousemove", left + x, top + y, "click", 1)
                        close = "Return"
                    program.close_dialog(ADVICE, close)
                    visits += 1
                    saved = program.saved()
                    self.assertEqual(saved.figure("Advise"), figures[3] + visits)
                    self.assertEqual((saved.figure("Help"), saved.figure("MeanTime")), figures[4:])

    def test_each_showing_starts_with_the_advice_text(self):
        program = self.launch(profile())
        memo = ADVICE.rect("Memo")
        for showing in range(2):
            with self.subTest(showing=showing):
                program.click_component("btnAdvice")
                window, (left, top) = program.dialog(ADVICE)
                at = (left + memo.centre()[0], top + memo.centre()[1])
                self.assertEqual(program.copy_text_at(*at), "\n".join(ADVICE_LINES))
                program.type(" scribbled over")
                self.assertNotEqual(program.copy_text_at(*at), "\n".join(ADVICE_LINES))
                program.close_dialog(ADVICE, "Escape")


class DialogWindows(driver.ProgramTestCase):
    def test_each_dialog_is_centred_with_its_designed_size(self):
        program = self.launch(profile())
        openers = [(INFO, lambda: program.choose("miAbout"), "info-dialog"),
                   (ADVICE, lambda: program.click_component("btnAdvice"), "advice-dialog")]
        for layout, open_dialog, screenshot in openers:
            with self.subTest(layout.caption):
                open_dialog()
                window, (left, top) = program.dialog(layout)
                shot = driver.wait_until(lambda: driver.painted(self.server.screenshot(window)),
                                         "the dialog is painted")
                width, height = layout.client_size
                self.assertEqual(self.server.geometry(window).width, width)
                self.assertEqual(self.server.geometry(window).height, height)
                self.assertLessEqual(abs(left - (SCREEN_SIZE[0] - width) // 2), 1)
                self.assertLessEqual(abs(top - (SCREEN_SIZE[1] - height) // 2), 1)
                driver.keep_screenshot(shot, screenshot)
                program.close_dialog(layout, "OK")


if __name__ == "__main__":
    driver.main()
