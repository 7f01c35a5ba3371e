#!/usr/bin/env python3
"""Reads every test source of a build again with the optimizer on, syntax only.

Usage: optimized_syntax_check.py <build folder> <jobs>

With optimization GCC instantiates templates at other points than at -O0, so
a unity batch of tests that compiles in a Debug build can stop in a Release
one: a Q_DECLARE_METATYPE(T) after another file of the batch used T is
"specialization after instantiation" only there. Each test translation unit
of the build (its unity batches, the files compiled alone, moc's output) is
compiled again as the build compiles it, with -O1 and -fsyntax-only: no code
is generated and nothing of the build changes. Prints what fails and exits 1.
"""

import concurrent.futures
import json
import os
import shlex
import subprocess
import sys


def command_of(entry):
    args = shlex.split(entry["command"])
    if os.path.basename(args[0]) == "ccache":
        args = args[1:]
    out = [args[0]]
    skip = 0
    for arg in args[1:]:
        if skip:
            skip -= 1
            continue
        if arg in ("-MT", "-MF", "-o"):
            skip = 1
            continue
        # The build's precompiled header does not fit other optimization
        # flags; the compiler reads its header instead, without a warning.
        if arg in ("-MD", "-Winvalid-pch") or arg.startswith("-O"):
            continue
        out.append(arg)
    return out + ["-O1", "-fsyntax-only"]


def main():
    build, jobs = sys.argv[1], int(sys.argv[2])
    compdb = json.loads(subprocess.check_output(["ninja", "-C", build, "-t", "compdb"]))
    entries = [e for e in compdb
               if e.get("output", "").startswith("tests/CMakeFiles/") and e["output"].endswith(".o")]
    if not entries:
        print("no test sources found in", build)
        return 1

    def check(entry):
        run = subprocess.run(command_of(entry), cwd=entry["directory"], capture_output=True, text=True)
        return entry["output"], run.returncode, run.stderr

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for output, code, err in pool.map(check, entries):
            if code != 0:
                failed += 1
                print("FAILED:", output)
                print(err)
    print("%d of %d test sources read with the optimizer on%s" %
          (len(entries) - failed, len(entries), ", %d failed" % failed if failed else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
