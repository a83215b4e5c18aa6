#!/usr/bin/python3
"""Walks the pages of `tapeshelf serve` in a real browser: headless Chromium driven through
chromedriver by Selenium. It opens the shelf, sorts it, enters a tape, walks down and up its
folder tree, searches with a Cyrillic pattern and follows a hit; then, at a phone's width, it
checks that the pages fit the screen and uses their controls: page numbers, a folder sorted by
its headings, the search of a tape and of a folder, the downloads, and Cyrillic Е finding Ё.
It checks what each page shows and keeps a screenshot of every step.

    BrowserTest.py TAPESHELF ARTEFACT_FOLDER CATALOGUE...

Chromium is found on PATH (chromium, chromium-browser) or named by TAPE_CHROMIUM; chromedriver
likewise or by TAPE_CHROMEDRIVER. Without them the test is skipped (exit code 77), or fails when
TAPE_REQUIRE_BROWSER is set (as the test script's web stage sets it).
"""

import json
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
    """The walk through the pages in one browser; each page shown is kept as a numbered screenshot."""

    def __init__(self, driver, address, artefacts, downloads):
        self.driver = driver
        self.address = address
        self.artefacts = artefacts
        self.downloads = downloads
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

    def no_script():
        check(not d.find_elements(By.TAG_NAME, "script"), "the page needs no JavaScript")

    # The shelf: one row per tape, a total row, a bar for the TDR tape's recorded and free space.
    d.get(walk.address)
    check(d.title.startswith("Shelf"), "shelf page title: " + d.title)
    rows = d.find_elements(By.CSS_SELECTOR, "#shelf tbody tr")
    tapes = [r.find_element(By.CSS_SELECTOR, "td.tape").text for r in rows]
    check("TAPE07" in tapes and "TAPE08" in tapes, "both example tapes are on the shelf: %r" % tapes)
    total = d.find_element(By.CSS_SELECTOR, "#shelf tfoot td.entries").text
    check(number(total) == sum(number(r.find_element(By.CSS_SELECTOR, "td.entries").text) for r in rows),
          "the total row adds up the tapes' entries")
    check(d.find_elements(By.CSS_SELECTOR, "#shelf tbody meter"), "a bar for the TDR figures")
    no_script()
    walk.shot("shelf")

    # Sorting by entries: the first click puts the largest first, the next the smallest.
    for order, descending in (("desc", True), ("asc", False)):
        d.find_element(By.CSS_SELECTOR, "#shelf thead th.entries a").click()
        check(walk.query().get("sort") == ["entries"] and walk.query().get("order") == [order],
              "the sort is in the address: " + d.current_url)
        counts = [number(r.find_element(By.CSS_SELECTOR, "td.entries").text)
                  for r in d.find_elements(By.CSS_SELECTOR, "#shelf tbody tr")]
        check(counts == sorted(counts, reverse=descending), "sorted by entries, %s: %r" % (order, counts))
        walk.shot("shelf-sorted-" + order)

    # Into the tape: folders that hold something first, then the files.
    d.find_element(By.LINK_TEXT, "TAPE08").click()
    check(walk.path() == "/tape/TAPE08/", "the tape's root: " + walk.path())
    names = [e.text for e in d.find_elements(By.CSS_SELECTOR, "#listing tbody td.name")]
    check(names == ["BACKUP", "DOCS", "ФОТО", "TAPE08.TXT"], "the root's entries in the lister's order: %r" % names)
    walk.shot("tape-root")

    # Down the tree and up again, by the breadcrumb and by the parent row.
    for folder in ("DOCS", "ОТЧЕТЫ"):
        d.find_element(By.CSS_SELECTOR, "#listing").find_element(By.LINK_TEXT, folder).click()
        check(walk.path().endswith("/" + folder + "/"), "entered %s: %s" % (folder, walk.path()))
        walk.shot("down-" + ("docs" if folder == "DOCS" else "reports"))
    crumbs = [a.text for a in d.find_elements(By.CSS_SELECTOR, "#crumbs a, #crumbs span.here")]
    check(crumbs == ["TAPE08", "DOCS", "ОТЧЕТЫ"], "breadcrumb: %r" % crumbs)
    reports = [e.text for e in d.find_elements(By.CSS_SELECTOR, "#listing tbody td.name")]
    check(reports[:3] == ["..", "Q1_2000.XLS", "Q1_2001.XLS"] and len(reports) == 13, "the folder's files: %r" % reports)
    tree = [a.text for a in d.find_elements(By.CSS_SELECTOR, "#tree li.current > a")]
    check(tree == ["ОТЧЕТЫ"], "the tree marks the current folder: %r" % tree)

    d.find_element(By.CSS_SELECTOR, "#crumbs").find_element(By.LINK_TEXT, "DOCS").click()
    check(walk.path() == "/tape/TAPE08/DOCS/", "up by the breadcrumb: " + walk.path())
    walk.shot("up-docs")
    d.find_element(By.CSS_SELECTOR, "#listing tr.up a").click()
    check(walk.path() == "/tape/TAPE08/", "up by the parent row: " + walk.path())
    walk.shot("up-root")

    # A Cyrillic pattern in lower case finds the names in upper case.
    box = d.find_element(By.CSS_SELECTOR, "header.top input[name=pattern]")
    box.clear()
    box.send_keys("*письм*")
    box.send_keys(Keys.ENTER)
    check(walk.path() == "/find", "search address: " + walk.path())
    check(walk.query().get("pattern") == ["*письм*"], "the pattern is in the address: " + d.current_url)
    hits = d.find_elements(By.CSS_SELECTOR, "#hits tbody tr")
    texts = [h.find_element(By.CSS_SELECTOR, "td.name").text for h in hits]
    check(len(hits) >= 3 and all("письм" in t.lower() for t in texts), "hits for *письм*: %r" % texts)
    check("hits" in d.find_element(By.ID, "summary").text, "the number of hits is shown")
    no_script()
    walk.shot("search-cyrillic")

    # Following a file's hit opens its folder with the file marked.
    target = d.find_element(By.CSS_SELECTOR, "#hits tbody tr.file td.name a")
    hit_name = target.text
    target.click()
    check(re.match(r"/tape/TAPE0[78]/DOCS/", walk.path()), "the hit leads to its folder: " + walk.path())
    check(walk.query().get("mark") == [hit_name], "the entry is named in the address: " + d.current_url)
    marked = d.find_elements(By.CSS_SELECTOR, "#listing tr.marked td.name")
    check([m.text for m in marked] == [hit_name], "the hit is marked: %r" % [m.text for m in marked])
    check(marked[0].is_displayed(), "the marked entry is shown")
    walk.shot("hit-marked")

    # The address is stable: reloading it shows the same.
    d.refresh()
    check([m.text for m in d.find_elements(By.CSS_SELECTOR, "#listing tr.marked td.name")] == [hit_name],
          "a reload shows the same")

    phone_walk(walk)


def fits_the_screen(d, what):
    width = d.execute_script("return document.documentElement.scrollWidth")
    inner = d.execute_script("return document.documentElement.clientWidth")
    check(width <= inner, "%s: no sideways scrolling at a phone's width (%d > %d)" % (what, width, inner))


def wait_for_download(folder, ending):
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        done = [f for f in os.listdir(folder) if f.endswith(ending)]
        if done:
            with open(os.path.join(folder, done[0]), encoding="utf-8", newline="") as file:
                text = file.read()
            os.remove(os.path.join(folder, done[0]))
            return done[0], text
        time.sleep(0.2)
    raise AssertionError("no %s file was downloaded: %r" % (ending, os.listdir(folder)))


def phone_walk(walk):
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys

    d = walk.driver
    d.set_window_size(390, 844)
    inner = d.execute_script("return window.innerWidth")
    check(inner <= 400, "a phone's width: %d" % inner)

    # The shelf: as wide as the screen, each tape a stacked row with its bar and figures.
    d.get(walk.address)
    page = d.execute_script("return document.documentElement.scrollWidth")
    screen = d.execute_script("return document.documentElement.clientWidth")
    check(page == screen, "the shelf page is as wide as the screen (%d, %d)" % (page, screen))
    for row in d.find_elements(By.CSS_SELECTOR, "#shelf tbody tr"):
        check(row.rect["x"] >= 0 and row.rect["x"] + row.rect["width"] <= screen,
              "a tape's row lies within the screen: %r" % row.rect)
        check(row.find_element(By.CSS_SELECTOR, "td.entries").is_displayed(), "a tape's figures are shown")
    tdr = [r for r in d.find_elements(By.CSS_SELECTOR, "#shelf tbody tr") if r.find_element(By.CSS_SELECTOR, "td.tape").text == "TAPE08"][0]
    meter = tdr.find_element(By.CSS_SELECTOR, "meter")
    check(meter.is_displayed() and "MB free" in tdr.find_element(By.CSS_SELECTOR, "td.free").text,
          "the TDR tape's bar and figures are shown")
    check(meter.rect["y"] > tdr.find_element(By.CSS_SELECTOR, "td.tape").rect["y"], "the bar is stacked below the tape's name")
    walk.shot("phone-shelf")

    # A folder keeps its descriptions; a click on a heading sorts it, the next turns the order.
    d.get(walk.address + "tape/TAPE08/DOCS/")
    fits_the_screen(d, "a folder")
    descriptions = [e.text for e in d.find_elements(By.CSS_SELECTOR, "#listing tbody td.desc") if e.is_displayed()]
    check("Отчёты по кварталам" in descriptions, "the folder's descriptions are shown: %r" % descriptions)
    walk.shot("phone-docs")

    def sizes():
        return [number(e.find_element(By.TAG_NAME, "span").get_attribute("title"))
                for e in d.find_elements(By.CSS_SELECTOR, "#listing tbody tr:not(.up) td.size")]

    for order, descending in (("desc", True), ("asc", False)):
        d.find_element(By.CSS_SELECTOR, "#listing thead th.size a").click()
        check(walk.query().get("sort") == ["size"] and walk.query().get("order") == [order],
              "the folder's sort is in the address: " + d.current_url)
        check(sizes() == sorted(sizes(), reverse=descending) and len(sizes()) == 6,
              "the folder sorted by size, %s: %r" % (order, sizes()))
        check(d.find_element(By.CSS_SELECTOR, "#listing tbody tr").get_attribute("class") == "up", "the way up stays first")
        walk.shot("phone-docs-by-size-" + order)

    # The folder's download: its entries as tapeshelf's CSV, in the order shown.
    d.find_element(By.ID, "download-csv").click()
    name, text = wait_for_download(walk.downloads, ".csv")
    lines = text.split("\r\n")
    check(name == "TAPE08-DOCS.csv", "the download's name: " + name)
    check(lines[0] == "tape,catalogue,path,kind,size,dos_time,date,description,attributes",
          "the CSV header of tapeshelf: %r" % lines[0])
    check([int(l.split(",")[4]) for l in lines[1:] if l] == sizes(), "the rows in the order shown: %r" % lines)

    # The folder's own search: what it finds lies in that folder or below.
    box = d.find_element(By.CSS_SELECTOR, "#scoped-search input[name=pattern]")
    box.send_keys("*")
    box.send_keys(Keys.ENTER)
    check(walk.query().get("tape") == ["TAPE08"] and walk.query().get("under") == ["DOCS"],
          "the search is kept to the folder: " + d.current_url)
    check("TAPE08:/DOCS" in d.find_element(By.ID, "scope").text, "the page says where it searched")
    hits = d.find_elements(By.CSS_SELECTOR, "#hits tbody tr")
    check(len(hits) > 6, "everything below DOCS: %d hits" % len(hits))
    for hit in hits:
        check(hit.find_element(By.CSS_SELECTOR, "td.tape").text == "TAPE08" and
              hit.find_element(By.CSS_SELECTOR, "td.folder").text.startswith("/DOCS"),
              "a hit within the folder: " + hit.text)
    # A hit in the second of two folders of one name shows its number there, as the folder
    # page does.
    twins = [h.find_element(By.CSS_SELECTOR, "td.folder").text for h in hits]
    check("/DOCS/ПИСЬМА (2)" in twins and "/DOCS/ПИСЬМА" in twins, "the second ПИСЬМА is marked (2): %r" % twins)
    # The options folded away: the hits start on the first screen, with their descriptions.
    check(d.find_element(By.ID, "search-options").get_attribute("open") is None, "the search options fold away")
    check(hits[0].rect["y"] + hits[0].rect["height"] <= d.execute_script("return window.innerHeight"),
          "the first hit is on the first screen: %r" % hits[0].rect)
    check(any(h.find_element(By.CSS_SELECTOR, "td.desc").is_displayed() for h in hits), "the hits' descriptions are shown")
    fits_the_screen(d, "the hits")
    walk.shot("phone-folder-search")

    # The search's download: every hit as tapeshelf's JSON Lines.
    d.find_element(By.ID, "download-jsonl").click()
    name, text = wait_for_download(walk.downloads, ".jsonl")
    records = [json.loads(line) for line in text.splitlines()]
    check(name == "search.jsonl" and len(records) == len(hits), "the search's download: %s, %d lines" % (name, len(records)))
    check(all(r["tape"] == "TAPE08" and r["path"].startswith("DOCS/") for r in records) and
          list(records[0]) == ["tape", "catalogue", "path", "kind", "size", "dos_time", "date", "description", "attributes"],
          "the fields of tapeshelf's JSON Lines: %r" % records[0])

    # The tape's own search, from its root.
    d.get(walk.address + "tape/TAPE08/")
    box = d.find_element(By.CSS_SELECTOR, "#scoped-search input[name=pattern]")
    box.send_keys("*.txt")
    box.send_keys(Keys.ENTER)
    tapes = {e.text for e in d.find_elements(By.CSS_SELECTOR, "#hits tbody td.tape")}
    check(walk.query().get("tape") == ["TAPE08"] and "under" not in walk.query() and tapes == {"TAPE08"},
          "the tape's search finds on that tape only: %r" % tapes)
    walk.shot("phone-tape-search")

    # Page numbers: the whole shelf's entries take four pages of hits.
    d.get(walk.address + "find?pattern=*")
    numbers = [e.text for e in d.find_element(By.CSS_SELECTOR, ".pager .pages").find_elements(By.CSS_SELECTOR, ".page")]
    check(numbers == ["1", "2", "3", "4"], "the page numbers: %r" % numbers)
    d.find_element(By.CSS_SELECTOR, ".pager .pages").find_element(By.LINK_TEXT, "3").click()
    check(walk.query().get("page") == ["3"], "page 3 by its number: " + d.current_url)
    current = d.find_element(By.CSS_SELECTOR, ".pager .page.current").text
    check(current == "3" and "201\u2013300 shown" in d.find_element(By.ID, "summary").text,
          "page 3 is shown: %s, %s" % (current, d.find_element(By.ID, "summary").text))
    fits_the_screen(d, "a page of hits")
    walk.shot("phone-page-3")

    # Last, as the Cyrillic Е that stands for Ё too: *ОТЧЕТ* finds Отчёт.
    box = d.find_element(By.CSS_SELECTOR, "header.top input[name=pattern]")
    box.clear()
    box.send_keys("*ОТЧЕТ*")
    box.send_keys(Keys.ENTER)
    names = [e.text for e in d.find_elements(By.CSS_SELECTOR, "#hits tbody td.name")]
    walk.shot("phone-search-ye")
    check(any(n.startswith("Отчёт") for n in names), "*ОТЧЕТ* finds Отчёт: %r" % names)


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
        print("Chromium, chromedriver or Selenium is not installed (scripts/setup.sh installs them)")
        return 1 if os.environ.get("TAPE_REQUIRE_BROWSER") else SKIP

    os.makedirs(artefacts, exist_ok=True)
    for old in os.listdir(artefacts):
        if old.endswith(".png"):
            os.remove(os.path.join(artefacts, old))
    server = Server(program, catalogues)
    profile = tempfile.mkdtemp(prefix="tapeshelf-browser-")
    downloads = os.path.join(profile, "downloads")
    os.makedirs(downloads)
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
        options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                                  "download.prompt_for_download": False})
        driver = webdriver.Chrome(service=Service(executable_path=driver_program), options=options)
        driver.set_page_load_timeout(30)
        driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
        print("browser walk over", server.address)
        run(Walk(driver, server.address, artefacts, downloads))
        print("screenshots in", artefacts)
        return 0
    finally:
        if driver is not None:
            driver.quit()
        server.stop()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
