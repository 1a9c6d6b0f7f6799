#!/usr/bin/python3
"""The browser store on Chromium's real IndexedDB: a page that counts its loads in the store
(BrowserStorePage.cpp) is loaded again and again in one profile, by a browser closed or killed
(SIGKILL) each time. Every load must find the last one's count, written together with its text:
a closed browser keeps what was written, and so does a killed one a second after the write.

    /usr/bin/python3 tests/wasm/browser_store_check.py SITE_DIR     (run.sh builds SITE_DIR)
"""
import functools
import http.server
import json
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

import websocket  # python3-websocket, for /usr/bin/python3


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def load_page(profile, url, end):
    """Loads `url` in a fresh Chromium on `profile`; `end(text)` says when and how it stops."""
    port = free_port()
    browser = subprocess.Popen(['chromium', '--headless=new', '--no-sandbox', '--user-data-dir=' + profile,
                                '--remote-debugging-address=127.0.0.1', '--remote-debugging-port=%d' % port,
                                'about:blank'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(200):
            try:
                targets = json.load(urllib.request.urlopen('http://127.0.0.1:%d/json' % port))
                break
            except OSError:
                time.sleep(0.05)
        page = next(t for t in targets if t['type'] == 'page')
        ws = websocket.create_connection(page['webSocketDebuggerUrl'], timeout=10)
        ids = iter(range(1, 1 << 30))

        def call(method, **params):
            wanted = next(ids)
            ws.send(json.dumps({'id': wanted, 'method': method, 'params': params}))
            while True:
                message = json.loads(ws.recv())
                if message.get('id') == wanted:
                    return message.get('result', {})

        call('Page.navigate', url=url)
        give_up = time.time() + 20
        text = ''
        while time.time() < give_up and 'loads=' not in text:
            result = call('Runtime.evaluate', expression="(document.getElementById('out')||{}).textContent||''",
                          returnByValue=True)
            text = result.get('result', {}).get('value', '')
            time.sleep(0.05)
        how, after = end
        time.sleep(after)
        if how == 'close':
            call('Browser.close')
            browser.wait(10)
        else:
            browser.kill()
            browser.wait(10)
        return text.strip()
    finally:
        if browser.poll() is None:
            browser.kill()
            browser.wait(10)


def main():
    site = sys.argv[1]
    server = http.server.ThreadingHTTPServer(
        ('127.0.0.1', 0), functools.partial(http.server.SimpleHTTPRequestHandler, directory=site))
    server.RequestHandlerClass.log_message = lambda *args: None
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = 'http://127.0.0.1:%d/store_page.html' % server.server_address[1]
    passed = failed = 0
    with tempfile.TemporaryDirectory() as profile:
        # Closed 1.5 s after the write, killed 1.5 s after it, then killed again.
        steps = [('close', 1.5), ('close', 1.5), ('kill', 1.5), ('kill', 1.5), ('close', 0.5)]
        for expected, end in enumerate(steps, start=1):
            text = load_page(profile, url, end)
            ok = text == 'loads=%d together=yes storage=persistent' % expected
            before = 'a fresh profile' if expected == 1 else 'a browser %s' % (
                'closed' if steps[expected - 2][0] == 'close' else 'killed 1.5 s after its write')
            print('[%s] load %d after %s: %s' % ('  OK  ' if ok else 'FAILED', expected, before, text))
            passed, failed = passed + ok, failed + (not ok)
    server.shutdown()
    print('BrowserStoreCheck: %d passed, %d failed' % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
