"""What a Wayland compositor offers, asked of it with wayland-info (Debian's wayland-utils):
the names of its globals, and from them the idle source that morl --watch takes there."""
import re
import subprocess

LIMIT = 30  # seconds for wayland-info
INTERFACE = re.compile(r"^interface: '([^']+)'", re.M)
# What the watcher names, for each idle protocol, in the order it prefers them.
IDLE_SOURCES = (("ext_idle_notifier_v1", "the Wayland compositor's idle notifier"),
                ("org_kde_kwin_idle", "the Wayland compositor's KDE idle protocol"))


def interfaces(env):
    """The interfaces of the globals of the compositor that env names (WAYLAND_DISPLAY)."""
    result = subprocess.run(["wayland-info"], env=env, capture_output=True, text=True, timeout=LIMIT)
    if result.returncode != 0:
        raise AssertionError(f"wayland-info: {result.stderr.strip()}")
    found = set(INTERFACE.findall(result.stdout))
    if not found:
        raise AssertionError(f"wayland-info told no globals:\n{result.stdout[:2000]}")
    return found


def idle_source(env):
    """How the watcher names the idle protocol it takes on this compositor: the first it prefers
    of those offered."""
    offered = interfaces(env)
    for interface, source in IDLE_SOURCES:
        if interface in offered:
            return source
    raise AssertionError(f"the compositor offers no idle protocol: {sorted(offered)}")
