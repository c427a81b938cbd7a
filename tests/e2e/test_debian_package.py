"""The Debian package of the Linux program: built with cpack from the build folder, read back
with dpkg-deb (control fields, file list, the daemon's descriptor), its dependencies resolved
by apt without installing, and its programs run from a scratch root (dpkg -x) into a window of
a helper program on the harness's display."""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import x11_harness as harness
from plasma_check import shows_plasma
from test_morl_x11 import wait_until

CPACK = os.environ.get("MORL_CPACK", "")
CPACK_CONFIG = os.environ.get("MORL_CPACK_CONFIG", "")
VERSION = os.environ.get("MORL_VERSION", "")
HOST = os.environ.get("MORL_HOST_WINDOW", "")
README = Path(__file__).resolve().parents[2] / "morl.txt"

# What the package must hold: path, kind ("-" file, "l" link, "d" folder), mode or link target.
CONTENTS = [
    ("./usr/libexec/xscreensaver/morl", "-", "rwxr-xr-x"),
    ("./usr/bin/morl", "l", "../libexec/xscreensaver/morl"),
    ("./usr/libexec/morl/saver_morl", "-", "rwxr-xr-x"),
    ("./usr/share/xscreensaver/config/morl.xml", "-", "rw-r--r--"),
    ("./usr/share/morl/morl.txt", "-", "rw-r--r--"),
]
# Packages a fresh Debian 12 must pull in: the fonts behind the program's aliases, the music's
# synthesizer, and the libraries the binary links.
REQUIRED = ["fonts-liberation", "fonts-comic-neue", "libfluidsynth3", "libfltk1.3", "libcairo2",
            "libfontconfig1", "libx11-6"]
SOUND_CHOICES = [("sound-as-set", None), ("sound-on", "--sound"), ("sound-off", "--no-sound")]


def package_names(field):
    """The package names of a Depends-like field, alternatives and versions dropped."""
    return {re.split(r"[\s(]", alternative.strip())[0]
            for group in field.split(",") for alternative in group.split("|") if alternative.strip()}


@unittest.skipUnless(CPACK and CPACK_CONFIG and VERSION and HOST,
                     "MORL_CPACK, MORL_CPACK_CONFIG, MORL_VERSION and MORL_HOST_WINDOW come from ctest")
class DebianPackage(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="morl-deb-"))
        built = subprocess.run([CPACK, "-G", "DEB", "--config", CPACK_CONFIG, "-B", str(cls.work / "out")],
                               cwd=Path(CPACK_CONFIG).parent, capture_output=True, text=True, timeout=600)
        debs = sorted((cls.work / "out").glob("morl_*.deb"))
        if built.returncode != 0 or len(debs) != 1:
            shutil.rmtree(cls.work, ignore_errors=True)
            raise AssertionError(f"cpack made no single package:\n{built.stdout}\n{built.stderr}")
        cls.deb = debs[0]
        cls.root = cls.work / "root"
        subprocess.run(["dpkg-deb", "-x", str(cls.deb), str(cls.root)], check=True, timeout=60)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", str(self.deb), name], capture_output=True, text=True,
                              check=True, timeout=60).stdout.strip()

    def test_file_name_and_control_fields_name_the_package_and_what_it_needs(self):
        architecture = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                                      check=True).stdout.strip()
        self.assertEqual(self.deb.name, f"morl_{VERSION}_{architecture}.deb")
        for name, value in (("Package", "morl"), ("Version", VERSION), ("Architecture", architecture),
                            ("Recommends", "timgm6mb-soundfont | fluid-soundfont-gm")):
            self.assertEqual(self.field(name), value, name)
        depends = package_names(self.field("Depends"))
        for package in REQUIRED:
            self.assertIn(package, depends)
        self.assertTrue(self.field("Description").startswith("warm plasma screen saver"))

    def test_contents_are_the_hack_its_link_the_descriptor_the_saver_module_and_the_readme(self):
        listing = subprocess.run(["dpkg-deb", "-c", str(self.deb)], capture_output=True, text=True,
                                 check=True, timeout=60).stdout.splitlines()
        entries = {}
        for line in listing:
            fields = line.split()
            target = fields[7] if len(fields) > 7 and fields[6] == "->" else None
            entries[fields[5]] = (fields[0][0], fields[0][1:], fields[1], target)
        for path, kind, detail in CONTENTS:
            self.assertIn(path, entries)
            found_kind, mode, owner, target = entries[path]
            self.assertEqual((found_kind, owner), (kind, "root/root"), path)
            self.assertEqual(target if kind == "l" else mode, detail, path)
        files = {path for path, (kind, *_) in entries.items() if kind != "d"}
        self.assertEqual(files, {path for path, _, _ in CONTENTS}, "files beyond the expected ones")

    def test_descriptor_runs_the_hack_with_root_and_offers_three_sound_choices(self):
        screensaver = ElementTree.parse(self.root / "usr/share/xscreensaver/config/morl.xml").getroot()
        self.assertEqual((screensaver.tag, screensaver.get("name"), screensaver.get("_label")),
                         ("screensaver", "morl", "Morl"))
        self.assertEqual([command.get("arg") for command in screensaver.iter("command")], ["--root"])
        sound = screensaver.find("select[@id='sound']")
        self.assertIsNotNone(sound)
        self.assertEqual([(option.get("id"), option.get("arg-set")) for option in sound.iter("option")],
                         SOUND_CHOICES)
        self.assertIn("plasma", screensaver.find("_description").text)

    def test_readme_is_the_projects(self):
        self.assertEqual((self.root / "usr/share/morl/morl.txt").read_bytes(), README.read_bytes())

    def test_apt_can_resolve_every_dependency(self):
        result = subprocess.run(["apt-get", "install", "--simulate", "--no-install-recommends", str(self.deb)],
                                capture_output=True, text=True, timeout=300,
                                env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertRegex(result.stdout, r"(?m)^Inst morl ")

    def test_installed_programs_draw_into_the_window_they_are_given_and_end_on_sigterm(self):
        # /usr/bin/morl as the daemon runs it, and the saver module as a locker runs it: no arguments.
        env = harness.environment(config_home=self.work)
        for program, args in (("usr/bin/morl", ["--root"]), ("usr/libexec/morl/saver_morl", [])):
            helper = harness.start(HOST, 0, 0, 320, 240, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            saver = None
            try:
                _, hexadecimal = helper.stdout.readline().split()

                def plasma():
                    return shows_plasma(harness.Screenshot(env), 0, 0, 320, 240)

                # The screen keeps what an earlier run drew until the helper's black window covers it.
                self.assertTrue(wait_until(lambda: not plasma(), 10), "the helper's window never showed")
                saver = harness.start(self.root / program, *args, env=dict(env, XSCREENSAVER_WINDOW=hexadecimal),
                                      cwd=self.work)
                self.assertTrue(wait_until(plasma, 10), f"{program} drew no plasma")
                saver.send_signal(signal.SIGTERM)
                self.assertEqual(harness.finish(saver, 10), 0, program)
            finally:
                if saver:
                    harness.kill(saver)
                helper.stdin.close()
                harness.kill(helper)


if __name__ == "__main__":
    unittest.main()
