"""The headless Chromium that the page and map checks start."""
import os
import shutil


def find():
    """The chromium program, or None when it is not installed."""
    return shutil.which("chromium") or ("/usr/bin/chromium" if os.path.exists("/usr/bin/chromium") else None)


def flags(profile):
    """Headless, quiet, on its own profile; without the sandbox, which root cannot have."""
    f = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--user-data-dir=" + profile]
    if os.geteuid() == 0:
        f.insert(0, "--no-sandbox")
    return f
