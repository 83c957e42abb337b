"""The leftover check names and ends what the checked command left running, however it left,
passes what was running before, and keeps the command's own failure.
  check_leftover_processes_test.py <scripts/check-leftover-processes>
"""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = None


def alive(pid):
    """Running, not merely waiting to be reaped."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except OSError:
        return False


def check(folder, script):
    return subprocess.run([sys.executable, CHECK, folder, "--", "sh", "-c", script],
                          capture_output=True, text=True, timeout=30)


class LeftoverCheck(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        # A pid file the left process writes, so the test knows it whatever the check does.
        self.pid_file = os.path.join(self.folder, "left.pid")

    def left_pid(self):
        with open(self.pid_file) as f:
            return int(f.read())

    def test_a_process_left_any_way_is_named_and_ended(self):
        # Each leaves a sleeping process behind and exits with the given status.
        cases = {
            "background child": "sleep 987651 & echo $! > {pid}; exit {rc}",
            # A new session, another folder, no environment, its parent gone: only the
            # subreaper still knows it as the command's.
            "escaped": "setsid env -i sh -c 'cd /; sleep 987652 & echo $! > {pid}' "
                       "</dev/null >/dev/null 2>&1; exit {rc}",
        }
        for name, script in cases.items():
            for rc in (0, 7):
                with self.subTest(name, rc=rc):
                    result = check(self.folder, script.format(pid=self.pid_file, rc=rc))
                    pid = self.left_pid()
                    self.assertEqual(result.returncode, rc or 1, result.stderr)
                    self.assertIn(f"pid {pid}: sleep 98765", result.stderr)
                    self.assertFalse(alive(pid), "the left process still runs")

    def test_a_process_started_before_is_not_the_runs(self):
        # Started from the build folder itself, before the check: the old folder scan named it.
        before = subprocess.Popen(["sleep", "987653"], cwd=self.folder)
        try:
            result = check(self.folder, "true")
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stderr, "")
            self.assertTrue(alive(before.pid))
        finally:
            before.kill()
            before.wait()

    def test_a_clean_command_keeps_its_status(self):
        for rc in (0, 3):
            with self.subTest(rc=rc):
                result = check(self.folder, f"sleep 0 & wait; exit {rc}")
                self.assertEqual(result.returncode, rc, result.stderr)
                self.assertEqual(result.stderr, "")


if __name__ == "__main__":
    CHECK = sys.argv.pop(1)
    unittest.main()
