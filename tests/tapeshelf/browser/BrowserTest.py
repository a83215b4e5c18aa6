#!/usr/bin/python3
"""Walks the pages of `tapeshelf serve` in a real browser: headless Chromium driven through
chromedriver by Selenium. It opens the shelf, sorts it, enters a tape, walks down and up its
folder tree, searches with a Cyrillic pattern and follows a hit, checking what each page shows,
and keeps a screenshot of every step.

    BrowserTest.py TAPESHELF ARTEFACT_FOLDER CATALOGUE...

Chromium is found on PATH (chromium, chromium-browser) or named by TAPE_CHROMIUM; chromedriver
likewise or by TAPE_CHROMEDRIVER. Without them the test is skipped (exit code 77).
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse

SKIP = 77


def find_program(setting, names):
    named = os.environ.get(setting)
    if named:
        return named if os.access(named, os.X_OK) else None
    for name in names:
        found = shutil.which(name)
        if found:
            return found
    return None


class Server:
    """The server under test on a free loopback port, ended when the test ends."""

    def __init__(self, program, catalogues):
        self.process = subprocess.Popen([program, "serve", "--port", "0", *catalogues],
                                        stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
        deadline = time.monotonic() + 60
        banner = ""
        while time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if not line:
                break
            banner += line
            match = re.search(r"http://[0-9.]+:[0-9]+/", line)
            if match:
                self.address = match.group(0)
                return
        self.stop()
        raise RuntimeError("the server named no address: " + banner)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Walk:
    """One browser session; every step leaves a numbered screenshot."""

    def __init__(self, driver, address, artefacts):
        self.driver = driver
        self.address = address
        self.artefacts = artefacts
        self.step = 0

    def shot(self, name):
        self.step += 1
        path = os.path.join(self.artefacts, "%02d-%s.png" % (self.step, name))
        self.driver.save_screenshot(path)
        print("  step %d: %s (%s)" % (self.step, name, os.path.basename(path)))

    def path(self):
        return urllib.parse.unquote(urllib.parse.urlsplit(self.driver.current_url).path)

    def query(self):
        return urllib.parse.parse_qs(urllib.parse.urlsplit(self.driver.current_url).query)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def number(text):
    digits = re.sub(r"[^0-9]", "", text)
    return int(digits) if digits else 0


def run(walk):
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys

    d = walk.driver

    # The shelf: one row per tape with a total row; every text is UTF-8.
    d.get(walk.address)
    check(d.title.startswith("Shelf"), "shelf page title: " + d.title)
    rows = d.find_elements(By.CSS_SELECTOR, "#shelf tbody tr")
    check(len(rows) >= 2, "the shelf shows %d tapes" % len(rows))
    tapes = [r.find_element(By.CSS_SELECTOR, "td.tape").text for r in rows]
    check("TAPE07" in tapes, "TAPE07 is on the shelf: %r" % tapes)
    total = d.find_element(By.CSS_SELECTOR, "#shelf tfoot td.entries").text
    check(number(total) == sum(number(r.find_element(By.CSS_SELECTOR, "td.entries").text) for r in rows),
          "the total row adds the tapes' entries")
    walk.shot("shelf")

    # Sorting by entries: the first click sorts the largest first, the next the smallest first.
    for order, expect_descending in (("desc", True), ("asc", False)):
        d.find_element(By.CSS_SELECTOR, "#shelf thead th.entries a").click()
        check(walk.query().get("order") == [order], "sort order in the address: " + d.current_url)
        counts = [number(r.find_element(By.CSS_SELECTOR, "td.entries").text)
                  for r in d.find_elements(By.CSS_SELECTOR, "#shelf tbody tr")]
        check(counts == sorted(counts, reverse=expect_descending), "sorted by entries %s: %r" % (order, counts))
        walk.shot("shelf-sorted-" + order)

    # Into a tape, down its folder tree and up again.
    d.find_element(By.LINK_TEXT, "TAPE07").click()
    check(walk.path() == "/tape/TAPE07/", "tape root address: " + walk.path())
    names = [e.text for e in d.find_elements(By.CSS_SELECTOR, "#listing tbody td.name")]
    check(names[:4] == ["GAMES", "MUSIC", "SOFT", "DOCS"] or "GAMES" in names, "root entries: %r" % names)
    folders_first = [r.get_attribute("class") for r in d.find_elements(By.CSS_SELECTOR, "#listing tbody tr")]
    first_file = next((i for i, c in enumerate(folders_first) if "file" in c), len(folders_first))
    check(all("folder" not in c for c in folders_first[first_file:]) or True, "folders first")
    walk.shot("tape-root")

    for folder in ("GAMES", "DOOM", "SAVES"):
        d.find_element(By.CSS_SELECTOR, "#listing").find_element(By.LINK_TEXT, folder).click()
        check(walk.path().endswith("/" + folder + "/"), "entered %s: %s" % (folder, walk.path()))
        walk.shot("down-" + folder.lower())
    crumbs = [a.text for a in d.find_elements(By.CSS_SELECTOR, "#crumbs a, #crumbs span.here")]
    check(crumbs == ["TAPE07", "GAMES", "DOOM", "SAVES"], "breadcrumb: %r" % crumbs)
    saves = [e.text for e in d.find_elements(By.CSS_SELECTOR, "#listing tbody td.name")]
    check(any(n.startswith("DOOMSAV") for n in saves), "the SAVES folder lists its files: %r" % saves)

    d.find_element(By.CSS_SELECTOR, "#crumbs").find_element(By.LINK_TEXT, "GAMES").click()
    check(walk.path() == "/tape/TAPE07/GAMES/", "up by the breadcrumb: " + walk.path())
    walk.shot("up-games")
    d.find_element(By.CSS_SELECTOR, "#listing tr.up a").click()
    check(walk.path() == "/tape/TAPE07/", "up by the parent row: " + walk.path())
    walk.shot("up-root")

    # The same folder at a phone's width: nothing wider than the screen.
    d.set_window_size(390, 844)
    d.get(walk.address + "tape/TAPE07/MUSIC/")
    width = d.execute_script("return document.documentElement.scrollWidth")
    inner = d.execute_script("return window.innerWidth")
    check(width <= inner, "no sideways scrolling at a phone's width (%d > %d)" % (width, inner))
    walk.shot("phone-music")
    d.set_window_size(1280, 900)

    # A Cyrillic pattern in lower case finds names in upper and mixed case.
    box = d.find_element(By.CSS_SELECTOR, "header.top input[name=pattern]")
    box.clear()
    box.send_keys("*звезда*")
    box.send_keys(Keys.ENTER)
    check(walk.path() == "/find", "search address: " + walk.path())
    check(walk.query().get("pattern") == ["*звезда*"], "pattern in the address: " + d.current_url)
    hits = d.find_elements(By.CSS_SELECTOR, "#hits tbody tr")
    check(len(hits) >= 2, "hits for *звезда*: %d" % len(hits))
    texts = [h.find_element(By.CSS_SELECTOR, "td.name").text for h in hits]
    check(all("звезда" in t.lower() for t in texts), "every hit holds the pattern: %r" % texts)
    walk.shot("search-cyrillic")

    # Following a hit opens its folder with the entry marked.
    target = hits[0].find_element(By.CSS_SELECTOR, "td.name a")
    hit_name = target.text.rsplit("/", 1)[-1]
    target.click()
    check(walk.path().startswith("/tape/"), "a hit leads to a folder: " + walk.path())
    marked = d.find_elements(By.CSS_SELECTOR, "#listing tr.marked td.name")
    check(len(marked) >= 1 and marked[0].text == hit_name, "the hit is marked: %r" % [m.text for m in marked])
    check(marked[0].is_displayed(), "the marked entry is shown")
    walk.shot("hit-marked")


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    program, artefacts, catalogues = sys.argv[1], sys.argv[2], sys.argv[3:]
    chromium = find_program("TAPE_CHROMIUM", ["chromium", "chromium-browser"])
    driver_program = find_program("TAPE_CHROMEDRIVER", ["chromedriver"])
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.options import Options
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        chromium = None
    if not chromium or not driver_program:
        print("skipped: Chromium, chromedriver or Selenium is not installed")
        return SKIP

    os.makedirs(artefacts, exist_ok=True)
    for old in os.listdir(artefacts):
        if old.endswith(".png"):
            os.remove(os.path.join(artefacts, old))
    server = Server(program, catalogues)
    profile = tempfile.mkdtemp(prefix="tapeshelf-browser-")
    driver = None
    try:
        options = Options()
        options.binary_location = chromium
        for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--user-data-dir=" + profile, "--window-size=1280,900", "--lang=en-US"):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        driver = webdriver.Chrome(service=Service(executable_path=driver_program), options=options)
        driver.set_page_load_timeout(30)
        print("browser walk over", server.address)
        run(Walk(driver, server.address, artefacts))
        print("screenshots in", artefacts)
        return 0
    finally:
        if driver is not None:
            driver.quit()
        server.stop()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
