#!/usr/bin/env python3
"""The web build of morl-render draws exactly what the native one draws.

Runs the native morl-render and the WebAssembly one (under node) with the same arguments,
each in a folder of its own holding the readme, and compares byte for byte what each wrote:
the exit code, standard output (the drawing trace) and every image file.

usage: render_exactness.py NATIVE_MORL_RENDER WEB_MORL_RENDER_JS README
"""
import os
import shutil
import subprocess
import sys
import tempfile

# The stills a user asks for and the composition's corners: the full-HD screen at its first
# frame and later ones, other sizes from 4K down to a few pixels, two monitors, the preview and the
# dialog in both states. Output files are named relative to the working folder.
RUNS = [
    ["--screen", "1920x1080", "--ticks", "1", "--png", "screen.png"],
    ["--screen", "1920x1080", "--ticks", "100", "--png", "screen.png", "--plasma", "plasma.ppm", "--trace"],
    ["--screen", "1920x1080", "--ticks", "250", "--png", "screen.png"],
    ["--screen", "1280x720", "--ticks", "43", "--png", "screen.png"],
    # Glyphs large enough for FreeType's way of flattening curves to show in their edges.
    ["--screen", "3840x2160", "--ticks", "2", "--png", "screen.png"],
    ["--screen", "7x5", "--ticks", "3", "--png", "screen.png", "--trace"],
    ["--screen", "1920x1080", "--monitor", "1280x1024-1280+0", "--monitor", "800x600+1920+100", "--ticks", "30",
     "--png", "screen.png", "--trace"],
    ["--preview", "152x112", "--ticks", "20", "--plasma", "preview.ppm"],
    ["--dialog", "dialog.png"],
    ["--dialog", "dialog.png", "--unfolded"],
]


def run(command, folder, readme):
    """Runs one command in a fresh folder; its exit code, output and the files it wrote."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "config"))
    shutil.copy(readme, os.path.join(folder, "morl.txt"))
    # The sound setting stays at its default on both sides: no profile file to read.
    environment = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"))
    done = subprocess.run(command, cwd=folder, env=environment, capture_output=True)
    files = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path) and name != "morl.txt":
            with open(path, "rb") as file:
                files[name] = file.read()
    return done.returncode, done.stdout, done.stderr, files


def last_words(stream):
    """The end of what a program said on standard error: enough to name the fault."""
    return stream.decode(errors="replace").strip()[-400:]


def first_difference(a, b):
    for offset, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return offset
    return min(len(a), len(b))


def main():
    native, web, readme = (os.path.abspath(path) for path in sys.argv[1:4])
    failures = 0
    with tempfile.TemporaryDirectory(prefix="morl-web-exactness-") as scratch:
        for args in RUNS:
            label = " ".join(args)
            n_code, n_out, n_err, n_files = run([native, *args], os.path.join(scratch, "native"), readme)
            w_code, w_out, w_err, w_files = run(["node", web, *args], os.path.join(scratch, "web"), readme)
            problems = []
            if n_code != 0:
                problems.append(f"native exit code {n_code}: {last_words(n_err)}")
            if w_code != n_code:
                problems.append(f"exit code {w_code}, native {n_code}: {last_words(w_err)}")
            if w_out != n_out:
                problems.append(f"standard output differs from byte {first_difference(w_out, n_out)}")
            if not n_files:
                problems.append("native wrote no file")
            if sorted(w_files) != sorted(n_files):
                problems.append(f"files {sorted(w_files)}, native {sorted(n_files)}")
            for name in sorted(set(w_files) & set(n_files)):
                if w_files[name] != n_files[name]:
                    problems.append(f"{name} differs from byte {first_difference(w_files[name], n_files[name])} "
                                    f"({len(w_files[name])} bytes, native {len(n_files[name])})")
            print(("FAIL " if problems else "same ") + label)
            for problem in problems:
                print("     " + problem)
            failures += bool(problems)
    print(f"{len(RUNS) - failures} of {len(RUNS)} runs byte for byte the same")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
