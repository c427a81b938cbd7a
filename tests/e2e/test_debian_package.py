"""The Debian package of the Linux program: built with cpack from the build folder, read back
with dpkg-deb (control fields, file list, the daemon's descriptor, the files a Debian package
carries), checked by lintian, its dependencies resolved by apt without installing, and its
programs run from a scratch root (dpkg -x) on the harness's display."""
import configparser
import gzip
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import x11_harness as harness
from plasma_check import shows_plasma
from e2e_case import DIALOG_ORIGIN, DIALOG_TITLE, memo_ink, wait_until

CPACK = os.environ.get("MORL_CPACK", "")
CPACK_CONFIG = os.environ.get("MORL_CPACK_CONFIG", "")
VERSION = os.environ.get("MORL_VERSION", "")
HOST = os.environ.get("MORL_HOST_WINDOW", "")
SOURCE = Path(__file__).resolve().parents[2]
README = SOURCE / "packaging" / "debian" / "morl.txt"
# The project's contact, as the README names it.
MAINTAINER = "Morl developers <morl-devel@lists.morl.invalid>"
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
METAINFO = "./usr/share/metainfo/invalid.morl.morl.metainfo.xml"

# What the package must hold: path, kind ("-" file, "l" link, "d" folder), mode or link target.
CONTENTS = [
    ("./usr/libexec/xscreensaver/morl", "-", "rwxr-xr-x"),
    ("./usr/bin/morl", "l", "../libexec/xscreensaver/morl"),
    ("./usr/libexec/morl/saver_morl", "-", "rwxr-xr-x"),
    ("./usr/share/xscreensaver/config/morl.xml", "-", "rw-r--r--"),
    ("./usr/share/morl/morl.txt", "-", "rw-r--r--"),
    ("./usr/share/man/man6/morl.6.gz", "-", "rw-r--r--"),
    ("./usr/share/doc/morl/copyright", "-", "rw-r--r--"),
    ("./usr/share/doc/morl/changelog.Debian.gz", "-", "rw-r--r--"),
    ("./usr/share/applications/morl.desktop", "-", "rw-r--r--"),
    ("./usr/share/applications/morl-saver.desktop", "-", "rw-r--r--"),
    ("./usr/share/applications/screensavers/morl.desktop", "-", "rw-r--r--"),
    (METAINFO, "-", "rw-r--r--"),
    *[(f"./usr/share/icons/hicolor/{size}x{size}/apps/morl.png", "-", "rw-r--r--") for size in ICON_SIZES],
    ("./usr/share/icons/hicolor/scalable/apps/morl.svg", "-", "rw-r--r--"),
    ("./usr/share/lintian/overrides/morl", "-", "rw-r--r--"),
]
# Packages a fresh Debian must pull in: the fonts behind the program's aliases, the music's
# synthesizer, and the libraries the binary links (from Debian 13 on, a library whose interface
# holds a time_t carries "t64" after its name, as libfltk1.3t64 does).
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
        self.assertRegex(VERSION, r"^[0-9.]+-[0-9]+$", "the version has a Debian revision")
        depends = package_names(self.field("Depends"))
        for package in REQUIRED:
            self.assertTrue({package, package + "t64"} & depends, f"{package} in {sorted(depends)}")
        self.assertTrue(self.field("Description").startswith("warm plasma screen saver"))

    def test_depends_names_each_package_once(self):
        names = [re.split(r"[\s(]", group.strip())[0] for group in self.field("Depends").split(",")]
        self.assertEqual(sorted(names), sorted(set(names)), self.field("Depends"))

    def test_maintainer_is_the_projects_contact_that_the_readme_names(self):
        self.assertEqual(self.field("Maintainer"), MAINTAINER)
        address = re.search(r"<(.+)>", MAINTAINER).group(1)
        self.assertIn(address, (SOURCE / "README.md").read_text())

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
        description = screensaver.find("_description").text
        self.assertIn("plasma", description)
        # The settings window is as wide as the first paragraph's line: about as long as the
        # daemon's own hacks' (64 characters at the median on Debian 12).
        first = " ".join(description.strip().split("\n\n")[0].split())
        self.assertLessEqual(len(first), 80, first)
        # As the daemon's own hacks: the updater element before the description, which ends
        # with who wrote it and when, and a way to the settings that works.
        children = [child.tag for child in screensaver]
        self.assertEqual(children[-2:], ["xscreensaver-updater", "_description"])
        self.assertRegex(description.strip().splitlines()[-1], r"^Written by .+; \d{4}\.$")
        self.assertIn('"morl /c"', description)

    def test_readme_is_the_one_written_for_linux(self):
        installed = (self.root / "usr/share/morl/morl.txt").read_text()
        self.assertEqual(installed, README.read_text())
        self.assertIn("xscreensaver-settings", installed)
        self.assertNotIn("morl.scr", installed)

    def test_changelog_names_this_version_and_the_maintainer(self):
        with gzip.open(self.root / "usr/share/doc/morl/changelog.Debian.gz", "rt") as changelog:
            lines = changelog.read().splitlines()
        self.assertRegex(lines[0], rf"^morl \({re.escape(VERSION)}\) \S+; urgency=\w+$")
        trailer = next(line for line in lines if line.startswith(" -- "))
        self.assertTrue(trailer.startswith(f" -- {MAINTAINER}  "), trailer)

    def test_copyright_is_in_the_machine_readable_format(self):
        text = (self.root / "usr/share/doc/morl/copyright").read_text()
        paragraphs = [dict(re.findall(r"(?m)^([A-Za-z-]+):[ ]?(.*)$", block)) for block in text.split("\n\n")]
        self.assertEqual(paragraphs[0].get("Format"),
                         "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        files = [p for p in paragraphs if "Files" in p]
        self.assertEqual([p["Files"] for p in files], ["*"])
        licence = files[0]["License"]
        self.assertTrue(any(p.get("License") == licence for p in paragraphs if "Files" not in p),
                        f"no text for the licence {licence}")

    def test_manual_page_renders_cleanly_and_names_every_option_of_the_usage(self):
        page = self.root / "usr/share/man/man6/morl.6.gz"
        rendered = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", str(page)],
                                  capture_output=True, text=True, timeout=60,
                                  env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
        self.assertEqual(rendered.returncode, 0, rendered.stderr)
        self.assertEqual(rendered.stderr, "")
        text = re.sub(r".\x08", "", rendered.stdout).replace("\u2010", "-")
        usage = subprocess.run([self.root / "usr/bin/morl", "--help"], capture_output=True, text=True,
                               timeout=30, check=True).stdout
        options = re.findall(r"(?m)^  (?:(-[-\w]+|/\w)(?:,\s+(-[-\w]+))?)", usage)
        named = {option for pair in options for option in pair if option}
        self.assertGreater(len(named), 9, usage)
        for option in named:
            self.assertIn(option.lstrip("-"), text, option)
        for section in ("ENVIRONMENT", "FILES", "EXIT STATUS", "XSCREENSAVER_WINDOW", "control.ini"):
            self.assertIn(section, text)

    def test_desktop_entries_open_the_dialog_start_the_saver_and_list_it_with_its_icon(self):
        entries = {}
        for name in ("applications/morl.desktop", "applications/morl-saver.desktop",
                     "applications/screensavers/morl.desktop"):
            parser = configparser.ConfigParser(interpolation=None)
            parser.optionxform = str
            parser.read(self.root / "usr/share" / name)
            entries[name] = parser["Desktop Entry"]
        for name, command in (("applications/morl.desktop", "morl /c"), ("applications/morl-saver.desktop", "morl /s")):
            entry = entries[name]
            self.assertEqual((entry["Type"], entry["Exec"], entry["Icon"]), ("Application", command, "morl"), name)
            self.assertTrue(entry["Name"] and entry["Comment"], name)
        saver = entries["applications/screensavers/morl.desktop"]
        self.assertEqual(saver["Exec"], "/usr/libexec/xscreensaver/morl --root")
        self.assertTrue((self.root / saver["TryExec"].lstrip("/")).is_file())
        self.assertIn("Screensaver", saver["Categories"].split(";"))
        validated = subprocess.run(["desktop-file-validate", *[self.root / "usr/share" / name for name in entries]],
                                   capture_output=True, text=True, timeout=60)
        # Hints may stay (the MATE entry's category is the one MATE lists savers by); nothing worse.
        said = validated.stdout + validated.stderr
        self.assertEqual(validated.returncode, 0, said)
        self.assertNotRegex(said, r"(error|warning):", said)

    def test_icons_are_pngs_of_each_size_and_a_scalable_svg(self):
        for size in ICON_SIZES:
            icon = (self.root / f"usr/share/icons/hicolor/{size}x{size}/apps/morl.png").read_bytes()
            self.assertEqual(icon[:8], b"\x89PNG\r\n\x1a\n", size)
            self.assertEqual((int.from_bytes(icon[16:20], "big"), int.from_bytes(icon[20:24], "big")),
                             (size, size))
        svg = ElementTree.parse(self.root / "usr/share/icons/hicolor/scalable/apps/morl.svg").getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")
        self.assertEqual(svg.get("viewBox"), "0 0 256 256")
        # The ring is drawn as paths (smooth at any size), over the plasma's image.
        self.assertGreaterEqual(len(list(svg.iter("{http://www.w3.org/2000/svg}path"))), 2)
        self.assertTrue(list(svg.iter("{http://www.w3.org/2000/svg}image")))

    def test_metainfo_is_valid_appstream_for_this_version_launching_the_saver(self):
        metainfo = self.root / METAINFO
        validated = subprocess.run(["appstreamcli", "validate", "--no-net", str(metainfo)],
                                   capture_output=True, text=True, timeout=120)
        self.assertEqual(validated.returncode, 0, validated.stdout + validated.stderr)
        component = ElementTree.parse(metainfo).getroot()
        self.assertEqual(metainfo.name, component.findtext("id") + ".metainfo.xml")
        self.assertEqual(component.find("releases/release").get("version"), VERSION.rsplit("-", 1)[0])
        launchable = component.findtext("launchable")
        self.assertTrue((self.root / "usr/share/applications" / launchable).is_file(), launchable)
        self.assertIn("morl", [binary.text for binary in component.iter("binary")])

    def test_lintian_finds_nothing_to_say(self):
        # Every tag at every level, pedantic and experimental ones too; the package's override
        # file gives the reason for each it keeps.
        result = subprocess.run(["lintian", "-I", "-E", "--pedantic", str(self.deb)], capture_output=True,
                                text=True, timeout=600)
        said = [line for line in (result.stdout + result.stderr).splitlines()
                if line and line != "running with root privileges is not recommended!"]
        self.assertEqual(said, [])
        self.assertEqual(result.returncode, 0)

    def test_installed_dialog_shows_the_installed_readme_from_any_folder(self):
        elsewhere = self.work / "elsewhere"
        elsewhere.mkdir(exist_ok=True)
        env = harness.environment(config_home=self.work)
        dialog = harness.start(self.root / "usr/bin/morl", "/c", env=env, cwd=elsewhere)
        try:
            self.assertTrue(wait_until(lambda: harness.xdotool("search", "--onlyvisible", "--name", DIALOG_TITLE,
                                                               env=env), 20), "the dialog never appeared")
            time.sleep(0.3)
            harness.xdotool("mousemove", DIALOG_ORIGIN[0] + 180, DIALOG_ORIGIN[1] + 135, "click", "1", env=env)
            time.sleep(0.5)
            # Without its readme the dialog would show an error box titled with the program's name.
            self.assertEqual(harness.xdotool("search", "--onlyvisible", "--name", "^Morl$", env=env), "")
            self.assertGreater(memo_ink(harness.Screenshot(env)), 200, "the readme's text box shows no text")
            harness.xdotool("key", "Escape", env=env)
            self.assertEqual(harness.finish(dialog, 10), 0)
        finally:
            harness.kill(dialog)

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
