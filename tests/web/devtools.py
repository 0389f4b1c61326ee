"""A headless Chromium driven over its DevTools protocol, through the pipe it offers on fds 3 and 4.

Messages on the pipe are JSON objects, each ended by a NUL byte. Commands carry an id that their
answer repeats; everything else the browser sends is an event, kept for whoever asks.
"""
import base64
import fcntl
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

# The machine's network is closed and the page is local: nothing of the browser's own goes out.
CHROMIUM_FLAGS = [
    "--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--remote-debugging-pipe", "--window-size=1280,720",
]
# Sound that starts without waiting for the player's first gesture, as the tests but one want.
AUTOPLAY_FLAG = "--autoplay-policy=no-user-gesture-required"


class BrowserError(RuntimeError):
    pass


class Chromium:
    def __init__(self, binary=None, autoplay=True):
        self.binary = binary or shutil.which("chromium") or "/usr/bin/chromium"
        self.profile = tempfile.mkdtemp(prefix="hollowoak-chromium-")
        flags = CHROMIUM_FLAGS + ([AUTOPLAY_FLAG] if autoplay else []) + ["--user-data-dir=" + self.profile]
        # Its sandbox refuses to start as root; a normal user keeps it.
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        commands_read, self._commands = os.pipe()
        self._answers, answers_write = os.pipe()
        # The browser's ends go above 4 first, so putting them on 3 and 4 in the child cannot
        # overwrite one with the other, and dup2 always makes an inheritable copy.
        commands_read = self._above_four(commands_read)
        answers_write = self._above_four(answers_write)

        def pipe_fds():
            os.dup2(commands_read, 3)
            os.dup2(answers_write, 4)

        self.process = subprocess.Popen([self.binary] + flags + ["about:blank"], preexec_fn=pipe_fds, close_fds=False,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        os.close(commands_read)
        os.close(answers_write)
        self._next_id = 0
        self._lock = threading.Condition()
        self._answered = {}
        self.events = []
        self._closed = False
        self._stderr = []
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._read_stderr, daemon=True).start()

    @staticmethod
    def _above_four(fd):
        moved = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 5)
        os.close(fd)
        return moved

    def _read_stderr(self):
        for line in self.process.stderr:
            self._stderr.append(line.decode(errors="replace"))

    def _read(self):
        buffer = b""
        while True:
            chunk = os.read(self._answers, 1 << 16)
            if not chunk:
                break
            buffer += chunk
            while b"\0" in buffer:
                message, buffer = buffer.split(b"\0", 1)
                self._take(json.loads(message))
        with self._lock:
            self._closed = True
            self._lock.notify_all()

    def _take(self, message):
        with self._lock:
            if "id" in message:
                self._answered[message["id"]] = message
            else:
                self.events.append(message)
            self._lock.notify_all()

    def send(self, method, params=None, session=None, timeout=60):
        with self._lock:
            self._next_id += 1
            ident = self._next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._commands, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self._lock:
            while ident not in self._answered:
                left = deadline - time.monotonic()
                if self._closed or left <= 0:
                    raise BrowserError("%s: no answer from the browser%s" % (
                        method, "" if not self._closed else " (it has gone: %s)" % "".join(self._stderr[-5:])))
                self._lock.wait(left)
            answer = self._answered.pop(ident)
        if "error" in answer:
            raise BrowserError("%s: %s" % (method, answer["error"].get("message")))
        return answer.get("result", {})

    def open_page(self):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        return Page(self, target, session)

    def close(self):
        try:
            self.send("Browser.close", timeout=10)
        except BrowserError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Page:
    def __init__(self, browser, target, session):
        self.browser = browser
        self.target = target
        self.session = session
        self.send("Page.enable")
        self.send("Runtime.enable")
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": 1280, "height": 720, "deviceScaleFactor": 1, "mobile": False})

    def send(self, method, params=None, timeout=60):
        return self.browser.send(method, params, self.session, timeout)

    def navigate(self, url):
        self.send("Page.navigate", {"url": url})

    def evaluate(self, expression, timeout=60):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout)
        if "exceptionDetails" in result:
            raise BrowserError("%s: %s" % (expression, result["exceptionDetails"].get("text")))
        return result["result"].get("value")

    def wait_for(self, expression, timeout, poll=0.05):
        """Waits until `expression` is truthy in the page; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            aborted = [line for line in self.console() if "Aborted(" in line]
            if aborted:
                raise BrowserError("the page's program stopped: %s; its console:\n%s" % (
                    aborted[0], "\n".join(self.console()[-30:])))
            if time.monotonic() > deadline:
                raise BrowserError("the page never reached %s in %d s; its console:\n%s" % (
                    expression, timeout, "\n".join(self.console()[-30:])))
            time.sleep(poll)

    def screenshot(self, path):
        data = self.send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def console(self):
        lines = []
        for event in self.browser.events:
            if event.get("sessionId") != self.session:
                continue
            if event["method"] == "Runtime.consoleAPICalled":
                args = event["params"]["args"]
                lines.append(" ".join(str(a.get("value", a.get("description", ""))) for a in args))
            elif event["method"] == "Runtime.exceptionThrown":
                details = event["params"]["exceptionDetails"]
                lines.append("exception: " + details.get("exception", {}).get("description", details.get("text", "")))
        return lines
