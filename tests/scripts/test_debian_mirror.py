"""scripts/debian-mirror: the archive scripts/setup takes Debian's contrib component from is the
one the machine's own apt sources use, in either format apt reads."""

import shutil
import subprocess
import tempfile
import textwrap
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "debian-mirror"
PUBLIC = "http://deb.debian.org/debian"

# What a Debian 12 container ships (deb822), here pointing at a local mirror, with the
# security archive first and a comment inside the stanza.
DEB822 = """\
Types: deb
URIs: http://mirror.example.lan/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
# http://snapshot.debian.org/archive/debian/20250520T000000Z
URIs: http://mirror.example.lan/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
"""

# What the Debian 12 installer writes (one line an entry), through a caching proxy.
ONE_LINE = """\
# deb cdrom:[Debian GNU/Linux 12.5.0 _Bookworm_ - Official amd64 NETINST]/ bookworm main

#deb http://commented.example.lan/debian/ bookworm main
deb-src http://source.example.lan/debian/ bookworm main
deb http://proxy.example.lan:3142/security.debian.org/debian-security bookworm-security main
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://proxy.example.lan:3142/deb.debian.org/debian/ bookworm main non-free-firmware
"""

CASES = [
    # (what, {path under etc/apt: text}, mirror)
    ("deb822 entry", {"sources.list.d/debian.sources": DEB822}, "http://mirror.example.lan/debian"),
    ("one-line sources.list", {"sources.list": ONE_LINE},
     "http://proxy.example.lan:3142/deb.debian.org/debian/"),
    ("one-line options with spaces",
     {"sources.list": "deb [ arch=amd64 ] http://spaced.example.lan/debian bookworm contrib main\n"},
     "http://spaced.example.lan/debian"),
    ("apt reads sources.list first",
     {"sources.list": ONE_LINE, "sources.list.d/debian.sources": DEB822},
     "http://proxy.example.lan:3142/deb.debian.org/debian/"),
    ("then sources.list.d by file name, either format",
     {"sources.list.d/b.list": "deb http://b.example.lan/debian bookworm main\n",
      "sources.list.d/a.sources": DEB822},
     "http://mirror.example.lan/debian"),
    ("a value on continuation lines, and the first of several URIs",
     {"sources.list.d/debian.sources": "Types: deb deb-src\nURIs:\n http://first.example.lan/debian\n"
                                       " http://second.example.lan/debian\nSuites: bookworm\n"
                                       "Components: contrib main\n"},
     "http://first.example.lan/debian"),
    ("disabled entries, other suites, other components and sources only are skipped",
     {"sources.list.d/debian.sources": textwrap.dedent("""\
         Types: deb
         URIs: http://disabled.example.lan/debian
         Suites: bookworm
         Components: main
         Enabled: no

         Types: deb-src
         URIs: http://source.example.lan/debian
         Suites: bookworm
         Components: main

         Types: deb
         URIs: https://vendor.example.lan/node_20.x
         Suites: nodistro
         Components: main
         """),
      # what scripts/setup itself wrote on an earlier run
      "sources.list.d/trackwatch-contrib.sources":
          "Types: deb\nURIs: http://old.example.lan/debian\nSuites: bookworm\nComponents: contrib\n",
      "sources.list.d/debian.sources.disabled": DEB822.replace("mirror.example.lan", "renamed.lan")},
     PUBLIC),
    ("no sources at all", {}, PUBLIC),
]


class DebianMirror(unittest.TestCase):
    def test_mirror_from_the_machines_sources(self):
        for what, files, mirror in CASES:
            with self.subTest(what):
                root = Path(tempfile.mkdtemp(prefix="trackwatch-apt-"))
                self.addCleanup(shutil.rmtree, root)
                (root / "etc" / "apt" / "sources.list.d").mkdir(parents=True)
                for name, text in files.items():
                    (root / "etc" / "apt" / name).write_text(text)
                result = subprocess.run([str(SCRIPT), str(root)], capture_output=True, text=True,
                                        timeout=30)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, mirror + "\n")


if __name__ == "__main__":
    unittest.main()
