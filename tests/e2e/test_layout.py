#!/usr/bin/env python3
"""The windows as designed, seen on the screen: every component of the main window and of
both dialogs where the driver's own design puts it, with its caption (or the label's, or
its spoken name), and Tab visiting the controls in the designed order. A screen reader's
view (pyatspi) gives each control's place, name, role and the focus; a moved field, a
caption typo or a swapped tab stop in the program fails here."""

import vantor_driver as driver
from vantor_driver import ADVICE, INFO, MAIN, Rect, profile, wait_until
from test_screen_reader import ScreenReaderTestCase


class DesignedLayout(ScreenReaderTestCase):
    def role_of(self, component):
        pyatspi = self.atspi
        return {"label": pyatspi.ROLE_LABEL, "picture": pyatspi.ROLE_IMAGE,
                "button": pyatspi.ROLE_PUSH_BUTTON, "text": pyatspi.ROLE_TEXT,
                "password": pyatspi.ROLE_PASSWORD_TEXT, "memo": pyatspi.ROLE_TEXT}[component.role]

    def window_named(self, program, caption):
        def found():
            for window in self.application(program):
                if window is not None and window.name == caption:
                    return window
            return None
        return wait_until(found, f'the window "{caption}" shows in the accessible tree')

    def place_on_screen(self, accessible, origin):
        x, y, width, height = accessible.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
        return Rect(x - origin[0], y - origin[1], width, height)

    def check_components(self, layout, window, origin):
        everything = self.descendants(window)
        for name, component in layout.designed.items():
            with self.subTest(window=layout.caption, component=name):
                role = self.role_of(component)
                found = [a for a in everything if a.getRole() == role and
                         (component.spoken is None or a.name == component.spoken)]
                if component.spoken is None:  # the one label whose text is made at run time
                    found = [a for a in found if all(a.name != other.spoken
                                                     for other in layout.designed.values())]
                self.assertEqual(len(found), 1, f'{name}: one {component.role} "{component.spoken}"')
                seen = self.place_on_screen(found[0], origin)
                if component.role == "label" and layout is MAIN:
                    # Sized to its caption: its place is its top left.
                    self.assertEqual((seen.left, seen.top), (component.rect.left, component.rect.top), name)
                    self.assertGreater(seen.width * seen.height, 0, name)
                else:
                    self.assertEqual(seen, component.rect, name)

    def focused(self, window):
        for accessible in self.descendants(window):
            if self.atspi.STATE_FOCUSED in self.states(accessible):
                return accessible
        return None

    def check_tab_order(self, program, layout, window):
        """From the first stop, which has the focus, Tab walks every stop and back round."""
        order = layout.tab_order + layout.tab_order[:1]
        for stop, name in enumerate(order):
            if stop:
                program.key("Tab")
            expected = layout.designed[name]
            role = self.role_of(expected)

            def reached():
                now = self.focused(window)
                return now is not None and now.getRole() == role and now.name == expected.spoken
            try:
                wait_until(reached, f"Tab stop {stop} is {name}", timeout=5)
            except AssertionError:
                now = self.focused(window)
                seen = f"{now.getRoleName()} {now.name!r}" if now is not None else "nothing"
                raise AssertionError(f"Tab stop {stop} is {name}, not {seen}") from None

    def test_main_window(self):
        program = self.launch(profile())
        window = self.window_named(program, MAIN.caption)
        self.check_components(MAIN, window, program.origin)
        program.click_component(MAIN.tab_order[0])
        self.check_tab_order(program, MAIN, window)

    def test_dialogs(self):
        program = self.launch(profile())
        openers = [(INFO, lambda: (program.click_component("edName"), program.key("F1"))),
                   (ADVICE, lambda: program.click_component("btnAdvice"))]
        for layout, open_dialog in openers:
            with self.subTest(layout.caption):
                open_dialog()
                _, origin = program.dialog(layout)
                window = self.window_named(program, layout.caption)
                self.assertEqual(self.place_on_screen(window, origin),
                                 Rect(0, 0, *layout.client_size))
                self.check_components(layout, window, origin)
                self.check_tab_order(program, layout, window)
                program.close_dialog(layout, "Escape")


if __name__ == "__main__":
    driver.main()
