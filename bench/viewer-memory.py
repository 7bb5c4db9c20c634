#!/usr/bin/env python3
"""Memory of the launcher's web processes with the 3D skin viewer, in the real window.

Starts the program under Xvfb in an isolated home with two offline accounts and drives it
through WebKitWebDriver. Prints the proportional set size (PSS) of its web processes on the
idle play screen, with the accounts screen's viewer running, after the first account switch
and after 20 (each switch rebuilds the viewer), with the goals:
  viewer - play screen   at most 80 MiB
  20th - first switch    at most 10 MiB

Each reading is the lowest of one sample a second over SETTLE_SECONDS: what the process keeps
once its collector has run, not garbage waiting for it.

Settings (environment): QUARNEL_BUILD_DIR (default: the repository's build/), SETTLE_SECONDS
(default 15), SWITCHES (default 20).
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("QUARNEL_BUILD_DIR", os.path.join(REPO, "build"))
PROGRAM = os.path.join(BUILD, "quarnel")
SETTLE = float(os.environ.get("SETTLE_SECONDS", "15"))
SWITCHES = int(os.environ.get("SWITCHES", "20"))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def descendants(pid):
    out = [pid]
    try:
        children = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout.split()
    except OSError:
        children = []
    for child in children:
        out += descendants(int(child))
    return out


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def settled_web_pss_mib(app_pid):
    samples = []
    for _ in range(max(1, int(SETTLE))):
        time.sleep(1)
        samples.append(web_pss_mib(app_pid))
    return min(samples)


def web_pss_mib(app_pid):
    total = 0
    for pid in descendants(app_pid):
        try:
            name = open(f"/proc/{pid}/comm").read().strip()
        except OSError:
            continue
        if name.startswith("WebKitWebProces"):
            total += pss_kib(pid)
    return total / 1024


class Driver:
    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"
        self.session = None

    def call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method, headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=120) as answer:
                return json.loads(answer.read())
        except urllib.error.HTTPError as error:
            raise RuntimeError(f"WebDriver {method} {path}: {error.code} {error.read().decode(errors='replace')}") from None

    def start(self, attempts=150):
        for _ in range(attempts):
            try:
                value = self.call("POST", "/session", {"capabilities": {"alwaysMatch": {}}})["value"]
                self.session = value["sessionId"]
                return
            except Exception:
                time.sleep(0.2)
        raise RuntimeError("no WebDriver session")

    def run(self, script):
        body = {"script": "const done = arguments[arguments.length - 1];\n" + script, "args": []}
        return self.call("POST", f"/session/{self.session}/execute/async", body)["value"]

    def wait_for(self, expression, seconds=60):
        until = time.time() + seconds
        while time.time() < until:
            try:
                if self.run(f"Promise.resolve().then(() => ({expression})).then((v) => done(!!v), () => done(false));"):
                    return
            except Exception:
                pass
            time.sleep(0.2)
        raise RuntimeError(f"never true: {expression}")

    def invoke(self, command, args):
        return self.run(f"window.__QUARNEL_BRIDGE__.invoke({json.dumps(command)}, {json.dumps(args)}).then(done, (e) => done(String(e)));")


def main():
    if not os.access(PROGRAM, os.X_OK):
        sys.exit(f"no {PROGRAM}: build it first")
    home = tempfile.mkdtemp(prefix="quarnel-viewer-memory.")
    processes = []
    try:
        data = os.path.join(home, "data", "Quarnel")
        os.makedirs(data)
        with open(os.path.join(data, "settings.json"), "w") as f:
            json.dump({"onboarding_completed": True, "animations_disabled": True}, f)
        with open(os.path.join(data, "profile.json"), "w") as f:
            json.dump({"nickname": "Alex"}, f)
        runtime = os.path.join(home, "runtime")
        os.makedirs(runtime, mode=0o700)
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1400x900x24", "-nolisten", "tcp"], pass_fds=[write], stderr=subprocess.DEVNULL)
        processes.append(xvfb)
        os.close(write)
        display = ":" + os.read(read, 16).decode().strip()
        os.close(read)
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_DATA_HOME=os.path.join(home, "data"), XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"), DISPLAY=display, WAYLAND_DISPLAY="")
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        inspector, driver_port = free_port(), free_port()
        log = open(os.path.join(home, "app.log"), "w")
        app = subprocess.Popen([PROGRAM, "--automation"], env=dict(env, WEBKIT_INSPECTOR_SERVER=f"127.0.0.1:{inspector}"), stdout=log, stderr=log)
        processes.append(app)
        driver = subprocess.Popen(["WebKitWebDriver", f"--port={driver_port}", f"--target=127.0.0.1:{inspector}"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        processes.append(driver)
        page = Driver(driver_port)
        page.start()
        page.wait_for("typeof window.__QUARNEL_BRIDGE__ === 'object' && document.querySelector('[data-testid=tab-accounts]')")
        page.invoke("add_launcher_account", {"nickname": "Steve"})

        play = settled_web_pss_mib(app.pid)
        page.run("document.querySelector('[data-testid=tab-accounts]').click(); done(true);")
        page.wait_for("document.querySelector('[data-testid=skin-viewer][data-mode=model] canvas')")
        viewer = settled_web_pss_mib(app.pid)

        readings = []
        for n in range(SWITCHES):
            page.run("const r = [...document.querySelectorAll('[data-testid=account-row]')].find((x) => x.dataset.active === 'false'); r?.click(); done(!!r);")
            label = "Alex" if n % 2 == 0 else "Steve"
            page.wait_for(f"document.querySelector('[data-testid=account-row][data-active=true]')?.textContent.includes({json.dumps(label)}) && document.querySelector('[data-testid=skin-viewer][data-mode=model] canvas')")
            if n in (0, SWITCHES - 1):
                readings.append(settled_web_pss_mib(app.pid))
        first, last = readings[0], readings[-1]
        print(f"web processes, play screen:     {play:7.1f} MiB")
        print(f"web processes, viewer running:  {viewer:7.1f} MiB  (+{viewer - play:.1f}, goal: at most 80)")
        print(f"after the first account switch: {first:7.1f} MiB")
        print(f"after switch {SWITCHES}:                {last:7.1f} MiB  ({last - first:+.1f}, goal: at most 10)")
    except Exception:
        log.flush()
        alive = subprocess.run(["ps", "-o", "pid,stat,comm", "--ppid", str(app.pid)], capture_output=True, text=True).stdout
        sys.stderr.write(f"program exit status: {app.poll()}\nits processes:\n{alive}\nits log:\n" + open(os.path.join(home, "app.log")).read()[-4000:])
        raise
    finally:
        for p in reversed(processes):
            p.terminate()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
