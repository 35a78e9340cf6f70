"""scripts/oldest-host-check, which scripts/build-linux runs over the package: a program or
library that needs a newer C or C++ library than the oldest host the package is for fails the
build, by name."""

import os
import subprocess
import tempfile
import textwrap
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "oldest-host-check"


def references(**libraries):
    """objdump -p's version references: {library: [version names]}."""
    lines = ["", "Version References:"]
    for library, names in libraries.items():
        lines.append(f"  required from {library}:")
        lines += [f"    0x0d696914 0x00 {n + 2:02} {name}" for n, name in enumerate(names)]
    return "\n".join(lines) + "\n\n"


class OldestHostCheck(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="trackwatch-oldest-host-"))
        self.addCleanup(subprocess.run, ["rm", "-rf", str(self.dir)])

    def check(self, *files, env=None):
        return subprocess.run([str(SCRIPT), *map(str, files)], capture_output=True, text=True,
                              env=env, timeout=60)

    def compiled(self, name, source):
        (self.dir / f"{name}.c").write_text(source)
        subprocess.run(["gcc", str(self.dir / f"{name}.c"), "-o", str(self.dir / name)],
                       check=True, timeout=60)
        return self.dir / name

    def test_a_real_program(self):
        # Debian 12's glibc is 2.36: arc4random came with it.
        plain = self.compiled("plain", "int main(void) { return 0; }\n")
        newer = self.compiled("newer", "#include <stdlib.h>\n"
                                       "int main(void) { return arc4random() & 0; }\n")
        self.assertEqual((self.check(plain).returncode, self.check(plain).stderr), (0, ""))
        result = self.check(plain, newer)
        self.assertEqual((result.returncode, result.stderr),
                         (1, f"oldest-host-check: {newer} needs GLIBC_2.36 from libc.so.6, "
                             "newer than GLIBC_2.34\n"))

    def test_each_library_up_to_its_newest(self):
        # A stand-in objdump that answers with the references of the case.
        fake = self.dir / "bin"
        fake.mkdir()
        (fake / "objdump").write_text(textwrap.dedent("""\
            #!/bin/sh
            cat "$2"
            """))
        (fake / "objdump").chmod(0o755)
        env = dict(os.environ, PATH=f"{fake}:{os.environ['PATH']}")
        at_the_newest = references(**{
            "libc.so.6": ["GLIBC_2.2.5", "GLIBC_2.34"],
            "libstdc++.so.6": ["GLIBCXX_3.4", "GLIBCXX_3.4.30", "CXXABI_1.3.13"],
            "libgcc_s.so.1": ["GCC_3.0", "GCC_12.0.0"]})
        cases = [
            # (references, the complaint, or None when it passes)
            (at_the_newest, None),
            ("\nDynamic Section:\n  NEEDED libc.so.6\n", None),
            (references(**{"libstdc++.so.6": ["GLIBCXX_3.4.31"]}),
             "needs GLIBCXX_3.4.31 from libstdc++.so.6, newer than GLIBCXX_3.4.30"),
            (references(**{"libstdc++.so.6": ["CXXABI_1.3.14"]}),
             "needs CXXABI_1.3.14 from libstdc++.so.6, newer than CXXABI_1.3.13"),
            (references(**{"libgcc_s.so.1": ["GCC_13.0.0"]}),
             "needs GCC_13.0.0 from libgcc_s.so.1, newer than GCC_12.0.0"),
            (references(**{"libc.so.6": ["GLIBC_2.4", "GLIBC_2.35"]}),
             "needs GLIBC_2.35 from libc.so.6, newer than GLIBC_2.34"),
            (references(**{"libc.so.6": ["GLIBC_PRIVATE"]}),
             "needs GLIBC_PRIVATE from libc.so.6, which the check does not know"),
        ]
        for number, (text, complaint) in enumerate(cases):
            with self.subTest(complaint=complaint):
                file = self.dir / f"case{number}"
                file.write_text(text)
                result = self.check(file, env=env)
                if complaint is None:
                    self.assertEqual((result.returncode, result.stderr), (0, ""))
                else:
                    self.assertEqual((result.returncode, result.stderr),
                                     (1, f"oldest-host-check: {file} {complaint}\n"))


if __name__ == "__main__":
    unittest.main()
