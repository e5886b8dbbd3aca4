#!/usr/bin/python3
"""Dumps a timesheet workbook as openpyxl reads it: for each sheet its state, merged ranges,
every non-empty cell with the value's type, the wrapped cells' fonts and the column widths, as
JSON on stdout. The test checks the figures."""
import datetime
import json
import sys

import openpyxl


def kind(v):
    if isinstance(v, bool):
        return "bool"
    if isinstance(v, (int, float)):
        return "number"
    if isinstance(v, (datetime.date, datetime.datetime)):
        return "date"
    return "text"


def main(path):
    wb = openpyxl.load_workbook(path)
    out = {"sheets": wb.sheetnames, "book": {}}
    for ws in wb.worksheets:
        cells = {}
        fonts = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None or c.value == "":
                    continue
                if c.alignment is not None and c.alignment.wrap_text:
                    fonts[c.coordinate] = [c.font.sz or 11, bool(c.font.b)]
                v = c.value
                if isinstance(v, (datetime.date, datetime.datetime)):
                    v = v.isoformat()
                cells[c.coordinate] = [kind(c.value), v]
        out["book"][ws.title] = {
            "state": ws.sheet_state,
            "merges": sorted(str(r) for r in ws.merged_cells.ranges),
            "cells": cells,
            "maxColumn": ws.max_column,
            # the wrapped cells' font size and boldness, and every column's width in characters
            "wrapped": fonts,
            "widths": {openpyxl.utils.get_column_letter(c): w for key, d in ws.column_dimensions.items()
                       if d.width for c in range(d.min or 1, (d.max or d.min or 1) + 1) for w in [d.width]},
            "orientation": ws.page_setup.orientation or "",
            "printTitleRows": ws.print_title_rows or "",
        }
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
