#!/usr/bin/env python3
"""The profile through the real program: Save and Load by button and menu, the rule that
a refresh puts the stored name and password back into their fields, how the password is
stored, names kept byte for byte, and the error boxes of a failed Save or Load."""

import os

import vantor_driver as driver
from vantor_driver import ARGON2ID_HASH, MAIN, profile

FIGURES = (12, 3, 0, 1, 2, 7)
# A hash this program stored for the password "open sesame".
STORED_HASH = (b"$argon2id$v=19$m=65536,t=2,p=1$WTFN0rL4FDUFITnhhwG8Rg"
               b"$aFPUyIsivSkaNBVQl4V/e2mWhnC8bN73FqruHNy4/Ws")


def large_ellipse_point():
    """A point of the large ellipse's rectangle outside the small one's."""
    shape, small = MAIN.rect("Shape"), MAIN.rect("SmallShape")
    return ((shape.left + small.left) // 2, shape.centre()[1])


class SaveAndLoad(driver.ProgramTestCase):
    def test_save_right_after_start_writes_the_loaded_record_back(self):
        for route in ("button", "menu"):
            with self.case(route):
                data = profile(b"ann", STORED_HASH, FIGURES)
                program = self.launch(data)
                self.assertEqual(program.save(route), data)

    def test_load_shows_the_file_as_it_is_now(self):
        for route in ("button", "menu"):
            with self.case(route):
                program = self.launch(profile(b"ann", b"", FIGURES))
                edited = profile(b"bea", STORED_HASH, (5, -6, 7, 2147483647, 9, -2147483648))
                self.write_profile(edited)
                if route == "button":
                    program.click_component("btnLoad")
                else:
                    program.choose("miLoad")
                self.assertEqual(program.read_field("edName"), "bea")
                self.assertEqual(program.read_field("edMouseDown"), "-6")
                self.assertEqual(program.read_field("edMeanTime"), "-2147483648")
                self.assertEqual(program.save("menu"), edited)


class RefreshRule(driver.ProgramTestCase):
    """Only a save takes the typed name and password into the record; every refresh
    rewrites both fields from the record."""

    def test_a_typed_name(self):
        # (how the name is followed, the name saved, the figures saved)
        cases = [
            ("File > Save", "menu", False, b"bob"),
            ("the Save button", "button", False, b"bob"),
            ("a refresh before File > Save", "menu", True, b"ann"),
        ]
        for description, route, refresh, saved_name in cases:
            with self.case(description):
                program = self.launch(profile(b"ann", b"", FIGURES))
                program.replace_text("edName", "bob")
                if refresh:
                    program.click(*large_ellipse_point())
                    self.assertEqual(program.read_field("edName"), "ann")
                saved = driver.parse_profile(program.save(route))
                self.assertEqual(saved.name, saved_name)
                self.assertEqual(saved.figure("MouseDown"), FIGURES[1] + refresh)

    def test_a_typed_password(self):
        # (how the password is followed, whether the typed one is saved)
        cases = [
            ("File > Save", ["menu"], True),
            ("the Save button, whose press leaves the field first", ["button"], False),
            ("Tab, then File > Save", ["Tab", "menu"], False),
            ("a click on another field, then File > Save", ["edMouseMove", "menu"], False),
        ]
        for description, steps, typed_saved in cases:
            with self.case(description):
                program = self.launch(profile(b"ann", STORED_HASH, FIGURES))
                program.replace_text("edPass", "swordfish")
                for step in steps[:-1]:
                    if step == "Tab":
                        program.key("Tab")
                    else:
                        program.click_component(step)
                saved = driver.parse_profile(program.save(steps[-1]))
                if typed_saved:
                    self.assertRegex(saved.password, ARGON2ID_HASH)
                    self.assertNotEqual(saved.password, STORED_HASH)
                else:
                    self.assertEqual(saved.password, STORED_HASH)


class PasswordStorage(driver.ProgramTestCase):
    def test_what_a_save_stores_for_the_password(self):
        # (stored password, keys typed into the password field or None, what is saved:
        #  "hash" for a new hash string, else the exact bytes)
        cases = [
            ("a new password is stored as a hash", b"", "swordfish", "hash"),
            ("an unchanged hash is kept byte for byte", STORED_HASH, None, STORED_HASH),
            ("an empty password stays empty", b"", None, b""),
            ("a password kept in clear is hashed", b"swordfish", None, "hash"),
            ("a cleared password is stored empty", STORED_HASH, "", b""),
        ]
        for description, stored, typed, expected in cases:
            with self.case(description):
                program = self.launch(profile(b"ann", stored, FIGURES))
                if typed is not None:
                    program.click_component("edPass")
                    program.key("ctrl+a", "BackSpace")
                    if typed:
                        program.type(typed)
                saved = program.saved("menu")
                if expected == "hash":
                    self.assertRegex(saved.password, ARGON2ID_HASH)
                    self.assertNotIn(b"swordfish", saved.password)
                else:
                    self.assertEqual(saved.password, expected)
                self.assertEqual(saved.name, b"ann")

    def test_a_saved_hash_is_kept_by_the_next_saves_and_loads(self):
        program = self.launch(profile(b"ann", b"", FIGURES))
        program.replace_text("edPass", "swordfish")
        first = program.saved("menu").password
        self.assertRegex(first, ARGON2ID_HASH)
        self.assertEqual(program.saved("button").password, first)
        program.click_component("btnLoad")
        self.assertEqual(program.saved("menu").password, first)

    def test_each_new_password_gets_a_salt_of_its_own(self):
        # The same password is hashed anew once another one was saved in between; typed
        # again over its own hash, it keeps that hash.
        program = self.launch(profile(b"ann", b"", FIGURES))
        hashes = []
        for password in ("swordfish", "other", "swordfish", "swordfish"):
            program.replace_text("edPass", password)
            hashes.append(program.saved("menu").password)
        self.assertNotEqual(hashes[0], hashes[2])
        self.assertEqual(hashes[3], hashes[2])


class NameBytes(driver.ProgramTestCase):
    def test_an_unedited_name_is_saved_back_byte_for_byte(self):
        names = [
            ("not UTF-8", b"caf\xe9 \xff\xfe"),
            ("blanks around it", b"  ann  "),
            ("Greek in UTF-8", "Άννα".encode()),
            ("a tab inside", b"ann\tbea"),
            ("longer than an edit's default limit", b"n" * 40000),
        ]
        for description, name in names:
            with self.case(description):
                program = self.launch(profile(name, b"", FIGURES))
                program.click(*large_ellipse_point())  # a refresh rewrites the field
                saved = program.saved("button")
                self.assertEqual(saved.name, name)

    def test_an_edited_name_keeps_the_encoding_it_was_read_in(self):
        # Not UTF-8, so Windows-1252: the field shows "café", and the typed letter joins
        # it in the same code page.
        program = self.launch(profile(b"caf\xe9", b"", FIGURES))
        program.click_component("edName")
        program.key("End")
        program.type("s")
        self.assertEqual(program.saved("menu").name, b"caf\xe9s")


class RunTimeErrors(driver.ProgramTestCase):
    """A failed Save or Load is reported in a box titled with the application's title;
    the program goes on."""

    def test_the_box_shows_and_the_program_goes_on(self):
        bad_figure = b"bea\r\n\r\nmany\r\n3\r\n0\r\n1\r\n2\r\n7\r\n"
        # (what goes wrong, how the profile is spoiled, what is asked, screenshot name)
        cases = [
            ("Save onto a folder named like the profile", "folder", "save button", "error-box"),
            ("Save onto a folder, from the menu", "folder", "save menu", None),
            ("Load of a missing profile", "missing", "load button", None),
            ("Load of a figure that is no number", bad_figure, "load menu", None),
        ]
        for description, spoil, request, screenshot in cases:
            with self.case(description):
                program = self.launch(profile(b"ann", b"", FIGURES))
                self.profile_path.unlink()
                if spoil == "folder":
                    self.profile_path.mkdir()
                elif spoil != "missing":
                    self.write_profile(spoil)
                {"save button": lambda: program.click_component("btnSave"),
                 "save menu": lambda: program.choose("miSave"),
                 "load button": lambda: program.click_component("btnLoad"),
                 "load menu": lambda: program.choose("miLoad")}[request]()
                box = program.window_titled(driver.application_title())
                if screenshot:
                    driver.keep_screenshot(self.server.screenshot(box), screenshot)
                if spoil == "folder":
                    self.assertEqual(os.listdir(self.profile_path), [], "nothing is saved into it")
                    self.profile_path.rmdir()
                program.key("Return")
                program.wait_gone(driver.application_title())
                saved = program.saved("button")
                self.assertEqual(saved.name, b"ann")
                if spoil != bad_figure:
                    self.assertEqual(saved.figures, FIGURES)


if __name__ == "__main__":
    driver.main()
