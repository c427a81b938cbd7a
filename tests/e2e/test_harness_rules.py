"""The rules of the end-to-end harness itself, checked without any display: what a driver
needs, as available() reads it from the driver's class (the first need missing is the reason,
in the order user, programs, modules, environment), and the listing of a module's test cases
that the build registers a suite for each."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path
from unittest import mock

import driver
from driver import Driver

HERE = Path(__file__).resolve().parent


class DriverNeeds(unittest.TestCase):
    def test_the_first_need_missing_is_the_reason(self):
        missing_variable = (("MORL_TEST_NO_SUCH_VARIABLE", "names a program"),)
        cases = (
            ({}, None),
            ({"PROGRAMS": ("sh",)}, None),
            ({"PROGRAMS": ("sh", "morl-no-such-program")}, "morl-no-such-program is not installed"),
            ({"PYTHON_MODULES": ("os",)}, None),
            ({"PYTHON_MODULES": ("morl_no_such_module",)}, "Debian's python3-morl_no_such_module is not installed"),
            ({"PYTHON_MODULES": ("os", "morl_none")}, "Debian's python3-os and python3-morl_none are not installed"),
            ({"ENVIRONMENT": missing_variable}, "MORL_TEST_NO_SUCH_VARIABLE names a program"),
            ({"PROGRAMS": ("morl-none",), "ENVIRONMENT": missing_variable}, "morl-none is not installed"),
            ({"PYTHON_MODULES": ("morl_none",), "ENVIRONMENT": missing_variable}, "Debian's python3-morl_none is not installed"),
        )
        os.environ.pop("MORL_TEST_NO_SUCH_VARIABLE", None)
        for needs, why in cases:
            with self.subTest(needs=needs):
                self.assertEqual(type("Needy", (Driver,), needs).available(), why)

    def test_a_user_of_its_own_needs_root_or_sudo_before_anything_else(self):
        needy = type("Needy", (Driver,), {"OWN_USER": "the desktop's", "PROGRAMS": ("morl-none",)})
        for prefix, why in ((None, "making the desktop's user needs root or sudo -n"),
                            ([], "morl-none is not installed"), (["sudo", "-n"], "morl-none is not installed")):
            with self.subTest(privilege=prefix), mock.patch.object(driver, "privilege", return_value=prefix):
                self.assertEqual(needy.available(), why)


class CaseListing(unittest.TestCase):
    def list_cases(self, source):
        with tempfile.TemporaryDirectory() as folder:
            (Path(folder) / "listed_module.py").write_text(textwrap.dedent(source))
            return subprocess.run([sys.executable, "-B", HERE / "list_cases.py", "listed_module"], cwd=folder,
                                  capture_output=True, text=True, timeout=60,
                                  env=dict(os.environ, PYTHONPATH=os.pathsep.join((folder, str(HERE)))))

    def test_every_case_with_checks_is_listed_and_no_other(self):
        listed = self.list_cases("""
            import unittest

            class Checks:
                def test_one(self): pass

            class BaseCase(unittest.TestCase):
                def helper(self): pass

            class OnFirst(Checks, BaseCase): pass

            class OnSecond(BaseCase):
                def test_two(self): pass
        """)
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertEqual(listed.stdout.split(), ["OnFirst", "OnSecond"])

    def test_a_module_without_cases_or_that_fails_to_load_is_an_error(self):
        for source in ("import unittest\n", "import morl_no_such_module\n"):
            with self.subTest(source=source):
                listed = self.list_cases(source)
                self.assertNotEqual(listed.returncode, 0)
                self.assertIn("list_cases:", listed.stderr)


if __name__ == "__main__":
    unittest.main()
