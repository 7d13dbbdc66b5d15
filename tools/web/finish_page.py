#!/usr/bin/env python3
"""Finishes the built page for installing and playing offline.

    python3 tools/web/finish_page.py PAGE_DIR WEB_SOURCE_DIR

Copies the manifest, draws the icons (tools/web/make_icons.py) and writes the service worker
(sw.js) from its template with the list of the page's files and a version: a hash of those
files, so that any change to the page makes a new worker that the browser installs.
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys

# What the game needs to start: the worker stores these (the icons are the browser's to fetch).
OFFLINE_FILES = ["index.html", "index.js", "index.wasm", "index.data", "manifest.webmanifest"]


def main():
    if len(sys.argv) != 3:
        print("usage: finish_page.py PAGE_DIR WEB_SOURCE_DIR", file=sys.stderr)
        return 2
    page, web = sys.argv[1], sys.argv[2]
    shutil.copyfile(os.path.join(web, "manifest.webmanifest"), os.path.join(page, "manifest.webmanifest"))
    tools = os.path.dirname(os.path.abspath(__file__))
    subprocess.run([sys.executable, os.path.join(tools, "make_icons.py"), page], check=True)
    digest = hashlib.sha256()
    for name in OFFLINE_FILES:
        with open(os.path.join(page, name), "rb") as f:
            digest.update(name.encode() + b"\0" + f.read())
    version = digest.hexdigest()[:16]
    with open(os.path.join(web, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    worker = worker.replace("@VERSION@", version).replace("@FILES@", json.dumps(OFFLINE_FILES))
    with open(os.path.join(page, "sw.js"), "w", encoding="utf-8") as f:
        f.write(worker)
    print(f"page: offline version {version}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
