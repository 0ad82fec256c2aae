#!/usr/bin/python3
"""Random projects through sealcalc-batch and through the separate calculation of
tools/gen_golden.py (python3-iapws for the properties); every output must be the same.

    /usr/bin/python3 tools/compare_random.py BATCH_TOOL COUNT [SEED]

The projects mix what engineers type and what they mistype: one to three groups of any flow,
one to five chambers per seal, pressures falling, rising and equal along a seal, from vacuum to
15 MPa, and in some groups from 30 MPa down (region 3, wet steam above 16.5 MPa, compressed
water); temperatures, dryness fractions, both or neither; empty and broken chamber texts;
sections never stored, without fins, stepped and straight; either leakage model. Exits 1 on the
first projects that differ, naming them.
"""
import json
import os
import pathlib
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import gen_golden as ref  # noqa: E402

BROKEN = ["abc", "1;x;0", ";;", "5", "3;", "2;;0,5", " 4 ; 200 ;0", "1.2.3", "7;;", "0;0;0", "-2;300;0",
          "+3;250;0", "5,;200;0", ",5;200;0", "1e1;300;0", "2E-1;;0,9", " 7 ;  ;  ", "3;200;0;9", "4;1e400;0",
          "6;-10;0", "2;150;1,5", "0,5;90;-0,2"]


class Generator:
    def __init__(self, seed):
        self.rnd = random.Random(seed)

    def number(self, value, places):
        text = f"{value:.{places}f}"
        return text.replace(".", self.rnd.choice([",", "."]))

    def chamber_text(self, p):
        rnd = self.rnd
        r = rnd.random()
        if r < 0.05:
            return ""
        if r < 0.09:
            return rnd.choice(BROKEN)
        ts = ref.tsat(p / 10) - 273.15
        t, x = 0, 0
        q = rnd.random()
        if q < 0.55:
            t = round(ts + rnd.uniform(1, 300), rnd.choice([0, 1, 3]))
        elif q < 0.85:
            x = round(rnd.uniform(0.8, 1.0), 3)
        elif q < 0.95:
            pass
        else:
            t, x = round(ts + rnd.uniform(1, 100)), 0.9
        t_text = "" if t == 0 and rnd.random() < 0.3 else self.number(t, 3).rstrip("0").rstrip(",.") or "0"
        return f"{self.number(p, rnd.choice([0, 1, 2, 3]))};{t_text};{self.number(x, 3)}"

    def inlet(self, top):
        rnd = self.rnd
        p = round(rnd.uniform(0.03, top), 3)
        ts = ref.tsat(p / 10) - 273.15
        q = rnd.random()
        if q < 0.6:
            return {"p": p, "t": round(ts + rnd.uniform(1, 250), 1), "x": 0}
        if q < 0.9:
            return {"p": p, "t": 0, "x": round(rnd.uniform(0.85, 1), 3)}
        return {"p": p, "t": 0, "x": 0}

    def section(self):
        rnd = self.rnd
        if rnd.random() < 0.1:
            return None
        return {"stepped": rnd.random() < 0.3, "clearance": round(rnd.uniform(0.2, 1.2), 2),
                "shaftDiameter": rnd.choice([300, 450, 600, 800]), "finThickness": 0.3, "finPitch": 5,
                "muY": round(rnd.uniform(0.6, 0.8), 2), "kY": round(rnd.uniform(1, 1.5), 2),
                "finCount": rnd.choice([0, 1, 4, 6, 12, 20])}

    def high_pressure_chamber(self, p):
        rnd = self.rnd
        if p < 220 and rnd.random() < 0.2:
            return f"{self.number(p, 2)};;{self.number(round(rnd.uniform(0.4, 1), 3), 3)}"
        return f"{self.number(p, 2)};{self.number(round(rnd.uniform(300, 600), 1), 1)};0"

    def high_pressure(self, project, name, counts):
        rnd = self.rnd
        top = rnd.uniform(170, 300)
        project["inlets"][name] = {
            seal: {"p": round(rnd.uniform(100, top), 2), "t": round(rnd.uniform(380, 600), 1), "x": 0}
            for seal in ("front", "back")}
        texts = []
        for count in counts:
            p = top
            for _ in range(count):
                if rnd.random() > 0.15:
                    p = max(1.0, p * rnd.uniform(0.5, 1.0))
                texts.append(self.high_pressure_chamber(round(p, 2)))
        project["chambers"][name] = texts

    def project(self):
        rnd = self.rnd
        project = {"format": "sealcalc-project", "version": 1, "singleCylinder": False,
                   "leakageModel": rnd.choice(["method", "critical", "smooth"]),
                   "groups": {}, "inlets": {}, "chambers": {}, "sections": {}}
        names = [n for n in ref.GROUPS if rnd.random() < 0.6] or ["CSD"]
        for name in names:
            flow = rnd.choice(["single", "double", "loop"])
            group = {"flow": flow, "cylinders": rnd.randint(1, 3)}
            if flow == "double":
                group["end"] = rnd.randint(1, 5)
                counts = (group["end"], group["end"])
            else:
                group["front"], group["back"] = rnd.randint(1, 5), rnd.randint(1, 5)
                counts = (group["front"], group["back"])
            project["groups"][name] = group
            top = rnd.choice([rnd.uniform(0.05, 1.5), rnd.uniform(1, 120)])
            project["inlets"][name] = {"front": self.inlet(top), "back": self.inlet(top)}
            texts = []
            for count in counts:
                p = rnd.uniform(0.3, top)
                for _ in range(count):
                    r = rnd.random()
                    if r < 0.2:
                        pass  # the same pressure as the chamber before
                    elif r < 0.75:
                        p = max(0.02, p * rnd.uniform(0.2, 1.0))
                    else:
                        p = min(150, p * rnd.uniform(1.0, 2.0))
                    texts.append(self.chamber_text(round(p, 3)))
            project["chambers"][name] = texts
            if rnd.random() < 0.3:
                self.high_pressure(project, name, counts)
            project["sections"][name] = [self.section() for _ in range(sum(counts))]
        return project


def main():
    batch, count = sys.argv[1], int(sys.argv[2])
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    generator = Generator(seed)
    env = dict(os.environ, LC_ALL="ru_RU.UTF-8")
    differing = []
    with tempfile.TemporaryDirectory() as tmp:
        for i in range(count):
            project = generator.project()
            expected = ref.compute(project)
            path = pathlib.Path(tmp) / f"random{i}.json"
            path.write_text(json.dumps(project, ensure_ascii=False), encoding="utf-8")
            run = subprocess.run([batch, str(path)], capture_output=True, env=env, check=False)
            got = json.loads(run.stdout.decode("utf-8")) if run.returncode == 0 else run.stderr.decode()
            if got != expected:
                differing.append(i)
                if len(differing) <= 3:
                    print(f"project {i} differs:\n{json.dumps(project, ensure_ascii=False)}\n"
                          f"program:   {json.dumps(got, ensure_ascii=False)}\n"
                          f"reference: {json.dumps(expected, ensure_ascii=False)}")
    print(f"{count} random projects (seed {seed}): {len(differing)} differ")
    sys.exit(1 if differing else 0)


if __name__ == "__main__":
    main()
