#!/usr/bin/python3
"""A random search over one family of hard gland networks: three groups of 1-8 chambers per seal,
a fixed header at 0,973 bar (with or without a steam state), a free suction header on most
outermost chambers and some inner ones, sometimes a third fixed header, inlets of 20-130, 2-30 and
0,05-2,5 bar at 100-560 °C (so that water stands in front of some seals), wide section geometry.
Each network is solved by `sealcalc-batch --solve` under the method and under the smooth model;
the seeds without an answer are listed, with the message, for the separate solve
(tools/gland_reference.py) to look at.

    /usr/bin/python3 tools/search_networks.py BATCH FIRST_SEED COUNT [OUT_DIR]
"""
import json
import pathlib
import random
import subprocess
import sys

GROUPS = ["CND", "CSD", "CVD"]
INLET_P = {"CVD": (20, 130), "CSD": (2, 30), "CND": (0.05, 2.5)}


def network(seed):
    r = random.Random(seed)
    p = {"format": "sealcalc-project", "version": 1, "singleCylinder": False, "leakageModel": "method",
         "groups": {}, "inlets": {}, "chambers": {}, "sections": {}}
    headers = [{"id": "seal", "name": "Уплотнение", "p": 0.973}, {"id": "suction", "name": "Отсос", "free": True}]
    if r.random() < 0.7:
        headers[0]["t"] = r.uniform(150, 320)
    third = r.random() < 0.3
    if third:
        headers.append({"id": "third", "name": "Третий", "p": r.uniform(1.5, 8), "t": r.uniform(200, 400)})
    connections = {}
    for g in GROUPS:
        front, back = r.randint(1, 8), r.randint(1, 8)
        p["groups"][g] = {"flow": "single", "cylinders": 1, "front": front, "back": back}
        lo, hi = INLET_P[g]
        p["inlets"][g] = {s: {"p": r.uniform(lo, hi) * (1 if s == "front" else r.uniform(0.3, 1)),
                              "t": r.uniform(100, 560), "x": 0} for s in ("front", "back")}
        p["chambers"][g] = ["0;0;0"] * (front + back)
        p["sections"][g] = [{"stepped": False, "clearance": r.uniform(0.2, 0.8), "shaftDiameter": r.uniform(300, 800),
                             "finThickness": 0.3, "finPitch": 5, "muY": r.uniform(0.5, 0.8), "kY": r.uniform(0.8, 1.3),
                             "finCount": r.randint(3, 14)} for _ in range(front + back)]
        c = {}
        for first, count in ((0, front), (front, back)):
            for k in range(count):
                n = first + k + 1
                outermost = k == count - 1
                roll = r.random()
                if outermost:
                    c[str(n)] = "suction" if roll < 0.8 else "seal"
                elif k == count - 2 and roll < 0.5:
                    c[str(n)] = "seal"
                elif third and roll < 0.1:
                    c[str(n)] = "third"
                elif roll < 0.15:
                    c[str(n)] = "suction"
                else:
                    c[str(n)] = "closed"
        connections[g] = c
    p["gland"] = {"headers": headers, "connections": connections}
    return p


def solve(batch, path, model):
    run = subprocess.run([batch, "--solve", "--model", model, str(path)], capture_output=True, text=True,
                         timeout=600)
    return run.returncode, run.stderr.strip().splitlines()[:1]


def main():
    batch, first, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    out = pathlib.Path(sys.argv[4] if len(sys.argv) > 4 else "/tmp/networks")
    out.mkdir(parents=True, exist_ok=True)
    tally = {"method": 0, "smooth": 0}
    for seed in range(first, first + count):
        path = out / f"network-{seed}.json"
        path.write_text(json.dumps(network(seed), ensure_ascii=False), encoding="utf-8")
        results = {model: solve(batch, path, model) for model in ("method", "smooth")}
        for model, (code, message) in results.items():
            if code == 3:
                tally[model] += 1
            elif code != 0:
                print(f"seed {seed} {model}: exit {code} {message}")
        if results["smooth"][0] != results["method"][0] or any(
                code == 3 and "не найдено" in " ".join(message) for code, message in results.values()):
            print(f"seed {seed}: method {results['method']}, smooth {results['smooth']}")
    print(f"{count} networks: no answer under the method {tally['method']}, under the smooth model {tally['smooth']}")


if __name__ == "__main__":
    main()
