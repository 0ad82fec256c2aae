#!/usr/bin/python3
"""Writes examples/NAME.expected.json for every examples/NAME.json: what `sealcalc-batch` must print
for the project, from the separate calculation of tools/f5_reference.py. A project with
"leakageModel": "critical" also gets NAME.method.expected.json, the output of
`sealcalc-batch --model method` for it; a project with a "gland" system NAME.solve.expected.json,
that of `sealcalc-batch --solve` from the separate solve of tools/gland_reference.py (the gland
object's numbers to be compared within the solves' tolerance); a project with load cases
NAME.cases.expected.json, that of `--cases --format json`.

Run with Debian's own python3, from the repository root:  /usr/bin/python3 tools/gen_golden.py
"""
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tools"))
from f5_reference import compute  # noqa: E402
import gland_reference  # noqa: E402

def main():
    for path in sorted((ROOT / "examples").glob("*.json")):
        if path.name.endswith("expected.json"):
            continue
        project = json.loads(path.read_text(encoding="utf-8"))
        write(path.with_name(path.stem + ".expected.json"), compute(project))
        if "gland" in project:
            # `sealcalc-batch --solve`: the separate solve of tools/gland_reference.py, and F5 over
            # the states it found.
            solved = gland_reference.solve(project)
            expected = compute(gland_reference.solved_project(project, solved))
            expected["gland"] = solved
            write(path.with_name(path.stem + ".solve.expected.json"), expected)
        if "cases" in project:
            # `sealcalc-batch --cases --format json`: the separate solve at every case.
            write(path.with_name(path.stem + ".cases.expected.json"), gland_reference.solve_cases(project))
        if project.get("leakageModel") == "critical":
            # The same project as `sealcalc-batch --model method` computes it.
            write(path.with_name(path.stem + ".method.expected.json"), compute(dict(project, leakageModel="method")))


def write(out, expected):
    out.write_text(json.dumps(expected, ensure_ascii=False, indent=2) + "\n", encoding="utf-8")
    print("wrote", out.relative_to(ROOT))


if __name__ == "__main__":
    main()
