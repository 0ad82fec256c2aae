#!/usr/bin/python3
"""Random projects through sealcalc-batch and through the separate calculation of
tools/f5_reference.py (python3-iapws for the properties); every output must be the same.

    /usr/bin/python3 tools/compare_random.py BATCH_TOOL COUNT [SEED]

The projects mix what engineers type and what they mistype: one to three groups of any flow,
one to five chambers per seal, pressures falling, rising and equal along a seal, from vacuum to
15 MPa, and in some groups from 30 MPa down (region 3, wet steam above 16.5 MPa, compressed
water); temperatures, dryness fractions, both or neither; empty and broken chamber texts;
sections never stored, without fins, stepped and straight, now and then with a value no formula
can take (zero or negative clearance, diameter, µy, ky, fin count, pitch); any leakage model. Exits 1 on the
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
import f5_reference as ref  # noqa: E402
import gland_reference as gland  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent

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
        r = {"stepped": rnd.random() < 0.3, "clearance": round(rnd.uniform(0.2, 1.2), 2),
             "shaftDiameter": rnd.choice([300, 450, 600, 800]), "finThickness": 0.3, "finPitch": 5,
             "muY": round(rnd.uniform(0.6, 0.8), 2), "kY": round(rnd.uniform(1, 1.5), 2),
             "finCount": rnd.choice([0, 1, 4, 6, 12, 20])}
        if rnd.random() < 0.08:
            # Geometry no formula can take: a value zero or below.
            key = rnd.choice(["clearance", "shaftDiameter", "muY", "kY", "finCount", "finPitch"])
            r[key] = rnd.choice([0, -0.5, -3])
        return r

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

    def gland_project(self):
        """A turbine with a gland system: sealing-steam and suction headers on the outer chambers
        of every seal, sometimes a free header joining inner chambers of two seals, the rest
        closed or typed; the method's or the smooth leakage model."""
        rnd = self.rnd
        project = {"format": "sealcalc-project", "version": 1, "singleCylinder": False,
                   "leakageModel": rnd.choice(["method", "method", "smooth"]),
                   "groups": {}, "inlets": {}, "chambers": {}, "sections": {}}
        headers = [{"id": "seal", "name": "Уплотняющий пар", "p": round(rnd.uniform(1.02, 1.06), 3),
                    "t": round(rnd.uniform(130, 180), 1), "x": 0},
                   {"id": "suction", "name": "Отсос", "p": round(rnd.uniform(0.95, 0.98), 3)}]
        link = rnd.random() < 0.6
        if link:
            headers.append({"id": "link", "name": "Перепуск", "free": True})
        # A branch of the sealing steam through a desuperheater, as LP seals are fed.
        branch = rnd.random() < 0.5
        if branch:
            lp = {"id": "lp", "name": "Уплотняющий пар ЦНД", "p": round(headers[0]["p"] - rnd.uniform(0, 0.02), 3),
                  "from": "seal"}
            if rnd.random() < 0.8:
                lp["desuperheater"] = {"t": round(rnd.uniform(130, 170), 1), "waterT": round(rnd.uniform(20, 60), 1)}
            if rnd.random() < 0.7:
                lp["limits"] = {"tMin": 150, "tMax": 300, "superheatMin": 50}
            headers.append(lp)
        if rnd.random() < 0.3:
            headers[0]["desuperheater"] = {"t": round(rnd.uniform(200, 320), 1), "waterT": 40}
        if rnd.random() < 0.3:
            headers[0]["t"] = round(rnd.uniform(250, 400), 1)
        connections = {}
        inlet_range = {"CND": (0.05, 0.3), "CSD": (2, 20), "CVD": (20, 90)}
        names = [n for n in ref.GROUPS if rnd.random() < 0.6] or ["CVD"]
        for name in names:
            flow = rnd.choice(["single", "double"])
            if flow == "double":
                end = rnd.randint(2, 5)
                counts = (end, end)
                project["groups"][name] = {"flow": flow, "cylinders": 1, "end": end}
            else:
                counts = (rnd.randint(2, 5), rnd.randint(2, 5))
                project["groups"][name] = {"flow": flow, "cylinders": 1, "front": counts[0], "back": counts[1]}
            inlets = {}
            for seal in ("front", "back"):
                p = round(rnd.uniform(*inlet_range[name]), 3)
                ts = ref.tsat(p / 10) - 273.15
                inlets[seal] = ({"p": p, "t": 0, "x": round(rnd.uniform(0.9, 0.99), 3)} if name == "CND"
                                else {"p": p, "t": round(ts + rnd.uniform(30, 150), 1), "x": 0})
            project["inlets"][name] = inlets
            texts, conn, number = [], {}, 0
            for seal, count in zip(("front", "back"), counts):
                p_in = inlets[seal]["p"]
                for c in range(count):
                    number += 1
                    text = "0;0;0"
                    if c == count - 1:
                        conn[str(number)] = "suction"
                    elif c == count - 2:
                        sealing = "lp" if branch and (name == "CND" or rnd.random() < 0.3) else "seal"
                        conn[str(number)] = sealing if rnd.random() < 0.85 else "closed"
                    elif link and p_in > 3 and rnd.random() < 0.3:
                        conn[str(number)] = "link"
                    elif rnd.random() < 0.25:
                        p = round(rnd.uniform(1.2, max(1.3, p_in)), 3)
                        t = round(ref.tsat(p / 10) - 273.15 + rnd.uniform(20, 100), 1)
                        text = f"{self.number(p, 3)};{self.number(t, 1)};0"
                    else:
                        conn[str(number)] = "closed"
                    texts.append(text)
            project["chambers"][name] = texts
            project["sections"][name] = [
                {"stepped": False, "clearance": round(rnd.uniform(0.3, 0.7), 2),
                 "shaftDiameter": rnd.choice([300, 450, 600, 800]), "finThickness": 0.3, "finPitch": 5,
                 "muY": round(rnd.uniform(0.6, 0.8), 2), "kY": round(rnd.uniform(1, 1.3), 2),
                 "finCount": rnd.randint(2, 20)} for _ in range(sum(counts))]
            connections[name] = conn
        project["gland"] = {"headers": headers, "connections": connections}
        if rnd.random() < 0.6:
            self.air_side(project)
        self.orifices(project)
        return project

    @staticmethod
    def orifices(project):
        """In about half the networks, some pipes to the sealing steam through an
        orifice. Drawn from a stream of the project's own, so that the networks stay as they were."""
        rnd = random.Random(json.dumps(project, sort_keys=True))
        if rnd.random() < 0.5:
            return
        for conn in project["gland"]["connections"].values():
            for key, target in conn.items():
                if target == "seal" and rnd.random() < 0.5:
                    conn[key] = {"header": target,
                                 "orifice": {"area": round(rnd.uniform(200, 3000)), "cd": round(rnd.uniform(0.5, 0.8), 2)}}

    def air_side(self, project):
        """Outer sections on some seals, the hall now and then below the suction (steam goes out
        into it), and a condenser on the suction."""
        rnd = self.rnd
        gland = project["gland"]
        gland["hall"] = {"p": round(rnd.choice([rnd.uniform(1.0, 1.03), rnd.uniform(0.9, 0.96)]), 3),
                         "t": round(rnd.uniform(5, 40), 1)}
        outer = {}
        for name in project["groups"]:
            for seal in ("front", "back"):
                if rnd.random() < 0.7:
                    outer.setdefault(name, {})[seal] = {
                        "stepped": False, "clearance": round(rnd.uniform(0.3, 0.7), 2),
                        "shaftDiameter": rnd.choice([300, 450, 600, 800]), "finThickness": 0.3, "finPitch": 5,
                        "muY": round(rnd.uniform(0.6, 0.8), 2), "kY": round(rnd.uniform(1, 1.3), 2),
                        "finCount": rnd.randint(1, 6)}
        if outer:
            gland["outerSections"] = outer
        if rnd.random() < 0.7:
            suction = next(h for h in gland["headers"] if h["id"] == "suction")
            suction["condenser"] = {"t": round(rnd.uniform(30, 60), 1)}


def compare_gland(batch, project, path, env):
    """The program's --solve against the separate solve: the gland object's numbers, and the
    results of F5 over the states the reference found."""
    path.write_text(json.dumps(project, ensure_ascii=False), encoding="utf-8")
    run = subprocess.run([batch, "--solve", str(path)], capture_output=True, env=env, check=False)
    if run.returncode not in (0, 3):
        return run.stderr.decode()
    got = json.loads(run.stdout.decode("utf-8"))
    solved = got.pop("gland")
    expected = gland.solve(project)
    problems = []
    if solved["converged"] != expected["converged"]:
        problems.append(f"converged {solved['converged']} != {expected['converged']}")
    if not expected["converged"]:
        return problems
    scale = max(max(abs(s["outward"]), abs(s["inward"])) for s in expected["seals"]) or 1

    def close(a, b, tolerance):
        return a is not None and b is not None and abs(a - b) <= tolerance

    for a, b in zip(solved["chambers"], expected["chambers"]):
        where = f"{a['group']} chamber {a['chamber']}"
        if not close(a["p"], b["p"], 1e-8 * b["p"]):
            problems.append(f"{where}: p {a['p']} != {b['p']}")
        if b["h"] is not None and a["h"] is not None and not close(a["h"], b["h"], 1e-6):
            problems.append(f"{where}: h {a['h']} != {b['h']}")
        if not close(a["fromHeader"], b["fromHeader"], 1e-8 * scale):
            problems.append(f"{where}: fromHeader {a['fromHeader']} != {b['fromHeader']}")
    drawn = {h["id"]: 0.0 for h in solved["headers"]}
    for h in solved["headers"]:
        if h["from"]:
            drawn[h["from"]] += h["source"]
    for a, b in zip(solved["headers"], expected["headers"]):
        for key in ("supply", "intake", "source", "spill", "spray"):
            if not close(a[key], b[key], 1e-8 * scale):
                problems.append(f"header {a['id']}: {key} {a[key]} != {b[key]}")
        # A temperature of steam that flows: where it is below the solves' tolerance, one may
        # see a trickle the other calls nothing.
        flowing = {"tMix": b["intake"] + b["source"], "tFed": b["supply"] + drawn[a["id"]]}
        for key in ("tMix", "tFed"):
            if flowing[key] <= 1e-9 * scale:
                continue
            if (a[key] is None) != (b[key] is None) or (a[key] is not None and not close(a[key], b[key], 1e-6)):
                problems.append(f"header {a['id']}: {key} {a[key]} != {b[key]}")
        if a["from"] != b["from"]:
            problems.append(f"header {a['id']}: from {a['from']} != {b['from']}")
        # Mass: intake + source = (supply + what branches draw - spray) + spill; never source and spill both.
        if not close(a["intake"] + a["source"], a["supply"] + drawn[a["id"]] - a["spray"] + a["spill"], 1e-9 * scale):
            problems.append(f"header {a['id']}: mass balance does not close")
        if a["source"] > 1e-9 * scale and a["spill"] > 1e-9 * scale:
            problems.append(f"header {a['id']}: draws and spills at once")
        # The air drawn into it, and its condenser's load from the reference's own formulas.
        if not close(a["air"], b["air"], 1e-8 * scale):
            problems.append(f"header {a['id']}: air {a['air']} != {b['air']}")
        if ("condenser" in a) != ("condenser" in b):
            problems.append(f"header {a['id']}: condenser {a.get('condenser')} != {b.get('condenser')}")
        elif "condenser" in b:
            for key, value in b["condenser"].items():
                tolerance = 1e-8 * scale if key in ("air", "vapour", "condensate") else 1e-6 * max(1, abs(value))
                if not close(a["condenser"][key], value, tolerance):
                    problems.append(f"header {a['id']}: condenser {key} {a['condenser'][key]} != {value}")
    kinds = {"холоднее уставки": "colder", "влажный": "wet", "ниже допустимой": "tMin", "выше допустимой": "tMax",
             "перегрев": "superheatMin", "машинный зал": "toHall"}
    warned = [(w["header"], w.get("group"), w.get("seal"), next(k for words, k in kinds.items() if words in w["text"]))
              for w in solved["warnings"]]
    if warned != [(w.get("header"), w.get("group"), w.get("seal"), w["kind"]) for w in expected["warnings"]]:
        problems.append(f"warnings {warned} != {expected['warnings']}")
    if len(solved.get("orifices", [])) != len(expected.get("orifices", [])):
        problems.append(f"orifices {solved.get('orifices')} != {expected.get('orifices')}")
    for a, b in zip(solved.get("orifices", []), expected.get("orifices", [])):
        if (a["group"], a["chamber"], a["header"]) != (b["group"], b["chamber"], b["header"]):
            problems.append(f"orifice {a} != {b}")
        if not close(a["flow"], b["flow"], 1e-8 * scale) or not close(a["dp"], b["dp"], 1e-8 * max(1, abs(b["dp"]))):
            problems.append(f"orifice {a['group']} {a['chamber']}: {a['flow']}, {a['dp']} != {b['flow']}, {b['dp']}")
    for a, b in zip(solved["seals"], expected["seals"]):
        for key in ("outward", "inward", "air", "toHall"):
            if not close(a[key], b[key], 1e-8 * scale):
                problems.append(f"{a['group']} {a['seal']}: {key} {a[key]} != {b[key]}")
    # F5 over the reference's states shows what the program shows over its own.
    if got != ref.compute(gland.solved_project(project, expected)):
        problems.append("the results over the solved states differ")
    return problems


def with_cases(generator, project):
    """The project at three loads: the inlet pressures scaled, the main header's source a little
    hotter at the lowest, an LP branch's set point changed at the highest."""
    rnd = generator.rnd
    p = json.loads(json.dumps(project))
    cases = []
    for k, load in enumerate((40, 70, 100)):
        scale = load / 100 * rnd.uniform(0.9, 1.1)
        inlets = {g: {seal: {"p": round(state["p"] * scale, 4)} for seal, state in seals.items()}
                  for g, seals in p["inlets"].items()}
        case = {"name": f"{load} %", "load": load, "inlets": inlets}
        headers = {}
        if k == 0 and p["gland"]["headers"][0].get("t"):
            headers["seal"] = {"t": p["gland"]["headers"][0]["t"] + 20}
        lp = next((h for h in p["gland"]["headers"] if h["id"] == "lp"), None)
        if k == 2 and lp and lp.get("desuperheater"):
            headers["lp"] = {"desuperheater": {"t": lp["desuperheater"]["t"] + 5}}
        if headers:
            case["headers"] = headers
        cases.append(case)
    p["cases"] = cases
    return p


def compare_cases(batch, project, path, env):
    """The program's --cases against the separate solve at every case."""
    path.write_text(json.dumps(project, ensure_ascii=False), encoding="utf-8")
    run = subprocess.run([batch, "--cases", "--format", "json", str(path)], capture_output=True, env=env, check=False)
    if run.returncode not in (0, 3):
        return [run.stderr.decode()]
    got = json.loads(run.stdout.decode("utf-8"))
    expected = gland.solve_cases(project)
    problems = []
    for a, b in zip(got["cases"], expected["cases"]):
        if a["converged"] != b["converged"]:
            problems.append(f"case {a['name']}: converged {a['converged']} != {b['converged']}")
        if not (a["converged"] and b["converged"]):
            continue
        scale = max(max(abs(s["outward"]), abs(s["inward"])) for s in b["seals"]) or 1
        for x, y in zip(a["headers"], b["headers"]):
            for key in ("supply", "intake", "source", "spill", "spray", "air"):
                if abs(x[key] - y[key]) > 1e-8 * scale:
                    problems.append(f"case {a['name']} header {x['id']}: {key} {x[key]} != {y[key]}")
            if "condenser" in y and abs(x["condenser"]["heat"] - y["condenser"]["heat"]) > 1e-6 * max(1, abs(y["condenser"]["heat"])):
                problems.append(f"case {a['name']} header {x['id']}: condenser heat {x['condenser']['heat']} != "
                                f"{y['condenser']['heat']}")
        for x, y in zip(a["seals"], b["seals"]):
            for key in ("air", "toHall"):
                if abs(x[key] - y[key]) > 1e-8 * scale:
                    problems.append(f"case {a['name']} {x['group']} {x['seal']}: {key} {x[key]} != {y[key]}")
    for a, b in zip(got["selfSealing"], expected["selfSealing"]):
        if (a["load"] is None) != (b["load"] is None) or (a["load"] is not None and abs(a["load"] - b["load"]) > 1e-6):
            problems.append(f"self-sealing of {a['header']}: {a['load']} != {b['load']}")
    return problems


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
    gland_count = int(os.environ.get("SEALCALC_GLAND_NETWORKS", "8"))
    gland_differing = []
    with tempfile.TemporaryDirectory() as tmp:
        cases = [json.loads(p.read_text(encoding="utf-8")) for p in sorted((ROOT / "examples").glob("*.json"))
                 if not p.name.endswith("expected.json") and "gland" in p.read_text(encoding="utf-8")]
        cases += [generator.gland_project() for _ in range(gland_count)]
        for i, project in enumerate(cases):
            problems = compare_gland(batch, project, pathlib.Path(tmp) / f"gland{i}.json", env)
            if problems:
                gland_differing.append(i)
                print(f"gland network {i} differs:\n{json.dumps(project, ensure_ascii=False)}\n" +
                      "\n".join(problems if isinstance(problems, list) else [problems]))
    print(f"{len(cases)} gland networks (examples and random): {len(gland_differing)} differ")
    # Load cases of some of the random networks, through --cases.
    case_differing = []
    with tempfile.TemporaryDirectory() as tmp:
        for i, project in enumerate(cases[-gland_count:][: max(2, gland_count // 4)]):
            problems = compare_cases(batch, with_cases(generator, project), pathlib.Path(tmp) / f"cases{i}.json", env)
            if problems:
                case_differing.append(i)
                print(f"cases of gland network {i} differ:\n" + "\n".join(problems))
    print(f"{max(2, gland_count // 4)} random networks' load cases: {len(case_differing)} differ")
    sys.exit(1 if differing or gland_differing or case_differing else 0)


if __name__ == "__main__":
    main()
