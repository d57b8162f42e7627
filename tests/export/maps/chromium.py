"""The headless Chromium that the page and map checks start, and a client of
its DevTools protocol on a pipe (fds 3 and 4)."""
import json
import os
import shutil
import subprocess
import time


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


class Browser:
    def __init__(self, chromium, profile):
        args = flags(profile) + ["--remote-debugging-pipe", "about:blank"]
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def wire():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.proc = subprocess.Popen([chromium] + args, pass_fds=(3, 4), preexec_fn=wire,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        return self.wait(lambda m: m.get("id") == self.next_id)

    def wait(self, match, timeout=60):
        deadline = time.time() + timeout
        while True:
            for i, m in enumerate(self.events):
                if match(m):
                    return self.events.pop(i)
            if time.time() > deadline:
                raise TimeoutError("no answer from Chromium")
            while b"\0" not in self.buffer:
                chunk = os.read(self.from_browser, 1 << 16)
                if not chunk:
                    raise EOFError("Chromium closed the pipe")
                self.buffer += chunk
            raw, self.buffer = self.buffer.split(b"\0", 1)
            self.events.append(json.loads(raw))

    def open_page(self, path, width, height):
        """A new tab showing the file at `path`, loaded; its session id."""
        target = self.send("Target.createTarget", {"url": "about:blank"})["result"]["targetId"]
        session = self.send("Target.attachToTarget",
                            {"targetId": target, "flatten": True})["result"]["sessionId"]
        for domain in ("Page", "Runtime", "Log", "Network"):
            self.send(domain + ".enable", session=session)
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False},
                  session=session)
        self.send("Page.navigate", {"url": "file://" + path}, session=session)
        self.wait(lambda m: m.get("method") == "Page.loadEventFired")
        return session

    def evaluate(self, expression, session):
        """The value of a JavaScript expression in the page."""
        answer = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, session=session)
        result = answer["result"]
        if "exceptionDetails" in result:
            raise RuntimeError("page script: " + json.dumps(result["exceptionDetails"])[:400])
        return result["result"].get("value")

    def close(self):
        try:
            os.write(self.to_browser, json.dumps({"id": 0, "method": "Browser.close"}).encode() + b"\0")
            self.proc.wait(timeout=20)
        except Exception:
            self.proc.kill()
            self.proc.wait()


def problems_in(events):
    found = []
    for m in events:
        method, p = m.get("method"), m.get("params", {})
        if method == "Runtime.exceptionThrown":
            found.append("exception: " + p["exceptionDetails"].get("text", ""))
        elif method == "Runtime.consoleAPICalled" and p.get("type") in ("error", "assert", "warning"):
            found.append("console %s: %s" % (p["type"], [a.get("value") for a in p.get("args", [])]))
        elif method == "Log.entryAdded" and p["entry"].get("level") in ("error", "warning"):
            found.append("log %s: %s" % (p["entry"]["level"], p["entry"].get("text")))
        elif method == "Network.loadingFailed":
            found.append("failed load: " + p.get("errorText", ""))
    return found
