"""The files scripts/release makes, checked as a user gets them: the checksums hold for every
file; each Debian package installs, with what it depends on, in a clean root of its release
(mmdebstrap from the archive this machine's apt reads) and runs there (--help, --version, and the
saver on the X11 harness's display, ended by a key); the zip's morl.scr runs under Wine from a
fresh folder and its dialog shows the zip's readme; the page's folder holds the page, and the
single page unpacked from its zip draws from file:// what the native morl-render draws.

    MORL_DIST         the folder scripts/release wrote (dist/)
    MORL_TEST_HELPER  the Windows test helper program (reads the dialog's text box)
    MORL_RENDER       the native morl-render, for the page's still"""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile
from pathlib import Path

from display_harness import wait_until
from driver_wine import WineDriver
from driver_xvfb import XvfbDriver
from e2e_case import DIALOG_TITLE, DriverCase
from plasma_check import shows_plasma

SOURCE = Path(__file__).resolve().parents[2]
DIST = Path(os.environ["MORL_DIST"]).resolve() if os.environ.get("MORL_DIST") else None
RENDER = os.environ.get("MORL_RENDER", "")
VERSION = re.search(r"(?m)^project\(morl VERSION ([0-9.]+)", (SOURCE / "CMakeLists.txt").read_text()).group(1)
RELEASES = {"12": "bookworm", "13": "trixie"}
# Where the clean roots are made; each is deleted after its checks.
ROOTS = SOURCE / "build" / "release-roots"


def host_release():
    fields = dict(re.findall(r'(?m)^(\w+)="?([^"\n]*)"?$', Path("/etc/os-release").read_text()))
    return fields.get("VERSION_ID", ""), fields.get("VERSION_CODENAME", "")


def archive_lines(codename):
    """The apt lines of a clean root of the release: the host's own suites of it (updates and
    security too, which the host's libraries may come from), or for another release the host's
    archive with that suite, as scripts/debian13-root makes its root."""
    targets = subprocess.run(["apt-get", "indextargets", "--format", "$(REPO_URI) $(RELEASE)"],
                             capture_output=True, text=True, check=True, timeout=60).stdout.split("\n")
    pairs = [line.split() for line in targets if len(line.split()) == 2]
    own = sorted({(uri, suite) for uri, suite in pairs if suite == codename or suite.startswith(codename + "-")})
    if own:
        return [f"deb {uri.rstrip('/')} {suite} main" for uri, suite in own]
    archive = next(uri for uri, suite in pairs if not re.search(r"-(security|updates|backports)$", suite))
    return [f"deb {archive.rstrip('/')} {codename} main"]


def with_private_mounts(folder, *command):
    """The command in a mount namespace of its own, whose mounts stay there and go with it (even
    those a failing mmdebstrap leaves behind): all of the namespace's mounts made private, or
    where / is no mount point (this check itself in a chroot, as in the Debian 13 root) the
    folder they are made under, bound anew and made private."""
    script = ('mount --make-rprivate / 2>/dev/null || { mount --bind "$0" "$0" && mount --make-rprivate "$0"; } '
              '|| exit 125; exec "$@"')
    return ["unshare", "--mount", "--propagation", "unchanged", "sh", "-c", script, str(folder), *command]


def in_root(root, *command, env=()):
    """A command in the root with its own proc, a fresh /tmp that holds the host's X11 sockets
    and a private runtime and settings folder (sound off), in mount and process namespaces that
    end with it."""
    script = ('set -e; mount -t proc proc "$0/proc"; mount -t tmpfs -o mode=1777 tmpfs "$0/tmp"; '
              'mkdir "$0/tmp/.X11-unix"; mount --bind /tmp/.X11-unix "$0/tmp/.X11-unix"; '
              'mkdir -m 700 "$0/tmp/run"; mkdir "$0/tmp/run/morl"; printf "[morl]\\nsound=off\\n" >"$0/tmp/run/morl/control.ini"; '
              'exec chroot "$0" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root XDG_RUNTIME_DIR=/tmp/run '
              'XDG_CONFIG_HOME=/tmp/run "$@"')
    return with_private_mounts(root, "unshare", "--pid", "--fork", "--kill-child", "sh", "-c", script, str(root),
                               *env, *command)


@unittest.skipUnless(DIST, "MORL_DIST names the folder of the release files")
class ReleaseFiles(unittest.TestCase):

    def test_checksums_hold_for_every_file_and_the_release_has_each_file(self):
        listed = [line.split("  ", 1)[1] for line in (DIST / "SHA256SUMS").read_text().splitlines()]
        present = sorted(str(path.relative_to(DIST)) for path in DIST.rglob("*")
                         if path.is_file() and path.name != "SHA256SUMS")
        self.assertEqual(sorted(listed), present)
        checked = subprocess.run(["sha256sum", "--check", "--strict", "--quiet", "SHA256SUMS"], cwd=DIST,
                                 capture_output=True, text=True, timeout=120)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        for name in (f"morl-{VERSION}-windows-x64.zip", f"morl-{VERSION}-page-single.zip",
                     f"morl-{VERSION}-page/morl.html"):
            self.assertIn(name, present)
        release_id, codename = host_release()
        folders = {"debian12", "debian13"} if codename == "bookworm" else {f"debian{release_id}"}
        self.assertEqual({name.split("/")[0] for name in present if name.endswith(".deb")}, folders)

    def test_the_page_folder_holds_the_page_and_the_single_page_draws_from_a_file(self):
        page = DIST / f"morl-{VERSION}-page"
        for name in ("morl.html", "morl.js", "morl.wasm", "morl-music.opus"):
            self.assertTrue((page / name).is_file(), name)
        self.assertFalse((page / "morl-single.html").exists(), "the single page belongs in its zip")
        with tempfile.TemporaryDirectory(prefix="morl-single-") as work, \
                zipfile.ZipFile(DIST / f"morl-{VERSION}-page-single.zip") as archive:
            self.assertEqual(archive.namelist(), ["morl-single.html"])
            archive.extractall(work)
            result = subprocess.run(["node", "--test", str(SOURCE / "tests/web/single_page_from_file.mjs")],
                                    env=dict(os.environ, MORL_SINGLE_PAGE=str(Path(work) / "morl-single.html"),
                                             MORL_RENDER=RENDER),
                                    capture_output=True, text=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


@unittest.skipUnless(DIST, "MORL_DIST names the folder of the release files")
class DebianPackages(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        why = XvfbDriver.available() or next((f"{program} is not installed" for program in ("mmdebstrap", "unshare")
                                              if not shutil.which(program)), None)
        if why:
            raise unittest.SkipTest(why)
        cls.driver = XvfbDriver(None).start()

    @classmethod
    def tearDownClass(cls):
        cls.driver.stop()

    def test_each_package_installs_in_a_clean_root_of_its_release_and_runs_there(self):
        packages = sorted(DIST.glob("debian*/morl_*.deb"))
        self.assertTrue(packages, "no Debian package in the release")
        for package in packages:
            with self.subTest(package.parent.name):
                self.check_in_a_clean_root(package, RELEASES[package.parent.name.removeprefix("debian")])

    def check_in_a_clean_root(self, package, codename):
        root = ROOTS / package.parent.name
        shutil.rmtree(root, ignore_errors=True)
        ROOTS.mkdir(parents=True, exist_ok=True)
        try:
            # apt in the new root resolves the package's dependencies from the release's archive.
            made = subprocess.run(with_private_mounts(ROOTS, "mmdebstrap", "--quiet", "--variant=apt",
                                   "--hook-dir=/usr/share/mmdebstrap/hooks/file-mirror-automount",
                                   f"--include={package}", codename, str(root), *archive_lines(codename)),
                                  capture_output=True, text=True, timeout=1200)
            self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
            version = subprocess.run(["dpkg-deb", "-f", str(package), "Version"], capture_output=True, text=True,
                                     check=True, timeout=60).stdout.strip()
            installed = subprocess.run(in_root(root, "dpkg-query", "-W", "-f", "${Version}", "morl"),
                                       capture_output=True, text=True, timeout=60)
            self.assertEqual((installed.returncode, installed.stdout), (0, version), installed.stderr)
            for args, wanted in ((["--help"], "/s"), (["--version"], f"morl {VERSION}")):
                ran = subprocess.run(in_root(root, "morl", *args), capture_output=True, text=True, timeout=60)
                self.assertEqual(ran.returncode, 0, ran.stderr)
                self.assertIn(wanted, ran.stdout)
            self.check_saver(root)
        finally:
            shutil.rmtree(root, ignore_errors=True)

    def check_saver(self, root):
        def plasma():
            return shows_plasma(self.driver.screenshot(), 0, 0, 1024, 768)

        # No saver of an earlier run is still on the screen.
        self.assertTrue(wait_until(lambda: not plasma(), 10), "the screen shows a plasma before the saver starts")
        saver = self.driver.launch(*in_root(root, "morl", "/s", env=[f"DISPLAY={self.driver.env['DISPLAY']}"]),
                                   env=self.driver.env, stderr=subprocess.PIPE)
        try:
            self.assertTrue(wait_until(plasma, 20), "the installed saver drew no plasma")
            time.sleep(0.5)  # the move that comes with a new window passes
            self.driver.key("a")
            self.assertEqual(self.driver.finish(saver, 10), 0, saver.stderr.read() if saver.poll() is not None else "")
        finally:
            if saver.poll() is None:
                saver.kill()
                saver.wait()
            saver.stderr.close()


@unittest.skipUnless(DIST, "MORL_DIST names the folder of the release files")
class WindowsZip(DriverCase):
    """morl.scr from the zip, unpacked into a folder of its own with nothing else in it."""

    DRIVER = WineDriver

    def setUp(self):
        super().setUp()
        (self.work / "morl.txt").unlink()
        with zipfile.ZipFile(DIST / f"morl-{VERSION}-windows-x64.zip") as archive:
            self.assertEqual(sorted(archive.namelist()), ["INSTALL.txt", "morl.scr", "morl.txt"])
            archive.extractall(self.work)
        self.scr = self.work / "morl.scr"

    def test_the_text_files_have_windows_line_ends(self):
        for name in ("INSTALL.txt", "morl.txt"):
            lines = (self.work / name).read_bytes().split(b"\n")
            self.assertEqual(lines[-1], b"", name)
            self.assertTrue(all(line.endswith(b"\r") for line in lines[:-1]), name)

    def test_the_saver_covers_the_screen_and_ends_on_a_key(self):
        self.driver.move_to(500, 400)
        saver = self.start("/s", program=self.scr)
        width, height = 1024, 768
        self.assertTrue(wait_until(lambda: shows_plasma(self.driver.screenshot(), 0, 0, width, height), 20),
                        "the saver never covered the screen")
        time.sleep(0.5)
        self.driver.key("a")
        self.assertEndsWith(saver, 0)

    def test_the_dialog_shows_the_readme_of_the_zip(self):
        dialog = self.start("/c", program=self.scr)
        self.assertTrue(wait_until(lambda: self.driver.windows(DIALOG_TITLE), 20), "the dialog never appeared")
        time.sleep(0.5)
        units = self.driver.run_helper("memo", DIALOG_TITLE).stdout.split()
        shown = bytes.fromhex("".join(units)).decode("utf-16-be")
        self.assertEqual(shown, (self.work / "morl.txt").read_bytes().decode("cp1252"))
        self.driver.run_helper("close", DIALOG_TITLE)
        self.assertEndsWith(dialog, 0)


if __name__ == "__main__":
    unittest.main()
