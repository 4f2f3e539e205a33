#!/usr/bin/python3
"""The scripts a newcomer runs, tried for real:

- scripts/test.sh in a scratch copy whose stages are stand-ins, some of them
  made to fail: every stage runs, a failing stage's output is shown whole, a
  passing stage's goes to the log its summary line names, the tests of a
  failed build are skipped, and the exit status says whether all passed.
- scripts/install-deps.sh in a scratch copy, with stand-ins for the package
  tools, sudo and id: as root and as a normal user, with and without sudo.
- scripts/run-tests.sh over this build with no locale and an empty home, as on
  a fresh machine, running the test that types Chinese text through xdotool.

Usage: scripts_test.py BUILD_DIR
"""
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
TESTS_DIR = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(TESTS_DIR)
sys.path.insert(0, os.path.join(TESTS_DIR, "e2e"))
from kelvaro_e2e import Checks  # noqa: E402

checks = Checks()
EMPTY_PATH = "/usr/sbin:/usr/bin:/sbin:/bin"


def write_script(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


def copy_script(scratch, name):
    target = os.path.join(scratch, name)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copy2(os.path.join(ROOT, name), target)
    return target


def run(args, env, cwd=None, timeout=120):
    done = subprocess.run(args, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=timeout)
    return done.returncode, done.stdout.decode(errors="replace")


# ---------------------------------------------------------------------------
# test.sh

# The stages in their order: key, the label of its summary line.
STAGES = [("install", "install"), ("build", "build"), ("tests", "tests"), ("sanitized-build", "sanitized build"),
          ("sanitized-tests", "sanitized tests"), ("fuzz", "fuzz")]
NOISE_LINES = 300

# Stands in for every script test.sh calls: tells the stage by its name and
# arguments, notes that it ran, prints noise, and fails when $FAIL names it.
STAGE_STAND_IN = f"""#!/bin/sh
case "$(basename "$0") $*" in
  "install-deps.sh test") stage=install ;;
  "build.sh ") stage=build ;;
  "run-tests.sh build") stage=tests ;;
  "build.sh sanitized") stage=sanitized-build ;;
  "run-tests.sh build-sanitized") stage=sanitized-tests ;;
  "run-short.sh ") stage=fuzz ;;
  *) echo "called unexpectedly: $0 $*"; exit 99 ;;
esac
echo "$stage" >>"$RAN"
i=0
while [ $i -lt {NOISE_LINES} ]; do echo "noise of $stage, line $i"; i=$((i + 1)); done
case " $FAIL " in *" $stage "*) echo "$stage broke on purpose" >&2; exit 3 ;; esac
exit 0
"""

# Which stages fail on purpose, and what the summary must then say of each
# stage that does not pass (every other one passes).
TEST_SH_CASES = [
    ((), {}),
    (("build",), {"build": "FAILED", "tests": "skipped"}),
    (("install", "tests", "fuzz"), {"install": "FAILED", "tests": "FAILED", "fuzz": "FAILED"}),
    (("sanitized-build",), {"sanitized-build": "FAILED", "sanitized-tests": "skipped"}),
    (("sanitized-tests",), {"sanitized-tests": "FAILED"}),
]


def test_sh_case(fail, expected):
    check = checks.labelled(f"test.sh with {' and '.join(fail) or 'nothing'} failing")
    scratch = tempfile.mkdtemp(prefix="kelvaro-test-sh-")
    try:
        test_sh = copy_script(scratch, "scripts/test.sh")
        for name in ("scripts/install-deps.sh", "scripts/build.sh", "scripts/run-tests.sh", "fuzz/run-short.sh"):
            write_script(os.path.join(scratch, name), STAGE_STAND_IN)
        ran_file = os.path.join(scratch, "ran")
        env = {"PATH": EMPTY_PATH, "HOME": scratch, "RAN": ran_file, "FAIL": " ".join(fail)}
        code, out = run(["sh", test_sh], env, cwd="/")
        ran = open(ran_file).read().split() if os.path.exists(ran_file) else []
        status = {key: expected.get(key, "passed") for key, _ in STAGES}

        check((code == 0) == (not fail), "the exit status says whether every stage passed", f"exit {code}")
        check(ran == [key for key, _ in STAGES if status[key] != "skipped"],
              "every stage runs, in order, but the tests of a failed build", ran)
        summary = out.partition("\nsummary:\n")[2]
        check(summary != "", "a summary ends the output", out[-500:])
        for key, label in STAGES:
            line = re.search(rf"^  {re.escape(label)} +(passed|FAILED|skipped)\b(.*)$", summary, re.M)
            got = line.group(1) if line else None
            check(got == status[key], f"the summary says {label} {status[key]}", line and line.group(0))
            if not line or status[key] == "skipped":
                continue
            timed = re.match(r" +\d+m\d\ds +(/\S+)$", line.group(2))
            check(timed is not None, f"{label}: the summary gives its time and its log", line.group(0))
            log = timed.group(1) if timed else ""
            check(os.path.isfile(log) and f"noise of {key}, line {NOISE_LINES - 1}" in open(log).read(),
                  f"{label}: its log holds all its output", log)
            shown = [f"noise of {key}, line {n}" in out for n in range(NOISE_LINES)]
            if status[key] == "passed":
                check(not any(shown), f"{label}: passing, its output stays in the log")
            else:
                check(all(shown) and f"{key} broke on purpose" in out, f"{label}: failing, its output is shown whole")
        failed = sorted(label for key, label in STAGES if status[key] != "passed")
        last = out.rstrip("\n").splitlines()[-1] if out.strip() else ""
        check(sorted(last.partition("failed: ")[2].split(", ")) == failed if failed else last == "every stage passed",
              "the last line names the stages that did not pass", last)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


# ---------------------------------------------------------------------------
# install-deps.sh

# Stand-ins for the tools install-deps.sh uses. dpkg-query knows every package
# as installed but those in $ABSENT ("all": none installed); id gives $FAKE_UID;
# sudo and apt-get write down how they were called, apt-get as whom, and
# apt-get is as verbose as dpkg and fails an install when $APT_FAILS is set.
PACKAGE_TOOLS = {
    "dpkg-query": """#!/bin/sh
for p; do :; done
case " $ABSENT " in *" all "*|*" $p "*) echo "dpkg-query: no packages found matching $p" >&2; exit 1 ;; esac
echo "install ok installed"
""",
    "id": """#!/bin/sh
[ "$1" = -u ] && echo "$FAKE_UID"
""",
    "sudo": """#!/bin/sh
echo "sudo $*" >>"$CALLS"
[ -n "${SUDO_REFUSES:-}" ] && { echo "Sorry, you may not run sudo here." >&2; exit 1; }
[ "$1" = -v ] && exit 0
FAKE_UID=0 exec "$@"
""",
    "apt-get": """#!/bin/sh
echo "apt-get as $FAKE_UID with DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-}: $*" >>"$CALLS"
for p; do case $p in -*|update|install) ;; *) echo "Selecting previously unselected package $p." ;; esac; done
[ -n "${APT_FAILS:-}" ] && case "$*" in *install*) echo "E: Unable to locate package $APT_FAILS"; exit 100 ;; esac
exit 0
""",
}
# What install-deps.sh needs beside them, from the system.
SYSTEM_TOOLS = ["dirname", "grep", "mkdir", "env", "tail"]

RUN_PACKAGES = ["qt6-base-dev", "libmpv-dev", "libcurl4-openssl-dev", "timgm6mb-soundfont"]
TEST_ONLY_PACKAGES = ["googletest", "libgtest-dev", "xvfb", "xdotool"]

# Each case: what it is, the mode, the user's id, the packages absent, sudo
# ("present", "refusing" or "missing"), whether apt fails; then whether the
# script succeeds, and the packages its install must and must not name (None:
# no install at all).
INSTALL_CASES = [
    ("a user with every package", "run", 1000, "", "present", False, True, None),
    ("a user, nothing installed", "run", 1000, "all", "present", False, True,
     (RUN_PACKAGES, TEST_ONLY_PACKAGES)),
    ("a user, nothing installed", "test", 1000, "all", "present", False, True,
     (RUN_PACKAGES + TEST_ONLY_PACKAGES, [])),
    ("root, two packages missing", "test", 0, "libmpv-dev xdotool", "missing", False, True,
     (["libmpv-dev", "xdotool"], ["qt6-base-dev", "googletest"])),
    ("a user whom sudo refuses", "run", 1000, "libmpv-dev", "refusing", False, False, None),
    ("a user without sudo", "run", 1000, "libmpv-dev", "missing", False, False, None),
    ("root, apt failing", "run", 0, "libmpv-dev", "missing", True, False, (["libmpv-dev"], [])),
]


def install_deps_case(what, mode, uid, absent, sudo, apt_fails, succeeds, install):
    check = checks.labelled(f"install-deps.sh {mode}, {what}")
    scratch = tempfile.mkdtemp(prefix="kelvaro-install-deps-")
    try:
        script = copy_script(scratch, "scripts/install-deps.sh")
        tools = os.path.join(scratch, "tools")
        for name, text in PACKAGE_TOOLS.items():
            if name != "sudo" or sudo != "missing":
                write_script(os.path.join(tools, name), text)
        for name in SYSTEM_TOOLS:
            os.symlink(shutil.which(name, path=EMPTY_PATH), os.path.join(tools, name))
        calls_file = os.path.join(scratch, "calls")
        env = {"PATH": tools, "HOME": scratch, "CALLS": calls_file, "FAKE_UID": str(uid), "ABSENT": absent}
        if sudo == "refusing":
            env["SUDO_REFUSES"] = "1"
        if apt_fails:
            env["APT_FAILS"] = absent
        code, out = run(["/bin/sh", script, mode], env)
        calls = open(calls_file).read().splitlines() if os.path.exists(calls_file) else []
        apt_calls = [c for c in calls if c.startswith("apt-get")]

        check((code == 0) == succeeds, "the exit status", f"exit {code}: {out}")
        if succeeds:
            check(out.strip() != "" and all(line.startswith("install-deps: ") for line in out.splitlines()),
                  "it says what it does, one line per step, without the tools' detail", out)
        else:
            check(absent in out or "E: Unable to locate package" in out, "the failure says what went wrong", out)
        if install is None:
            check(not apt_calls, "apt-get is left alone", calls)
        else:
            check(len(apt_calls) == 2 and apt_calls[0].endswith(": -q update")
                  and all(c.startswith("apt-get as 0 with DEBIAN_FRONTEND=noninteractive:") for c in apt_calls),
                  "apt-get updates, then installs, as root and without questions", calls)
            words = apt_calls[-1].partition(" install ")[2].split() if apt_calls else []
            installed = [w for w in words if not w.startswith("-")]
            must, must_not = install
            check(all(p in installed for p in must) and not any(p in installed for p in must_not)
                  and len(installed) == len(set(installed)), "the install names the missing packages only",
                  installed)
            log = os.path.join(scratch, "build", "install-deps.log")
            check(os.path.isfile(log) and "Selecting previously unselected package" in open(log).read()
                  and (not succeeds or "Selecting" not in out), "the detail goes to the log")
        sudo_calls = [c for c in calls if c.startswith("sudo")]
        if uid == 0 or not absent:
            check(not sudo_calls, "no sudo where it is not needed", sudo_calls)
        else:
            check(all(c.startswith(("sudo -v", "sudo env DEBIAN_FRONTEND=noninteractive apt-get")) for c in sudo_calls),
                  "sudo only for the package tools", sudo_calls)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


# ---------------------------------------------------------------------------
# run-tests.sh on a fresh machine

TYPING_TEST = "ProgramWindows.FeedbackWindowShowsItsIBeamAndTakesRealTyping"


def run_tests_without_locale(build_dir):
    home = tempfile.mkdtemp(prefix="kelvaro-empty-home-")
    try:
        env = {"PATH": EMPTY_PATH, "HOME": home, "GTEST_FILTER": TYPING_TEST}
        code, out = run(["sh", os.path.join(ROOT, "scripts", "run-tests.sh"), build_dir, "-R", "^x11$", "-V"], env,
                        timeout=600)
        checks(code == 0 and f"[       OK ] {TYPING_TEST}" in out,
               "run-tests.sh with no locale and an empty home: Chinese text is typed into the feedback window",
               f"exit {code}\n{out}")
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    if len(sys.argv) != 2 or not os.path.isdir(sys.argv[1]):
        sys.exit(f"usage: {sys.argv[0]} BUILD_DIR")
    for fail, expected in TEST_SH_CASES:
        test_sh_case(fail, expected)
    for case in INSTALL_CASES:
        install_deps_case(*case)
    run_tests_without_locale(os.path.abspath(sys.argv[1]))
    return checks.exit_code()


if __name__ == "__main__":
    sys.exit(main())
