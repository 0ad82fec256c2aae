#!/usr/bin/python3
"""Writes tests/data/diagnosis-jacobian.json: the slopes of the twenty measured quantities of the
diagnosis tests (four in each of the five load cases of examples/load-cases.json) with respect to
the wear factors of the four seals they see, at the worn turbine of tools/gen_diagnosis.py, by
central differences of the separate reference (tools/gland_reference.py), never by the program.
The tests build the fit's Hessian from them apart from the fit and compare its inverse with the
sigmas the fit reports.

Run with Debian's own python3, from the repository root (about three minutes):
    /usr/bin/python3 tools/gen_diagnosis_jacobian.py
"""
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tools"))
import gen_diagnosis as gd  # noqa: E402
import gland_reference as ref  # noqa: E402

SEEN = ["wear.CVD.front", "wear.CVD.back", "wear.CSD.front", "wear.CSD.back"]
STEP = 1e-3  # relative step of a factor


def main():
    base = json.loads((ROOT / "examples/load-cases.json").read_text(encoding="utf-8"))
    slopes = {}
    for name in SEEN:
        sides = []
        for sign in (1, -1):
            truth = dict(gd.TRUTH)
            truth[name] *= 1 + sign * STEP
            project = gd.worn(base, truth)
            sides.append({case["name"]: gd.quantities(project, ref.solve(ref.project_for_case(project, case)))
                          for case in base["cases"]})
        h = 2 * STEP * gd.TRUTH[name]
        slopes[name] = {case["name"]: {q: (sides[0][case["name"]][q] - sides[1][case["name"]][q]) / h
                                       for q, _ in gd.MEASURED}
                        for case in base["cases"]}
        print(name, file=sys.stderr)
    (ROOT / "tests/data/diagnosis-jacobian.json").write_text(
        json.dumps({"truth": gd.TRUTH, "step": STEP, "slopes": slopes}, indent=1, ensure_ascii=False) + "\n",
        encoding="utf-8")


if __name__ == "__main__":
    main()
