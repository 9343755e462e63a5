#!/usr/bin/env python3
"""Writes the user's guide of the program folder, 使用指南.html, from the
guide at the top of the README (between its two guide markers), so that
both say the same. The pictures are embedded, so that the page is one file.

    makeguide.py README.md OUTPUT.html
"""
import base64
import html
import pathlib
import re
import sys

import markdown

START = re.compile(r"<!-- guide:[^\n]*-->\n")
END = "<!-- guide: end -->"

PAGE = """<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>{title}</title>
<style>
body {{ font-family: "Microsoft YaHei", "SimSun", sans-serif; max-width: 60em; margin: 2em auto;
       padding: 0 1em; color: rgb(59, 90, 130); background: rgb(217, 231, 247); line-height: 1.6; }}
h2 {{ border-bottom: 2px solid rgb(136, 163, 205); }}
code {{ background: white; padding: 0 0.2em; }}
img {{ max-width: 100%; border: 1px solid rgb(136, 163, 205); }}
</style>
</head>
<body>
{body}
</body>
</html>
"""


def guide_of(readme: str) -> str:
    start = START.search(readme)
    end = readme.find(END)
    if not start or end < start.end():
        sys.exit("makeguide: the README has no guide between its markers")
    return readme[start.end():end]


def embed_pictures(body: str, folder: pathlib.Path) -> str:
    def embed(match):
        path = folder / html.unescape(match.group(1))
        if not path.is_file():
            sys.exit(f"makeguide: the guide's picture {path} is missing")
        data = base64.b64encode(path.read_bytes()).decode("ascii")
        return f'src="data:image/png;base64,{data}"'

    return re.sub(r'src="([^"]+\.png)"', embed, body)


def main() -> None:
    if len(sys.argv) != 3:
        sys.exit("usage: makeguide.py README.md OUTPUT.html")
    readme = pathlib.Path(sys.argv[1])
    text = guide_of(readme.read_text(encoding="utf-8"))
    title = re.search(r"^## (.+)$", text, re.MULTILINE)
    body = markdown.markdown(text, extensions=["tables"], output_format="html")
    body = embed_pictures(body, readme.parent)
    page = PAGE.format(title=html.escape(title.group(1) if title else "使用指南"), body=body)
    pathlib.Path(sys.argv[2]).write_text(page, encoding="utf-8", newline="\n")


if __name__ == "__main__":
    main()
