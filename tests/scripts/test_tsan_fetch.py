"""The ThreadSanitizer run's download of Qt's source: a file whose SHA-256 is not
the pinned one is refused, and nothing of it stays in the cache to be built."""
import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "tsan.sh")
ORIG = "qt6-base_6.4.2+dfsg.orig.tar.xz"


@unittest.skipUnless(shutil.which("curl"), "curl is not installed")
class Fetch(unittest.TestCase):
    def test_refused(self):
        # (case, what the mirror serves, what the cache held before or None)
        rows = [
            ("tampered", b"not the source", None),
            ("empty", b"", None),
            ("a tampered cache", b"not the source", b"an earlier tampered file"),
        ]
        for case, served, cached in rows:
            with self.subTest(case), tempfile.TemporaryDirectory() as tmp:
                mirror, dl = os.path.join(tmp, "mirror"), os.path.join(tmp, "cache", "dl")
                os.makedirs(mirror)
                os.makedirs(dl)
                with open(os.path.join(mirror, ORIG), "wb") as f:
                    f.write(served)
                if cached is not None:
                    with open(os.path.join(dl, ORIG), "wb") as f:
                        f.write(cached)
                env = dict(os.environ, MV_TSAN_CACHE=os.path.join(tmp, "cache"), MV_TSAN_POOL="file://" + mirror)
                r = subprocess.run(["bash", SCRIPT, "--qt-only"], env=env, capture_output=True, text=True,
                                   timeout=300, check=False)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(ORIG + " does not have the SHA-256", r.stderr)
                self.assertEqual(os.listdir(dl), [])
                self.assertFalse(os.path.exists(os.path.join(tmp, "cache", "work")))


if __name__ == "__main__":
    unittest.main()
