"""A small client of Chromium's DevTools protocol over Debian's python3-websocket: starts a
headless Chromium of the system on 127.0.0.1 with a fresh profile, calls methods on its page,
and keeps the page's console errors and exceptions for the test to fail on."""
import base64
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import urllib.request

import websocket


class DevToolsError(Exception):
    pass


def find_chromium():
    for name in (os.environ.get("FURTIF_CHROMIUM"), "chromium", "chromium-browser", "google-chrome"):
        if name:
            path = shutil.which(name)
            if path:
                return path
    raise DevToolsError("no Chromium on PATH (Debian's package 'chromium'; or set FURTIF_CHROMIUM)")


class Browser:
    """One headless Chromium; `page` is the DevTools session of its first tab."""

    def __init__(self, chromium=None, start_seconds=30.0, flags=()):
        self.profile = tempfile.mkdtemp(prefix="furtif-chromium-")
        args = [chromium or find_chromium(), "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--remote-debugging-port=0", "--remote-debugging-address=127.0.0.1",
                f"--user-data-dir={self.profile}", "--no-first-run", "--no-default-browser-check",
                "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-quic",
                "--disable-extensions", "--disable-default-apps", "--mute-audio",
                # Timers and frames keep their pace in a tab nobody looks at.
                "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                "--disable-backgrounding-occluded-windows"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium refuses to start as root with its sandbox
        args.extend(flags)
        args.append("about:blank")
        self.log_path = os.path.join(self.profile, "chromium.log")
        self._log = open(self.log_path, "wb")
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT,
                                        start_new_session=True)
        try:
            port = self._wait_for_port(start_seconds)
            self.page = Session(self._page_socket(port, start_seconds))
        except Exception:
            self.close()
            raise

    def _wait_for_port(self, seconds):
        marker = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise DevToolsError(f"Chromium exited with status {self.process.returncode} at start; "
                                    f"its output: {self.tail_of_log()}")
            try:
                with open(marker, encoding="ascii") as f:
                    first = f.readline().strip()
                if first.isdigit():
                    return int(first)
            except FileNotFoundError:
                pass
            time.sleep(0.05)
        raise DevToolsError(f"Chromium opened no DevTools port within {seconds:.0f} s; its output: {self.tail_of_log()}")

    @staticmethod
    def _page_socket(port, seconds):
        deadline = time.monotonic() + seconds
        while True:
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=5) as answer:
                targets = json.load(answer)
            pages = [t for t in targets if t.get("type") == "page" and "webSocketDebuggerUrl" in t]
            if pages:
                return pages[0]["webSocketDebuggerUrl"]
            if time.monotonic() > deadline:
                raise DevToolsError("Chromium shows no page to drive")
            time.sleep(0.1)

    def tail_of_log(self, lines=15):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return " | ".join(f.read().splitlines()[-lines:])
        except OSError:
            return "(no log)"

    def close(self):
        if getattr(self, "page", None):
            self.page.close()
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
                self.process.wait(timeout=10)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(self.process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.process.wait(timeout=10)
        self._log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class Session:
    """Method calls and events of one DevTools target, on one websocket, one call at a time."""

    def __init__(self, url, call_seconds=60.0):
        self.socket = websocket.create_connection(url, timeout=call_seconds, suppress_origin=True,
                                                  enable_multithread=False)
        self.call_seconds = call_seconds
        self.next_id = 0
        self.listeners = {}

    def on(self, method, listener):
        self.listeners.setdefault(method, []).append(listener)

    def _dispatch(self, message):
        for listener in self.listeners.get(message.get("method"), []):
            listener(message.get("params", {}))

    def call(self, method, seconds=None, **params):
        self.next_id += 1
        ident = self.next_id
        self.socket.send(json.dumps({"id": ident, "method": method, "params": params}))
        deadline = time.monotonic() + (seconds or self.call_seconds)
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise DevToolsError(f"{method}: no answer within {seconds or self.call_seconds:.0f} s")
            self.socket.settimeout(left)
            try:
                message = json.loads(self.socket.recv())
            except websocket.WebSocketTimeoutException:
                continue
            except (websocket.WebSocketException, OSError) as e:
                raise DevToolsError(f"{method}: the browser's connection broke ({e})") from e
            if message.get("id") == ident:
                if "error" in message:
                    raise DevToolsError(f"{method}: {message['error'].get('message')} {message['error'].get('data', '')}")
                return message.get("result", {})
            if "method" in message:
                self._dispatch(message)

    def pump(self, seconds):
        """Takes the events that arrive within `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            self.socket.settimeout(left)
            try:
                message = json.loads(self.socket.recv())
            except websocket.WebSocketTimeoutException:
                return
            if "method" in message:
                self._dispatch(message)

    def evaluate(self, expression, seconds=None):
        """The value of a JavaScript expression in the page (promises awaited); its exception
        raises."""
        result = self.call("Runtime.evaluate", seconds=seconds, expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise DevToolsError(f"the page threw on {expression[:80]!r}: {text}")
        return result["result"].get("value")

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png", captureBeyondViewport=False)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.socket.close()
        except (websocket.WebSocketException, OSError):
            pass


class PageFaults:
    """Console errors, uncaught exceptions and failed loads of the page, as lines to report."""

    def __init__(self, session):
        self.lines = []
        self.console = []
        # While the test cuts the network, a request that the page makes to it fails as it should.
        self.offline = False
        # Addresses the test blocks on purpose: their failed loads are what it wants.
        self.allowed = []
        session.on("Runtime.consoleAPICalled", self._console)
        session.on("Runtime.exceptionThrown", self._exception)
        session.on("Log.entryAdded", self._log)

    @staticmethod
    def _text(args):
        return " ".join(str(a.get("value", a.get("description", a.get("type")))) for a in args)

    def _console(self, params):
        text = self._text(params.get("args", []))
        self.console.append(f"{params.get('type')}: {text}")
        if params.get("type") in ("error", "assert"):
            self.lines.append(f"console.{params.get('type')}: {text}")

    def _exception(self, params):
        details = params.get("exceptionDetails", {})
        text = details.get("exception", {}).get("description") or details.get("text", "")
        where = f"{details.get('url', '')}:{details.get('lineNumber', '?')}"
        self.lines.append(f"exception at {where}: {text}")

    def _log(self, params):
        entry = params.get("entry", {})
        self.console.append(f"log {entry.get('level')}: {entry.get('text')} {entry.get('url', '')}")
        # An intervention is the browser declining a page's request it may decline (a touch
        # start it would not let the page cancel); it names no fault of the page's.
        if self.offline and entry.get("source") == "network" and "ERR_INTERNET_DISCONNECTED" in entry.get("text", ""):
            return
        if entry.get("source") == "network" and any(a in entry.get("url", "") for a in self.allowed):
            return
        if entry.get("level") == "error" and entry.get("source") not in ("intervention", "violation"):
            self.lines.append(f"browser log ({entry.get('source')}): {entry.get('text')} {entry.get('url', '')}")
