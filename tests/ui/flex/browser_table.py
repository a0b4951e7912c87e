#!/usr/bin/env python3
"""Lays out the trees of browser_cases.txt in headless Chromium and writes the
boxes it computes to browser_boxes.tsv (run once, by hand; CI reads the table).

  tests/ui/flex/browser_table.py [--chromium PATH]

Each box is written as x,y,w,h: its border box relative to the root's, in CSS
pixels as the browser reports them (fractions kept), in pre-order.
"""
import html
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# The engine's defaults, spelled out for the browser.
BASE_CSS = """
body { margin: 0; }
.case { position: absolute; left: 0; }
.case div {
  display: flex; box-sizing: border-box; position: relative; flex-direction: column;
  flex-shrink: 0; align-content: flex-start; min-width: 0; min-height: 0;
  margin: 0; padding: 0; border: 0 solid;
}
"""

SCRIPT = """
const out = [];
for (const c of document.querySelectorAll('.case')) {
  const root = c.firstElementChild;
  const r0 = root.getBoundingClientRect();
  const boxes = [];
  const walk = (e) => {
    const r = e.getBoundingClientRect();
    const hidden = getComputedStyle(e).display === 'none';
    const f = (v) => (Math.round(v * 1000) / 1000).toString();
    boxes.push(hidden ? 'none' : [f(r.left - r0.left), f(r.top - r0.top), f(r.width), f(r.height)].join(','));
    for (const k of e.children) walk(k);
  };
  walk(root);
  out.push(c.dataset.name + '\\t' + boxes.join(';'));
}
const pre = document.createElement('pre');
pre.id = 'boxes';
pre.textContent = out.join('\\n');
document.body.appendChild(pre);
"""


def parse_cases(path):
    cases = []
    stack = []
    for raw in open(path):
        line = raw.rstrip("\n")
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        if line.startswith("case "):
            cases.append((line.split()[1], []))
            stack = []
            continue
        indent = len(line) - len(line.lstrip(" "))
        body = line.strip()
        if not body.startswith("node"):
            sys.exit("bad line: " + line)
        node = {"css": body[4:].strip(), "children": []}
        depth = indent // 2
        del stack[depth:]
        if depth == 0:
            cases[-1][1].append(node)
        else:
            stack[depth - 1]["children"].append(node)
        stack.append(node)
    return cases


def to_html(node):
    inner = "".join(to_html(c) for c in node["children"])
    return '<div style="%s">%s</div>' % (html.escape(node["css"]), inner)


def main():
    chromium = "chromium"
    if "--chromium" in sys.argv:
        chromium = sys.argv[sys.argv.index("--chromium") + 1]
    cases = parse_cases(os.path.join(HERE, "browser_cases.txt"))
    body = []
    for i, (name, roots) in enumerate(cases):
        if len(roots) != 1:
            sys.exit("case %s needs exactly one root" % name)
        body.append('<div class="case" data-name="%s" style="top: %dpx">%s</div>' % (name, i * 400, to_html(roots[0])))
    page = "<!DOCTYPE html><html><head><style>%s</style></head><body>%s<script>%s</script></body></html>" % (
        BASE_CSS, "".join(body), SCRIPT)
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "cases.html")
        open(path, "w").write(page)
        dom = subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + tmp,
                              "--dump-dom", "file://" + path], capture_output=True, text=True, timeout=120).stdout
    m = re.search(r'<pre id="boxes">(.*?)</pre>', dom, re.S)
    if not m:
        sys.exit("the browser gave no boxes")
    rows = html.unescape(m.group(1)).strip().split("\n")
    version = subprocess.run([chromium, "--version"], capture_output=True, text=True).stdout.strip()
    with open(os.path.join(HERE, "browser_boxes.tsv"), "w") as f:
        f.write("# Written by browser_table.py from browser_cases.txt (%s); do not edit.\n" % version)
        for row in rows:
            f.write(row + "\n")
    print("%d cases" % len(rows))


if __name__ == "__main__":
    main()
