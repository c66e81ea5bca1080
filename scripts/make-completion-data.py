#!/usr/bin/python3
"""Turns maintained, machine-readable web data into the completion data of the editors.

Sources (fetched with npm into a temporary folder, never at build time):
  @vscode/web-custom-data  HTML elements, their attributes and fixed attribute values (MIT)
  html-void-elements       elements without an end tag (MIT)
  mdn-data                 CSS properties and their value syntaxes (CC0-1.0)

Usage: scripts/make-completion-data.py [NODE_MODULES]
Without NODE_MODULES the packages are installed with npm into a temporary folder. The result
is written to resources/completion/html-css.json beside this script's repository.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

PACKAGES = ["@vscode/web-custom-data@0.6.3", "html-void-elements@3.0.0", "mdn-data@2.39.0"]
HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT = os.path.join(HERE, "..", "resources", "completion", "html-css.json")


def load_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def void_elements(modules):
    # The package is an ES module holding one array literal of quoted names.
    with open(os.path.join(modules, "html-void-elements", "index.js"), encoding="utf-8") as f:
        source = f.read()
    array = source[source.index("[") : source.index("]") + 1]
    return sorted(set(re.findall(r"'([a-z0-9]+)'", array)))


def html_data(modules):
    data = load_json(os.path.join(modules, "@vscode", "web-custom-data", "data", "browsers.html-data.json"))
    value_sets = {s["name"]: [v["name"] for v in s["values"]] for s in data["valueSets"]}

    def attributes(entries, fallback):
        result = {}
        for a in entries:
            values = value_sets.get(a.get("valueSet", ""), fallback.get(a["name"], []))
            result[a["name"]] = values
        return result

    global_attributes = attributes(data["globalAttributes"], {})
    elements = {}
    for tag in data["tags"]:
        # An element's own attribute without values takes those of the global one of its name.
        elements[tag["name"]] = attributes(tag.get("attributes", []), global_attributes)
    return elements, global_attributes


class CssKeywords:
    """The keywords a CSS value syntax (mdn-data's value definition syntax) accepts."""

    TOKEN = re.compile(r"<[^>]*>|[A-Za-z][A-Za-z0-9-]*\(?|\S")

    def __init__(self, properties, syntaxes):
        self.properties = properties
        self.syntaxes = syntaxes
        self.cache = {}

    def of_syntax(self, syntax, seen):
        words = set()
        depth = 0  # inside a function's arguments: its keywords belong to the function
        for token in self.TOKEN.findall(syntax):
            if token.endswith("("):
                depth += 1
            elif token == ")":
                depth = max(0, depth - 1)
            elif depth:
                continue
            elif token.startswith("<"):
                words |= self.of_reference(token[1:-1], seen)
            elif re.fullmatch(r"[A-Za-z][A-Za-z0-9-]*", token):
                words.add(token)
        return words

    def of_reference(self, reference, seen):
        name = re.sub(r"\s*\[.*\]$", "", reference.strip())  # "<length [0,∞]>"
        if name.startswith("'") and name.endswith("'"):
            key, table = "p:" + name[1:-1], self.properties
            entry = table.get(name[1:-1])
        else:
            key, table = "s:" + name, self.syntaxes
            entry = table.get(name)
            if entry is None and name.endswith("()"):
                return set()
        if entry is None or key in seen:
            return set()
        if key not in self.cache:
            self.cache[key] = self.of_syntax(entry["syntax"], seen | {key})
        return self.cache[key]


def css_data(modules):
    base = os.path.join(modules, "mdn-data", "css")
    properties = load_json(os.path.join(base, "properties.json"))
    syntaxes = load_json(os.path.join(base, "syntaxes.json"))
    keywords = CssKeywords(properties, syntaxes)
    result = {}
    for name, entry in properties.items():
        if entry.get("status") == "obsolete" or name.startswith("--"):
            continue
        result[name] = sorted(keywords.of_syntax(entry["syntax"], {"p:" + name}), key=lambda word: (word.lower(), word))
    return result


def package_version(modules, name):
    return load_json(os.path.join(modules, *name.split("/"), "package.json"))["version"]


def build(modules):
    elements, global_attributes = html_data(modules)
    data = {
        "sources": {
            name: package_version(modules, name)
            for name in ("@vscode/web-custom-data", "html-void-elements", "mdn-data")
        },
        "elements": elements,
        "globalAttributes": global_attributes,
        "voidElements": void_elements(modules),
        "cssProperties": css_data(modules),
    }
    os.makedirs(os.path.dirname(OUTPUT), exist_ok=True)
    with open(OUTPUT, "w", encoding="utf-8", newline="\n") as f:
        json.dump(data, f, ensure_ascii=False, sort_keys=True, separators=(",", ":"))
        f.write("\n")


def main():
    if len(sys.argv) > 1:
        build(sys.argv[1])
        return
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["npm", "install", "--no-save", "--ignore-scripts", "--prefix", folder, *PACKAGES],
                       check=True)
        build(os.path.join(folder, "node_modules"))


if __name__ == "__main__":
    main()
