"""The README and the pages of docs/: a guide that stays short, and links that lead somewhere."""

import re
import unittest
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
PAGES = [REPO / "README.md", *sorted((REPO / "docs").glob("*.md"))]


def anchors(page):
    """The #fragments GitHub gives the page's headings."""
    found = set()
    for line in page.read_text().splitlines():
        match = re.match(r"#+ (.*)", line)
        if match:
            slug = re.sub(r"[^\w\- ]", "", match[1].strip().lower()).replace(" ", "-")
            found.add(slug)
    return found


class Docs(unittest.TestCase):
    def test_the_readme_is_a_short_guide_with_the_two_commands(self):
        text = (REPO / "README.md").read_text()
        self.assertLessEqual(len(text.splitlines()), 170)
        for command in ("`scripts/demo`", "`scripts/test`", "scripts/setup --programs"):
            self.assertIn(command, text)

    def test_every_line_of_the_readme_fits_200_columns(self):
        lines = (REPO / "README.md").read_text().splitlines()
        self.assertEqual([(n, len(l)) for n, l in enumerate(lines, 1) if len(l) > 200], [])

    def test_no_text_runs_into_a_commands_line(self):
        # An indented code line is a command or its output: an inline code mark in it is
        # prose that lost its blank line.
        for page in PAGES:
            for block in re.findall(r"\n\n((?:    .*\n)+)", page.read_text()):
                for line in block.splitlines():
                    with self.subTest(page=page.name, line=line):
                        self.assertNotRegex(line, r"`[^`\s][^`]*`")

    def test_the_oldest_host_is_the_one_the_package_is_checked_against(self):
        check = (REPO / "scripts" / "oldest-host-check").read_text()
        glibc = re.search(r"\[GLIBC\]=(\S+)", check)[1]
        glibcxx = re.search(r"\[GLIBCXX\]=(\S+)", check)[1]
        text = " ".join((REPO / "README.md").read_text().split())
        self.assertIn(f"glibc is {glibc} or newer and the C++ library is GCC 12's or newer "
                      f"(GLIBCXX_{glibcxx};", text)

    def test_every_link_leads_to_a_file_and_a_heading(self):
        for page in PAGES:
            for target in re.findall(r"\]\(([^)\s]+)\)", page.read_text()):
                if re.match(r"[a-z]+:", target):
                    continue
                with self.subTest(page=page.name, target=target):
                    path, _, fragment = target.partition("#")
                    linked = (page.parent / path).resolve() if path else page
                    self.assertTrue(linked.is_file(), f"{linked} does not exist")
                    if fragment:
                        self.assertIn(fragment, anchors(linked))


if __name__ == "__main__":
    unittest.main()
