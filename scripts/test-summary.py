#!/usr/bin/env python3
"""One summary of the test suites that scripts/test.sh ran.

Reads the results folder: `suites` (one line per suite: name, exit status, seconds), the page's
Vitest report (page.json) and CTest's JUnit reports (native.xml, window.xml). Prints each suite's
result with its failed tests by name, then the slowest tests of all. Exits 1 when a suite failed,
also one that failed without writing a report (it did not start, or it crashed).
"""
import json
import sys
import xml.etree.ElementTree as ET
from pathlib import Path


def vitest_cases(path):
    report = json.loads(path.read_text())
    for module in report.get("testResults", []):
        file = module["name"].split("/web/", 1)[-1]
        for case in module.get("assertionResults", []):
            yield f"{file} > {case['fullName']}", case["status"], (case.get("duration") or 0) / 1000
        # A file that failed to load has no cases of its own.
        if module.get("status") == "failed" and not module.get("assertionResults"):
            yield file, "failed", 0.0


def ctest_cases(path):
    for case in ET.parse(path).getroot().iter("testcase"):
        if case.find("failure") is not None or case.get("status") == "fail":
            status = "failed"
        elif case.find("skipped") is not None or case.get("status") in ("notrun", "disabled"):
            status = "skipped"
        else:
            status = "passed"
        yield case.get("name"), status, float(case.get("time") or 0)


READERS = {"page": ("page.json", vitest_cases), "native": ("native.xml", ctest_cases),
           "window": ("window.xml", ctest_cases)}


def main(folder):
    folder = Path(folder)
    suites = [line.split() for line in (folder / "suites").read_text().splitlines() if line.strip()]
    failed_any = False
    everything = []
    print("\n== Test summary ==")
    for name, status, seconds in suites:
        report, read = READERS[name]
        cases = []
        problem = None
        try:
            cases = list(read(folder / report))
        except (OSError, ValueError, ET.ParseError) as error:
            problem = f"no readable report ({error.__class__.__name__})"
        failed = [c for c in cases if c[1] == "failed"]
        ok = status == "0" and not failed and problem is None
        failed_any |= not ok
        counts = f"{len(cases)} tests" + (f", {len(failed)} failed" if failed else "")
        verdict = "passed" if ok else "FAILED"
        print(f"{name:<7} {verdict:<7} {counts:<22} {int(seconds):>5} s")
        if problem or (status != "0" and not failed):
            print(f"    exit status {status}; {problem or 'no failed test named'}: see {folder / (name + '.log')}")
        for case in failed:
            print(f"    {case[0]}")
        everything += [(seconds_, name, case) for case, _, seconds_ in cases]
    everything.sort(reverse=True)
    print("\nSlowest tests:")
    for seconds_, suite, case in everything[:10]:
        print(f"  {seconds_:7.1f} s  {suite:<7} {case}")
    total = sum(s for s, _, _ in everything)
    if total > 0:
        by_suite = {}
        for s, suite, case in everything:
            kind = "browser" if suite == "page" and case.startswith("tests/browser/") else suite
            by_suite[kind] = by_suite.get(kind, 0) + s
        shares = ", ".join(f"{k} {v:.0f} s ({100 * v / total:.0f} %)" for k, v in
                           sorted(by_suite.items(), key=lambda kv: -kv[1]))
        print(f"\nTest time by kind (summed over parallel runs): {shares}")
    print("All suites passed." if not failed_any else "Some suites FAILED (above).")
    return 1 if failed_any else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
