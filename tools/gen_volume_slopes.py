#!/usr/bin/python3
"""Writes tests/data/volume_slopes.csv: specific volume and its slope against pressure at fixed
enthalpy, (dv/dp)_h, from Debian's python3-iapws (run with Debian's own /usr/bin/python3).

Each state is computed forward from (p, T) by iapws' IAPWS97, so that no backward equation enters
the reference; h is that state's enthalpy, and
    (dv/dp)_h = (dv/dp)_T - (dv/dT)_p (dh/dp)_T / (dh/dT)_p
with each partial a central difference of iapws' forward functions over 1e-6 of p or T (good to
about 1e-9), or over 1e-4 for a liquid, whose tiny change of v a finer step loses to rounding. iapws' own derivative("v", "P", "h") disagrees with this and with the perfect-gas limit
(-v/p) by 2 % to a factor of 4, so it is not used.
Columns: name, p MPa, h kJ/kg, v m³/kg, (dv/dp)_h m³/kg per MPa, region."""
import csv
import pathlib

from iapws import IAPWS97

STATES = [  # name, p MPa, T K
    ("r2-suction", 0.097, 380.0),
    ("r2-seal-header", 0.103, 423.15),
    ("r2-vacuum", 0.004, 320.0),
    ("r2-lp", 0.5, 450.0),
    ("r2-ip", 3.0, 703.15),
    ("r2-hp", 12.0, 793.15),
    ("r2-near-dome", 1.0, 454.0),
    ("r1-cold", 0.1, 300.0),
    ("r1-feed", 10.0, 500.0),
    ("r5-hot", 5.0, 1500.0),
    ("r3", 25.0, 650.0),
]

rows = []
for name, p, T in STATES:
    s = IAPWS97(P=p, T=T)
    step = 1e-4 if s.region == 1 else 1e-6
    dp, dT = p * step, T * step
    up, down, hot, cold = (IAPWS97(P=p + dp, T=T), IAPWS97(P=p - dp, T=T),
                           IAPWS97(P=p, T=T + dT), IAPWS97(P=p, T=T - dT))
    dvdp = (up.v - down.v) / (2 * dp)
    dvdT = (hot.v - cold.v) / (2 * dT)
    dhdp = (up.h - down.h) / (2 * dp)
    dhdT = (hot.h - cold.h) / (2 * dT)
    rows.append([name, repr(p), repr(s.h), repr(s.v), repr(dvdp - dvdT * dhdp / dhdT), s.region])
out = pathlib.Path(__file__).resolve().parent.parent / "tests" / "data" / "volume_slopes.csv"
with out.open("w", newline="") as f:
    w = csv.writer(f)
    w.writerow(["name", "p_MPa", "h_kJkg", "v_m3kg", "dvdp_h", "region"])
    w.writerows(rows)
print(out)
