#!/usr/bin/python3
"""Loads each page given on the command line in one headless Chromium, one after
the other, through its DevTools protocol, and prints what a user's browser would
meet, one tab-separated line each:
  ERROR <page> <line> <message>   an uncaught exception, console error or failed load
  LINK  <page> <address>          each href and src of the page after its scripts ran
Exit status 0 when the browser ran (whatever it found), 2 when it could not start."""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse

import websocket  # python3-websocket

BROWSERS = ["chromium-headless-shell", "chromium"]
LOAD_BOUND = 120.0    # seconds a page may take to load (on a loaded machine) before it counts as a fault
SETTLE = 0.4          # seconds for scripts that run just after the load event


def start_browser(profile):
    exe = next((shutil.which(b) for b in BROWSERS if shutil.which(b)), None)
    if not exe:
        return None, None
    args = [exe, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-default-apps", "--mute-audio", "--user-data-dir=" + profile,
            "--remote-debugging-port=0", "about:blank"]
    # Debian's chromium-headless-shell is a script that starts the real browser as
    # its child, and the browser starts helpers of its own: all of them share a
    # process group of their own, which ends as one.
    proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            process_group=0)
    deadline = time.time() + 300  # a loaded machine starts the browser slowly
    while time.time() < deadline:
        line = proc.stderr.readline().decode("utf-8", "replace")
        if not line:
            if proc.poll() is not None:
                break
            continue
        if "DevTools listening on " in line:
            return proc, line.split("DevTools listening on ", 1)[1].strip()
    end_browser(proc)
    return None, None


def end_browser(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


class Session:
    def __init__(self, ws_url):
        self.ws = websocket.create_connection(ws_url, timeout=LOAD_BOUND, suppress_origin=True)
        self.next_id = 0
        self.session = None
        self.events = []

    def send(self, method, params=None, session=True):
        self.next_id += 1
        msg = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            msg["sessionId"] = self.session
        self.ws.send(json.dumps(msg))
        want = self.next_id
        while True:
            reply = json.loads(self.ws.recv())
            if reply.get("id") == want:
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)

    def wait_event(self, method, bound):
        end = time.time() + bound
        for i, e in enumerate(self.events):
            if e["method"] == method:
                del self.events[i]
                return True
        while time.time() < end:
            self.ws.settimeout(max(0.05, end - time.time()))
            try:
                reply = json.loads(self.ws.recv())
            except websocket.WebSocketTimeoutException:
                break
            finally:
                self.ws.settimeout(LOAD_BOUND)
            if reply.get("method") == method:
                return True
            if "method" in reply:
                self.events.append(reply)
        return False

    def drain(self, seconds):
        self.wait_event("(none)", seconds)


def faults_of(events, page):
    out = []
    for e in events:
        m, p = e["method"], e.get("params", {})
        if m == "Runtime.exceptionThrown":
            d = p.get("exceptionDetails", {})
            text = d.get("exception", {}).get("description") or d.get("text", "exception")
            out.append((d.get("lineNumber", -1) + 1, text.splitlines()[0] + where(d.get("url"), page)))
        elif m == "Runtime.consoleAPICalled" and p.get("type") in ("error", "assert"):
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in p.get("args", []))
            frames = p.get("stackTrace", {}).get("callFrames", [{}])
            line = frames[0].get("lineNumber", -1) + 1 if frames else 0
            out.append((line, "console error: " + text))
        elif m == "Log.entryAdded" and p.get("entry", {}).get("level") == "error":
            entry = p["entry"]
            out.append((entry.get("lineNumber", -1) + 1,
                        entry.get("text", "") + where(entry.get("url"), page)))
    return out


def where(url, page):
    if not url or url == page:
        return ""
    return " (" + urllib.parse.unquote(url.replace("file://", "")) + ")"


LINKS_JS = """(() => {
  const out = [];
  const walk = (doc) => {
    for (const e of doc.querySelectorAll('[href],[src]')) {
      for (const a of ['href', 'src']) { const v = e.getAttribute(a); if (v !== null) out.push(v); }
    }
  };
  walk(document);
  return JSON.stringify(out);
})()"""


def main(pages):
    # Told to end (the test's bound ran out), the browser ends with us.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(3))
    profile = tempfile.mkdtemp(prefix="pagecheck-")
    proc, ws_url = start_browser(profile)
    if not proc:
        print("no headless Chromium could start", file=sys.stderr)
        shutil.rmtree(profile, ignore_errors=True)
        return 2
    try:
        s = Session(ws_url)
        target = s.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        s.session = s.send("Target.attachToTarget", {"targetId": target, "flatten": True}, session=False)["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            s.send(domain + ".enable")
        for page in pages:
            url = "file://" + urllib.parse.quote(os.path.abspath(page))
            s.events = []
            s.send("Page.navigate", {"url": url})
            if not s.wait_event("Page.loadEventFired", LOAD_BOUND):
                print("ERROR\t%s\t0\tdid not finish loading within %d s" % (page, LOAD_BOUND))
            s.drain(SETTLE)
            for line, text in faults_of(s.events, url):
                print("ERROR\t%s\t%d\t%s" % (page, line, text.replace("\t", " ").replace("\n", " ")))
            res = s.send("Runtime.evaluate", {"expression": LINKS_JS, "returnByValue": True})
            for link in json.loads(res.get("result", {}).get("value", "[]")):
                print("LINK\t%s\t%s" % (page, link.replace("\t", " ").replace("\n", " ")))
            sys.stdout.flush()
    finally:
        end_browser(proc)
        shutil.rmtree(profile, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
