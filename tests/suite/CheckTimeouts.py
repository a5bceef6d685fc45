#!/usr/bin/python3
"""Every test of the suite has a time-out of its own within the longest any test may ask for,
so a test that hangs fails within minutes instead of holding the whole run.
Usage: CheckTimeouts.py CTEST BUILD_DIR LONGEST_SECONDS"""
import json
import subprocess
import sys

ctest, build_dir, longest = sys.argv[1], sys.argv[2], float(sys.argv[3])
listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=build_dir, check=True,
                         capture_output=True, text=True).stdout
unbounded = []
for test in json.loads(listing)["tests"]:
    timeouts = [p["value"] for p in test.get("properties", []) if p["name"] == "TIMEOUT"]
    if not timeouts or not 0 < float(timeouts[0]) <= longest:
        unbounded.append(f"{test['name']}: {timeouts[0] if timeouts else 'none'}")
for line in unbounded:
    print(line)
sys.exit(1 if unbounded else 0)
