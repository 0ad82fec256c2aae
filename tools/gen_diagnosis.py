#!/usr/bin/python3
"""Writes the diagnosis example and the values its tests fit to, from a turbine whose seals are
worn by known factors, solved by the separate reference (tools/gland_reference.py), never by the
program:

- tests/data/diagnosis-reference.json: the worn factors ("truth") and, for the project itself and
  each of its load cases, every quantity a measurement may name, as the reference solves it;
- examples/diagnosis.json: examples/load-cases.json with twenty of those values as its
  measurements (rounded as a plant's instruments would show them) and the fit of all six seals;
- examples/diagnosis.fit.expected.json: what `sealcalc-batch --fit` must find for it: each factor the
  truth (the measurements carry no noise beyond their rounding) and each measurement's fitted
  value the reference's unrounded one.

Run with Debian's own python3, from the repository root (about two minutes):
    /usr/bin/python3 tools/gen_diagnosis.py
"""
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tools"))
import gland_reference as ref  # noqa: E402

TRUTH = {"wear.CVD.front": 1.8, "wear.CVD.back": 1.3, "wear.CSD.front": 1.4, "wear.CSD.back": 1.0,
         "wear.CND.front": 1.0, "wear.CND.back": 1.0}
# What the plant measures in every case, with its instrument's sigma.
MEASURED = [("header.seal.spill", 0.005), ("header.lp.source", 0.003), ("chamber.CVD.3.p", 0.01),
            ("seal.CVD.back.inward", 0.005)]
DIGITS = 4  # significant digits the instruments show


def worn(project, truth):
    p = json.loads(json.dumps(project))
    for name, factor in truth.items():
        _, group, seal = name.split(".")
        g = p["groups"][group]
        front = g["end"] if g["flow"] == "double" else g["front"]
        back = g["end"] if g["flow"] == "double" else g["back"]
        first, count = (0, front) if seal == "front" else (front, back)
        for record in p["sections"][group][first:first + count]:
            if record:
                record["clearance"] *= factor
    return p


def quantities(project, result):
    """The reference's answer under the names the program's measurements use."""
    q = {}
    fixed = {h["id"]: h for h in project["gland"]["headers"]}
    for h in result["headers"]:
        d = fixed[h["id"]]
        name = "header." + h["id"] + "."
        if not d.get("free"):
            q[name + "source"], q[name + "spill"], q[name + "spray"] = h["source"], h["spill"], h["spray"]
            if d.get("t") or d.get("x") or d.get("from"):
                q[name + "draw"] = h["source"] - h["spill"]
        q[name + "net"] = h["supply"] - h["intake"]
        if h.get("tFed") is not None:
            q[name + "tFed"] = h["tFed"]
        if h.get("tMix") is not None:
            q[name + "tMix"] = h["tMix"]
        q[name + "air"] = h["air"]
        if h.get("condenser"):
            q[name + "exhausterVolume"] = h["condenser"]["volume"]
            q[name + "condenserHeat"] = h["condenser"]["heat"]
    for s in result["seals"]:
        name = f"seal.{s['group']}.{s['seal']}."
        for key in ("outward", "inward", "air", "toHall"):
            q[name + key] = s[key]
    for c in result["chambers"]:
        if c["connection"] != "typed":
            q[f"chamber.{c['group']}.{c['chamber']}.p"] = c["p"]
    return q


def rounded(value):
    return float(f"{value:.{DIGITS}g}")


def main():
    base = json.loads((ROOT / "examples/load-cases.json").read_text(encoding="utf-8"))
    project = worn(base, TRUTH)
    values = {"": quantities(project, ref.solve(project))}
    for case in base["cases"]:
        values[case["name"]] = quantities(project, ref.solve(ref.project_for_case(project, case)))
        print(case["name"], file=sys.stderr)
    (ROOT / "tests/data/diagnosis-reference.json").write_text(
        json.dumps({"project": "examples/load-cases.json", "truth": TRUTH, "values": values}, indent=1,
                   ensure_ascii=False) + "\n", encoding="utf-8")

    example = dict(base)
    example["measurements"] = [{"case": case["name"], "quantity": quantity,
                                "value": rounded(values[case["name"]][quantity]), "sigma": sigma}
                               for case in base["cases"] for quantity, sigma in MEASURED]
    example["fit"] = {"parameters": list(TRUTH), "prior": {"value": 1.0, "sigma": 0.5}}
    (ROOT / "examples/diagnosis.json").write_text(json.dumps(example, indent=4, ensure_ascii=False) + "\n",
                                                  encoding="utf-8")
    expected = {"fit": {
        "parameters": [{"name": name, "value": factor} for name, factor in TRUTH.items()],
        "residuals": [{"case": m["case"], "quantity": m["quantity"], "measured": m["value"], "sigma": m["sigma"],
                       "fitted": values[m["case"]][m["quantity"]]} for m in example["measurements"]]}}
    (ROOT / "examples/diagnosis.fit.expected.json").write_text(
        json.dumps(expected, indent=1, ensure_ascii=False) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
