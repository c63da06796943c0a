#!/usr/bin/python3
"""The deployment console in a real browser: a person deploys, activates, rolls back and
removes an application, meets the form's checks and the daemon's refusals, and sees
readable errors. Each test leaves a screenshot of its last page in the build folder
(browser-screenshots/CLASS.TEST.png) with the web server's log beside it.

    /usr/bin/python3 tests/browser/test_console.py [unittest options]

YARL_BUILD_DIR names the build folder (default: build/ in the checkout)."""

import os
import re
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request
import zlib

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

from selenium.webdriver.common.by import By
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.support.ui import WebDriverWait

from console_harness import Console, example_package, free_port, stop_process, zip_tree

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("YARL_BUILD_DIR", os.path.join(SOURCE, "build"))
SCREENSHOTS = os.path.join(BUILD, "browser-screenshots")


class Paths:
    console = os.path.join(SOURCE, "console")
    module = os.path.join(BUILD, "src", "ext", "phpext", "yarl_deployment.so")
    daemon = os.path.join(BUILD, "src", "daemon", "yarl-deployment-daemon")
    chromium = os.environ.get("YARL_CHROMIUM", "/usr/bin/chromium")
    chromedriver = os.environ.get("YARL_CHROMEDRIVER", "/usr/bin/chromedriver")


def png(width, height, rgb):
    """A small, valid PNG of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


HOSTILE = '"><img src=x id=injected>&amp;<script>document.title="owned"</script>'

# A package whose texts try to become markup, with every kind of form element and an icon.
HOSTILE_DESCRIPTOR = f"""<?xml version="1.0" encoding="UTF-8"?>
<package_descriptor>
  <name><![CDATA[Evil {HOSTILE}]]></name>
  <version><release>2.0</release></version>
  <icon>icon.png</icon>
  <eula>eula.txt</eula>
  <dependencies><![CDATA[<b>bold</b> {HOSTILE}]]></dependencies>
  <parameters>
    <parameter id="title" display="Site.&lt;i&gt;Title&lt;/i&gt;" required="true" type="string">
      <defaultvalue><![CDATA[x" autofocus onfocus="document.title='owned']]></defaultvalue>
      <description><![CDATA[<u>help</u>]]></description>
    </parameter>
    <parameter id="secret" display="Secret" required="true" type="password"/>
    <parameter id="plan" display="Plan" required="true" type="choice">
      <validation><enums><value><![CDATA[<small>]]></value><value>large</value></enums></validation>
    </parameter>
    <parameter id="eula" display="Agree to terms" required="true" type="checkbox"/>
    <parameter id="newsletter" display="Newsletter" type="checkbox"><defaultvalue>1</defaultvalue></parameter>
    <parameter id="token" display="Token" type="hidden"><defaultvalue>from-the-package</defaultvalue></parameter>
  </parameters>
</package_descriptor>
"""


class ConsoleTest(unittest.TestCase):
    javascript = True

    def setUp(self):
        self.console = Console(Paths)
        self.console.start(self.javascript)
        self.browser = self.console.browser
        self.addCleanup(self.console.stop)
        self.addCleanup(self.save_screenshot)

    def save_screenshot(self):
        """The last page, and the web server's log beside it for when the test failed."""
        os.makedirs(SCREENSHOTS, exist_ok=True)
        name = os.path.join(SCREENSHOTS, type(self).__name__ + "." + self._testMethodName)
        self.browser.save_screenshot(name + ".png")
        shutil.copyfile(os.path.join(self.console.work, "server.log"), name + ".server.log")

    def save_whole_page(self, name):
        """A screenshot of the whole page, however long, for the documentation."""
        os.makedirs(SCREENSHOTS, exist_ok=True)
        size = self.browser.get_window_size()
        height = self.browser.execute_script("return document.documentElement.scrollHeight")
        self.browser.set_window_size(size["width"], max(height + 150, 300))
        self.browser.save_screenshot(os.path.join(SCREENSHOTS, name))
        self.browser.set_window_size(size["width"], size["height"])

    # --- what a person does -------------------------------------------------------------

    def open(self, page=""):
        self.browser.get(self.console.url + page)

    def follow(self, element):
        """Clicks a link or button and waits for the page it leads to."""
        self.browser.execute_script("document.documentElement.dataset.left = 'yes'")
        element.click()
        WebDriverWait(self.browser, 20, ignored_exceptions=[WebDriverException]).until(lambda browser: browser.execute_script(
            "return document.readyState === 'complete' && document.documentElement.dataset.left !== 'yes'"))

    def click(self, text):
        for element in self.browser.find_elements(By.CSS_SELECTOR, "a, button"):
            if element.text.strip() == text:
                self.follow(element)
                return
        self.fail(f"No link or button {text!r} on {self.browser.current_url}:\n{self.page_text()}")

    def page_text(self):
        return self.browser.find_element(By.TAG_NAME, "body").text

    def heading(self):
        return self.browser.find_element(By.TAG_NAME, "h1").text

    def upload(self, path):
        self.open("deploy.php")
        if path is not None:
            self.browser.find_element(By.ID, "package").send_keys(path)
        self.click("Upload")

    def field(self, label):
        """The input that the label with this text names."""
        for element in self.browser.find_elements(By.TAG_NAME, "label"):
            if element.text.rstrip(" *") == label:
                return self.browser.find_element(By.ID, element.get_attribute("for"))
        self.fail(f"No field {label!r}:\n{self.page_text()}")

    def type_into(self, label, text):
        element = self.field(label)
        element.clear()
        element.send_keys(text)

    def error_next_to(self, label):
        element = self.field(label)
        messages = element.find_elements(By.XPATH, "following-sibling::span[@class='field-error']")
        return messages[0].text if messages else ""

    def fill_shop_form(self, base_url):
        self.type_into("Base URL", base_url)
        self.type_into("Administrator e-mail:", "admin@example.com")
        self.type_into("Administrator password:", "changeme")
        if not self.field("I accept the licence agreement").is_selected():
            self.field("I accept the licence agreement").click()

    def confirm(self, action_text, confirm_text):
        self.click(action_text)
        self.assertIn("?", self.page_text())  # the question comes first
        self.click(confirm_text)

    def product_rows(self):
        """(version, status) per version row of the products table, in table order."""
        rows = self.browser.find_elements(By.CSS_SELECTOR, "table.products tr.version")
        return [(row.find_element(By.CSS_SELECTOR, ".version-number").text,
                 row.find_element(By.CSS_SELECTOR, ".status").text) for row in rows]

    def row_of(self, version):
        for row in self.browser.find_elements(By.CSS_SELECTOR, "table.products tr.version"):
            if row.find_element(By.CSS_SELECTOR, ".version-number").text == version:
                return row
        self.fail(f"No row for version {version}:\n{self.page_text()}")

    def uploads_left(self):
        folder = os.path.join(self.console.uploads, "yarl-console-uploads")
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

    def fetch(self, page):
        """The page with the browser's session: (status, content type, body)."""
        cookies = "; ".join(f"{c['name']}={c['value']}" for c in self.browser.get_cookies())
        request = urllib.request.Request(self.console.url + page, headers={"Cookie": cookies})
        try:
            with urllib.request.urlopen(request, timeout=10) as answer:
                return answer.status, answer.headers["Content-Type"], answer.read()
        except urllib.error.HTTPError as answer:
            return answer.code, answer.headers["Content-Type"], answer.read()

    def package(self, version):
        return example_package(os.path.join(SOURCE, "examples", "shop-package"), self.console.work, version)

    def php(self, code):
        """Runs PHP code with the module against the test's daemon; its output."""
        return subprocess.run(["php", "-c", self.console.ini, "-d", f"extension={Paths.module}", "-r", code],
                              env=dict(os.environ, PHP_INI_SCAN_DIR=""), capture_output=True, text=True,
                              check=True, timeout=30).stdout

    def rollbackable(self, product_id):
        return self.php(f'var_export((new YarlDeploymentManager())->getProductById("{product_id}")->isRollbackable());') == "true"

    def roll_back_offered(self):
        return self.browser.find_elements(By.LINK_TEXT, "Roll back") != []

    def prerequisites(self):
        return [item.text for item in self.browser.find_elements(By.CSS_SELECTOR, "ul.prerequisites > li")]

    # --- the tests ----------------------------------------------------------------------

    def test_deploy_activate_roll_back_and_remove(self):
        self.upload(self.package("1.0"))
        self.assertEqual("Deploy Demo Shop 1.0", self.heading())
        self.assertIn("Demo Shop 1.0 - licence agreement", self.browser.find_element(By.CSS_SELECTOR, "pre.eula").text)
        self.assertEqual(["php: version 8.2", "extension: name pdo_sqlite"], self.prerequisites())
        icon = self.browser.find_element(By.CSS_SELECTOR, "img.icon").get_attribute("src")
        self.assertEqual("image/svg+xml", self.fetch(icon[len(self.console.url):])[1])  # no icon: placeholder
        self.assertEqual("Demo Shop", self.field("Title:").get_attribute("value"))
        self.assertEqual("EUR", self.field("Currency:").get_attribute("value"))

        # Neither the EULA accepted nor the e-mail given: nothing is staged, the reasons show.
        self.type_into("Base URL", "/shop")
        self.type_into("Administrator password:", "changeme")
        self.click("Stage")
        self.assertIn("Nothing was staged: correct the marked fields.", self.page_text())
        self.assertEqual("Accept the licence agreement to deploy the package.",
                         self.error_next_to("I accept the licence agreement"))
        self.assertEqual("This field is required.", self.error_next_to("Administrator e-mail:"))
        self.assertEqual("", self.error_next_to("Title:"))
        self.assertEqual("/shop", self.field("Base URL").get_attribute("value"))
        self.assertEqual("", self.field("Administrator password:").get_attribute("value"))
        self.save_whole_page("console-deploy-form.png")

        self.fill_shop_form("/shop")
        self.click("Stage")
        self.assertEqual("Staged /shop@1.0", self.heading())
        self.assertEqual([], self.uploads_left())
        # Reading the package unpacked members into a folder of its own, which is gone too.
        self.assertEqual([], os.listdir(os.path.join(self.console.work, "tmp")))
        self.field("Run the run-once scripts (once per version, before it goes live)").click()
        self.click("Activate /shop@1.0 now")
        self.assertEqual("Products", self.heading())
        self.assertIn("Activated /shop@1.0.", self.page_text())
        # The package's run-once script made the shop's database.
        self.assertNotEqual([], os.listdir(os.path.join(self.console.work, "apps", "shop", "1.0", "var")))
        self.assertEqual([("1.0", "● active")], self.product_rows())
        self.assertIn("/shop", self.browser.find_element(By.CSS_SELECTOR, "td.base-url").text)

        self.upload(self.package("1.1"))
        self.fill_shop_form("/shop")
        self.click("Stage")
        self.click("Later: back to the products")
        self.assertEqual([("1.1", "staged"), ("1.0", "● active")], self.product_rows())
        self.follow(self.row_of("1.1").find_element(By.LINK_TEXT, "Activate"))
        self.assertIn("Make version /shop@1.1 the live one?", self.page_text())
        self.click("Yes, Activate")
        self.assertEqual([("1.1", "● active"), ("1.0", "inactive")], self.product_rows())
        self.assertFalse(os.path.exists(os.path.join(self.console.work, "apps", "shop", "1.1", "var")))
        self.save_whole_page("console-products.png")

        # Roll back is offered exactly when the product says it will work, before a roll back
        # and after one (when the daemon has no earlier version left to return to).
        self.assertEqual(self.rollbackable("/shop"), self.roll_back_offered())
        self.open("action.php?op=rollback&id=%2Fshop")
        self.click("Yes, Roll back")
        self.assertIn("Rolled /shop back.", self.page_text())
        self.assertEqual([("1.1", "inactive"), ("1.0", "● active")], self.product_rows())
        self.assertEqual(self.rollbackable("/shop"), self.roll_back_offered())
        self.assertFalse(self.roll_back_offered())

        self.confirm("Remove", "Yes, Remove")
        self.assertIn("Removed /shop.", self.page_text())
        self.assertIn("No applications are installed.", self.page_text())

    def test_every_form_element_and_no_text_becomes_markup(self):
        tree = os.path.join(self.console.work, "evil")
        os.makedirs(os.path.join(tree, "data"))
        with open(os.path.join(tree, "data", "index.php"), "w") as f:
            f.write("<?php echo 'evil';\n")
        with open(os.path.join(tree, "package_descriptor.xml"), "w") as f:
            f.write(HOSTILE_DESCRIPTOR)
        with open(os.path.join(tree, "eula.txt"), "w") as f:
            f.write("Terms " + HOSTILE)
        with open(os.path.join(tree, "icon.png"), "wb") as f:
            f.write(png(16, 16, (200, 30, 30)))
        archive = os.path.join(self.console.work, 'evil-<i>&amp;"2.0".zip')
        zip_tree(tree, archive)

        self.upload(archive)
        self.assertEqual("Deploy Evil " + HOSTILE + " 2.0", self.heading())
        self.assertIn("Terms " + HOSTILE, self.browser.find_element(By.CSS_SELECTOR, "pre.eula").text)
        self.assertEqual(["<b>bold</b> " + HOSTILE], self.prerequisites())
        self.assertEqual([], self.browser.find_elements(By.ID, "injected"))
        self.assertIn('File\nevil-<i>&amp;', self.page_text())  # Chromium sends the quotes as %22
        self.assertTrue(self.browser.title.startswith("Deploy Evil "), self.browser.title)
        icon = self.browser.find_element(By.CSS_SELECTOR, "img.icon")
        self.assertEqual(16, self.browser.execute_script("return arguments[0].naturalWidth", icon))
        status, content_type, body = self.fetch(icon.get_attribute("src")[len(self.console.url):])
        self.assertEqual((200, "image/png"), (status, content_type))
        self.assertEqual(png(16, 16, (200, 30, 30)), body)

        title = self.field("<i>Title</i>:")
        self.assertEqual("x\" autofocus onfocus=\"document.title='owned'", title.get_attribute("value"))
        self.assertIn("<u>help</u>", self.page_text())
        self.assertEqual("password", self.field("Secret:").get_attribute("type"))
        plan = self.field("Plan:")
        self.assertEqual(["", "<small>", "large"],
                         [o.get_attribute("value") for o in plan.find_elements(By.TAG_NAME, "option")])
        self.assertFalse(self.field("Agree to terms:").is_selected())
        self.assertTrue(self.field("Newsletter:").is_selected())
        hidden = self.browser.find_elements(By.CSS_SELECTOR, "form.deploy input[type=hidden][value='from-the-package']")
        self.assertEqual(1, len(hidden))
        for label in ["<i>Title</i>:", "Secret:", "Plan:", "Agree to terms:", "I accept the licence agreement"]:
            self.assertEqual(1, len(self.field(label).find_elements(
                By.XPATH, "preceding-sibling::label/span[@class='required']")), label)

        # Every required element left empty (the title too), and a hidden value tampered with.
        self.type_into("<i>Title</i>:", "   ")
        self.browser.execute_script("arguments[0].value = 'from-the-browser'", hidden[0])
        self.type_into("Base URL", "/evil")
        self.click("Stage")
        self.assertEqual({"<i>Title</i>:": "This field is required.", "Secret:": "This field is required.",
                          "Plan:": "This field is required.", "Agree to terms:": "This box must be ticked.",
                          "Newsletter:": ""},
                         {label: self.error_next_to(label) for label in
                          ["<i>Title</i>:", "Secret:", "Plan:", "Agree to terms:", "Newsletter:"]})

        self.type_into("<i>Title</i>:", HOSTILE)
        self.type_into("Secret:", "s3cret")
        self.field("Plan:").find_element(By.CSS_SELECTOR, "option[value='<small>']").click()
        self.field("Agree to terms:").click()
        self.field("Newsletter:").click()
        self.field("I accept the licence agreement").click()
        self.click("Stage")
        self.assertEqual("Staged /evil@2.0", self.heading())
        self.assertEqual([], self.browser.find_elements(By.ID, "injected"))

        registry = sqlite3.connect(os.path.join(self.console.work, "daemon", "registry.db"))
        (user_params,), = registry.execute("SELECT USER_PARAMS FROM APPLICATION_VERSION").fetchall()
        registry.close()
        for expected in ["from-the-package", "s3cret", "<small>", HOSTILE]:
            self.assertIn(expected, user_params)
        self.assertNotIn("from-the-browser", user_params)
        self.assertEqual([], self.uploads_left())

    def test_an_icon_that_is_no_image_is_never_served(self):
        tree = os.path.join(self.console.work, "svg-icon")
        shutil.copytree(os.path.join(SOURCE, "examples", "shop-package"), tree)
        with open(os.path.join(tree, "icon.svg"), "w") as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><script>alert(2)</script></svg>')
        descriptor = os.path.join(tree, "package_descriptor.xml")
        with open(descriptor) as f:
            text = f.read().replace("@VERSION@", "3.0").replace("<eula>", "<icon>icon.svg</icon><eula>")
        with open(descriptor, "w") as f:
            f.write(text)
        archive = os.path.join(self.console.work, "svg-icon.zip")
        zip_tree(tree, archive)

        self.upload(archive)
        self.assertEqual("Deploy Demo Shop 3.0", self.heading())
        status, content_type, body = self.fetch(
            self.browser.find_element(By.CSS_SELECTOR, "img.icon").get_attribute("src")[len(self.console.url):])
        self.assertEqual((200, "image/svg+xml"), (status, content_type))
        self.assertNotIn(b"alert", body)

    def test_refused_base_url_keeps_the_form_and_cancel_removes_the_upload(self):
        self.upload(self.package("1.0"))
        self.fill_shop_form("/not a path")
        self.click("Stage")
        error = self.browser.find_element(By.CSS_SELECTOR, ".error").text
        self.assertIn("Refused", error)
        self.assertIn("YD_ERROR_INVALID_PARAMETER", error)
        self.assertIn('Base URL /not a path is refused: the character " " is not allowed', error)
        self.assertEqual("admin@example.com", self.field("Administrator e-mail:").get_attribute("value"))
        self.assertEqual(2, len(self.uploads_left()))  # the package and what was read from it

        self.click("Cancel upload")
        self.assertEqual("Deploy a package", self.heading())
        self.assertIn("The upload was removed.", self.page_text())
        self.assertEqual([], self.uploads_left())
        self.browser.back()
        self.browser.refresh()
        self.assertEqual("Upload gone", self.heading())

        # An id that would break out of the daemon's request never reaches it.
        self.open('action.php?op=remove&id=%2Fshop%22%2C%22cmd%22%3A%22getStatus')
        self.assertEqual("Refused", self.heading())
        self.assertEqual([], self.browser.find_elements(By.CSS_SELECTOR, "form.confirm"))

    def test_uploads_left_behind_expire_after_an_hour(self):
        self.upload(self.package("1.0"))
        kept = self.uploads_left()
        folder = os.path.join(self.console.uploads, "yarl-console-uploads")
        # What an abandoned upload and an interrupted inspection leave behind, two hours old.
        stale = [os.path.join(folder, "0" * 32 + ".zip"), os.path.join(folder, "1" * 32 + ".tmp")]
        with open(stale[0], "w") as f:
            f.write("old")
        os.makedirs(os.path.join(stale[1], "yarl_x", "deep"))
        os.mkfifo(os.path.join(stale[1], "yarl_x", "deep", "fifo"))
        os.chmod(os.path.join(stale[1], "yarl_x"), 0o500)
        two_hours_ago = time.time() - 7200
        for path in stale:
            os.utime(path, (two_hours_ago, two_hours_ago))

        self.open("deploy.php")
        self.assertEqual(kept, self.uploads_left())
        self.assertEqual(2, len(kept))

    def test_bad_uploads_are_refused_and_not_kept(self):
        not_a_zip = os.path.join(self.console.work, "notes.zip")
        with open(not_a_zip, "w") as f:
            f.write("These are notes, not a package.\n")
        too_large = os.path.join(self.console.work, "large.zip")
        with open(too_large, "wb") as f:
            f.write(os.urandom(5 * 1024 * 1024))
        self.open("deploy.php")
        self.assertIn("Up to 4 MB.", self.page_text())

        for path, title, text in [
            (not_a_zip, "Not a package", "Error reading package file notes.zip."),
            (too_large, "Upload failed", "The file is larger than the limit of 4 MB."),
            (None, "Upload failed", "Choose a package file to upload."),
        ]:
            with self.subTest(title=title):
                self.upload(path)
                self.assertEqual(title, self.heading())
                error = self.browser.find_element(By.CSS_SELECTOR, ".error p").text
                self.assertTrue(error.startswith(text), error)
                self.assertEqual([], self.uploads_left())
                self.assertEqual(1, len(self.browser.find_elements(By.ID, "package")))  # try again at once

    def test_a_file_that_is_no_zip_is_refused_with_its_reason(self):
        not_a_zip = os.path.join(self.console.work, "notes.zip")
        with open(not_a_zip, "w") as f:
            f.write("These are notes, not a package.\n")
        self.upload(not_a_zip)
        error = self.browser.find_element(By.CSS_SELECTOR, ".error").text
        self.assertIn("YD_ERROR_FILE_ERROR", error)
        reason = error.split("Error reading package file notes.zip.", 1)[1].strip()
        self.assertNotEqual("", reason)
        self.assertNotIn(self.console.uploads, error)
        self.assertEqual(1, error.count("notes.zip"), error)  # the name is said once

    def test_prerequisites_are_a_readable_list(self):
        for name, block, shown in [
            ("nested", '<dependencies><os name="linux">Debian &amp; Ubuntu<arch bits="64"/></os>'
                       '<extension name="pdo_sqlite"/></dependencies>',
             ["os: name linux, Debian & Ubuntu\narch: bits 64", "extension: name pdo_sqlite"]),
            ("text only", "<dependencies>PHP 8.2 or later</dependencies>", ["PHP 8.2 or later"]),
            # The block ends at the first "</dependencies>", here inside a comment: what is left
            # is no element, and shows as the text it is.
            ("cut short", '<dependencies><php version="8.2"/><!-- not </dependencies> --></dependencies>',
             '<dependencies><php version="8.2"/><!-- not </dependencies>'),
            ("empty", "<dependencies> </dependencies>", "None stated."),
        ]:
            with self.subTest(case=name):
                tree = os.path.join(self.console.work, "prerequisites-" + name.replace(" ", "-"))
                shutil.copytree(os.path.join(SOURCE, "examples", "shop-package"), tree)
                descriptor = os.path.join(tree, "package_descriptor.xml")
                with open(descriptor) as f:
                    text = re.sub(r"<dependencies>.*</dependencies>", lambda _: block, f.read(), flags=re.S)
                with open(descriptor, "w") as f:
                    f.write(text.replace("@VERSION@", "1.0"))
                archive = tree + ".zip"
                zip_tree(tree, archive)
                self.upload(archive)
                self.assertEqual("Deploy Demo Shop 1.0", self.heading())
                if isinstance(shown, list):
                    self.assertEqual(shown, self.prerequisites())
                else:
                    section = self.browser.find_element(By.XPATH, "//h2[.='Prerequisites']/following-sibling::*[1]")
                    self.assertEqual(shown, section.text)
                self.click("Cancel upload")

    def test_forms_with_a_wrong_token_change_nothing(self):
        self.upload(self.package("1.0"))
        self.fill_shop_form("/shop")
        self.click("Stage")
        self.open("index.php")

        for start, button in [("deploy.php", "Upload"), ("action.php?op=remove&id=%2Fshop", "Yes, Remove")]:
            with self.subTest(page=start):
                self.open(start)
                if start == "deploy.php":
                    self.browser.find_element(By.ID, "package").send_keys(self.package("1.1"))
                self.browser.execute_script(
                    "document.querySelectorAll('input[name=csrf_token]').forEach(i => i.value = 'forged')")
                self.click(button)
                self.assertEqual("Form expired", self.heading())
        self.assertEqual([], self.uploads_left())
        self.open("index.php")
        self.assertEqual([("1.0", "staged")], self.product_rows())

    def fleet_cells(self):
        """{node row heading: {application id: cell text}} of the fleet table."""
        table = self.browser.find_element(By.CSS_SELECTOR, "table.fleet")
        ids = [cell.text for cell in table.find_elements(By.CSS_SELECTOR, "thead th")][1:]
        cells = {}
        for row in table.find_elements(By.CSS_SELECTOR, "tbody tr.node"):
            states = [cell.text for cell in row.find_elements(By.TAG_NAME, "td")]
            cells[row.find_element(By.TAG_NAME, "th").text] = dict(zip(ids, states))
        return cells

    def test_fleet_shows_this_daemon_as_its_one_node(self):
        self.upload(self.package("1.0"))
        self.fill_shop_form("/shop")
        self.click("Stage")
        self.click("Activate /shop@1.0 now")
        self.upload(self.package("1.1"))
        self.fill_shop_form("/shop")
        self.click("Stage")

        self.click("Fleet")
        self.assertEqual("Fleet", self.heading())
        self.assertIn("1 node.", self.page_text())
        (node, states), = self.fleet_cells().items()
        name, heartbeat = node.split("\n")
        self.assertNotEqual("", name.strip())
        self.assertNotIn("not live", node)
        self.assertRegex(heartbeat, r"^last heartbeat \d+ s ago$")
        self.assertEqual({"/shop@1.1": "staged", "/shop@1.0": "● active"}, states)
        self.save_whole_page("console-fleet.png")

    def test_daemon_down_is_a_readable_message(self):
        self.open("index.php")
        self.assertIn("Deployment daemon: running", self.page_text())
        self.console.stop_daemon()

        self.open("index.php")
        self.assertIn("Deployment daemon: down", self.page_text())
        error = self.browser.find_element(By.CSS_SELECTOR, ".error").text
        self.assertIn("Daemon down", error)
        self.assertIn("YD_ERROR_SERVER_ERR", error)
        self.assertIn("the deployment daemon is not reachable", error)

        self.open("action.php?op=activate&id=%2Fshop%401.0")
        self.click("Yes, Activate")
        self.assertEqual("Daemon down", self.heading())
        self.assertIn("the deployment daemon is not reachable", self.page_text())
        self.assertNotIn("Fatal error", self.page_text())
        self.assertNotIn("Fatal error", self.console.server_log())
        # Where the daemon was looked for is the server's to know: logged, never shown.
        self.assertNotIn("yarl_deployment.sock", self.page_text())
        self.assertNotIn(self.console.work, self.page_text())
        self.assertRegex(self.console.server_log(), "the deployment daemon is not reachable: .*Unable to connect")


class WithoutJavaScriptTest(ConsoleTest):
    """The same console in a browser that runs no script: only the times look different."""
    javascript = False

    def test_deploy_activate_roll_back_and_remove(self):
        self.upload(self.package("1.0"))
        self.fill_shop_form("/shop")
        self.click("Stage")
        self.click("Activate /shop@1.0 now")
        self.assertEqual([("1.0", "● active")], self.product_rows())
        self.assertTrue(self.row_of("1.0").find_element(By.TAG_NAME, "time").text.endswith(" UTC"))
        self.confirm("Remove", "Yes, Remove")
        self.assertIn("No applications are installed.", self.page_text())


class ConsoleScriptTest(unittest.TestCase):
    """scripts/console.sh, which an operator runs: it must not keep serving without its daemon."""

    def test_the_console_stops_when_its_daemon_dies(self):
        # Once the console is up, and while the script still waits for its web server: a
        # daemon that ends before the script starts waiting for it must stop it as well.
        for moment in ("after the banner", "while the web server starts"):
            with self.subTest(moment):
                self.kill_the_daemon(moment)

    def kill_the_daemon(self, moment):
        home = tempfile.mkdtemp(prefix="yarl-console-script-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        port = free_port()
        script = subprocess.Popen(
            ["bash", os.path.join(SOURCE, "scripts", "console.sh")],
            env=dict(os.environ, YARL_CONSOLE_SKIP_BUILD="1", YARL_BUILD_DIR=BUILD, YARL_CONSOLE_HOME=home,
                     YARL_CONSOLE_PORT=str(port)),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True)
        self.addCleanup(script.stderr.close)
        self.addCleanup(script.stdout.close)
        self.addCleanup(stop_process, script)  # runs first
        if moment == "after the banner":
            for line in script.stdout:
                if line.startswith("Press Ctrl-C"):
                    break
        os.kill(daemon_listening_in(home), signal.SIGKILL)

        status = script.wait(timeout=20)
        banner = script.stdout.read()
        self.assertNotEqual(0, status)
        self.assertIn("The deployment daemon stopped", script.stderr.read())
        with self.assertRaises(urllib.error.URLError):  # the web server is gone with it
            urllib.request.urlopen(f"http://127.0.0.1:{port}/", timeout=5)
        if moment == "while the web server starts":
            self.assertIn(f"Deployment console: http://127.0.0.1:{port}/", banner)


def daemon_listening_in(home, seconds=30):
    """The pid of the daemon that console.sh started on HOME, once it listens."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            with open(os.path.join(home, "daemon.out")) as out:
                listening = out.read().startswith("listening ")
        except FileNotFoundError:
            listening = False
        if listening:
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                        arguments = cmdline.read().split(b"\0")
                except OSError:
                    continue
                if os.path.join(home, "daemon").encode() in arguments:
                    return int(pid)
        time.sleep(0.005)
    raise AssertionError("the console's daemon did not start")


def load_tests(loader, tests, pattern):
    """Of the class without script, only its own test."""
    suite = unittest.TestSuite()
    suite.addTests(loader.loadTestsFromTestCase(ConsoleTest))
    suite.addTests(loader.loadTestsFromTestCase(ConsoleScriptTest))
    suite.addTest(WithoutJavaScriptTest("test_deploy_activate_roll_back_and_remove"))
    return suite


if __name__ == "__main__":
    unittest.main(verbosity=2)
