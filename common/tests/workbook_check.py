#!/usr/bin/python3
"""Reads back the workbooks that tst_workbook writes, with openpyxl as the independent reader.

Usage: workbook_check.py <case> <file> [more files]
Exits 0 when every check of the case holds; prints what differs otherwise.
"""
import datetime
import posixpath
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

import openpyxl
from openpyxl.utils import get_column_letter

failures = []


def expect(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


def expect_true(what, cond):
    if not cond:
        failures.append(what)


def merges(ws):
    return sorted(str(r) for r in ws.merged_cells.ranges)


def width(ws, letter):
    """Width of a column, also when it stands in a group of equal columns."""
    col = openpyxl.utils.column_index_from_string(letter)
    for dim in ws.column_dimensions.values():
        if dim.min is not None and dim.min <= col <= dim.max:
            return dim.width
    return None


def rgb(color):
    return None if color is None else color.rgb


def check_values(path):
    wb = openpyxl.load_workbook(path)
    ws = wb["Лист1"]
    expect("A1 text", ws["A1"].value, "Привет, мир")
    expect("A1 type", ws["A1"].data_type, "s")
    expect("A2 number", ws["A2"].value, 3.25)
    expect("A3 int", ws["A3"].value, 42)
    expect("A4 date", ws["A4"].value, datetime.datetime(2024, 3, 15))
    expect("A4 format", ws["A4"].number_format, "dd.mm.yyyy")
    expect("A5 datetime", ws["A5"].value, datetime.datetime(2024, 3, 15, 8, 30))
    expect("A5 format", ws["A5"].number_format, "dd.mm.yyyy hh:mm")
    expect("A6 bool", ws["A6"].value, True)
    expect("A7 formula", ws["A7"].value, "=SUM(A2:A3)")
    expect("A8 apostrophe text", ws["A8"].value, "00123")
    expect("A8 type", ws["A8"].data_type, "s")
    expect("A8 quote prefix", ws["A8"].quotePrefix, True)
    expect("A9 digits stay text", ws["A9"].value, "123")
    expect("A10 empty text", ws["A10"].value, None)
    expect("A11 line break", ws["A11"].value, "первая\nвторая")
    expect("A12 special characters", ws["A12"].value, 'a<b & "c" > d')
    expect("A13 error", ws["A13"].value, "#N/A")
    expect("B1 overwritten", ws["B1"].value, 2)
    expect_true("recalculation on opening", wb.calculation.fullCalcOnLoad)


def check_block(path):
    wb = openpyxl.load_workbook(path)
    ws = wb["Tab"]
    expect("B4", ws["B4"].value, "Иванов И.И.")
    expect("C4", ws["C4"].value, 8)
    expect("D4 apostrophe", ws["D4"].value, "0042")
    expect("E4 formula", ws["E4"].value, "=C4*2")
    expect("B5 empty", ws["B5"].value, None)
    expect("C6", ws["C6"].value, 7.5)
    # the template row's formats stay under the block
    for cell in ("B4", "C5", "E6"):
        expect(f"{cell} bold from template", ws[cell].font.b, True)
        expect(f"{cell} fill from template", rgb(ws[cell].fill.fgColor), "FFCCFFCC")
    expect("A4 untouched", ws["A4"].value, "keep")
    expect("F4 untouched", ws["F4"].value, "right")


def check_formats(path):
    wb = openpyxl.load_workbook(path)
    ws = wb["Формат"]
    expect("merge", merges(ws), ["A1:C1", "E5:E8"])
    expect("A1 bold", ws["A1"].font.b, True)
    expect("A1 horizontal", ws["A1"].alignment.horizontal, "center")
    expect("A2 italic", ws["A2"].font.i, True)
    expect("A2 size", ws["A2"].font.sz, 14)
    expect("A2 colour index 3", rgb(ws["A2"].font.color), "FFFF0000")
    expect("A3 fill 35", rgb(ws["A3"].fill.fgColor), "FFCCFFCC")
    expect("A3 fill solid", ws["A3"].fill.fill_type, "solid")
    expect("B3 fill 38", rgb(ws["B3"].fill.fgColor), "FFFF99CC")
    expect("C3 fill 15", rgb(ws["C3"].fill.fgColor), "FFC0C0C0")
    for cell in ("A4", "B4", "C5"):
        b = ws[cell].border
        expect(f"{cell} border", (b.left.style, b.right.style, b.top.style, b.bottom.style), ("thin",) * 4)
    b = ws["A7"].border
    expect("A7 weight 3", (b.left.style, b.top.style), ("medium", "medium"))
    expect("A7 vertical centre", ws["A7"].alignment.vertical, "center")
    expect("A7 wrap", ws["A7"].alignment.wrap_text, True)
    expect("B7 left", ws["B7"].alignment.horizontal, "left")
    expect("B8 vertical top", ws["B8"].alignment.vertical, "top")
    expect("B9 vertical bottom", ws["B9"].alignment.vertical, "bottom")
    expect("D2 hours format", ws["D2"].number_format, "[h]:mm:ss;@")
    expect("A width 3.57", round(width(ws, "A"), 4), 4.2812)
    expect("G width 34.68", round(width(ws, "G"), 2), 35.39)
    expect_true("autofit widened F", width(ws, "F") > 20)
    expect_true("autofit narrowed H", width(ws, "H") < 6)
    expect("row 3 height", ws.row_dimensions[3].height, 44)
    expect("A10 font colour rgb", rgb(ws["A10"].font.color), "FF123456")
    expect("A10 fill rgb", rgb(ws["A10"].fill.fgColor), "FFABCDEF")
    expect("A11 no fill", ws["A11"].fill.fill_type, None)
    expect("A11 not bold", ws["A11"].font.b, False)
    ps = ws.page_setup
    expect("orientation", ps.orientation, "landscape")
    expect("paper", ps.paperSize, 9)
    expect("left margin", round(ws.page_margins.left, 4), 0.25)
    expect("top margin", round(ws.page_margins.top, 4), 0.5)
    expect("print titles", ws.print_title_rows, "$1:$6")
    expect("right header", ws.oddHeader.right.text, "Стр. &P из &N")
    expect("headings", ws.print_options.headings, True)
    expect("hidden sheet", wb["Скрытый"].sheet_state, "hidden")
    expect("visible sheet", ws.sheet_state, "visible")
    expect("fit to page", ws.sheet_properties.pageSetUpPr.fitToPage, True)
    expect("fit width", ps.fitToWidth, 1)
    expect("fit height", ps.fitToHeight, 0)


def check_copy(path):
    wb = openpyxl.load_workbook(path)
    ws = wb["Tab"]
    expect("merges", merges(ws), ["A10:A11", "A12:A13", "A7:A8", "B1:C1"])
    expect("A7 value", ws["A7"].value, "Блок")
    expect("B7 formula moved", ws["B7"].value, "=C7*2")
    expect("B12 formula moved", ws["B12"].value, "=C12*2")
    expect("B8 absolute kept", ws["B8"].value, "=$C$1+C8")
    expect("A7 bold", ws["A7"].font.b, True)
    expect("C8 fill", rgb(ws["C8"].fill.fgColor), "FFFFFF99")
    expect("C8 border", ws["C8"].border.bottom.style, "medium")
    expect("row 7 height", ws.row_dimensions[7].height, 30)
    expect("row 13 height", ws.row_dimensions[13].height, 22.5)
    expect("D7 cleared by the copy", ws["D7"].value, None)
    expect("E7 outside kept", ws["E7"].value, "outside")
    expect("header row untouched", ws["B1"].value, "Шапка")
    form = wb["Form"]
    expect("source kept", form["A1"].value, "Блок")
    expect("source merge kept", merges(form), ["A1:A2"])
    expect("overlap copy", ws["A20"].value, 1)
    expect("overlap copy shifted", [ws[f"A{r}"].value for r in range(20, 25)], [1, 1, 2, 3, None])


def check_rows(path):
    wb = openpyxl.load_workbook(path)
    ws = wb["Data"]
    expect("column A", [ws[f"A{r}"].value for r in range(1, 8)], ["head", 1, None, None, 2, 3, 4])
    expect("B3 format from above", ws["B3"].font.b, True)
    expect("row 3 height from above", ws.row_dimensions[3].height, 20)
    expect("row 5 height moved", ws.row_dimensions[5].height, 25)
    expect("merges", merges(ws), ["C2:C7", "D8:D9"])
    expect("sum expanded", ws["A10"].value, "=SUM(A2:A7)")
    expect("ref below moved", ws["B10"].value, "=A7*2")
    expect("ref above kept", ws["B11"].value, "=A1")
    expect("deleted ref", ws["B12"].value, "=#REF!+1")
    expect("whole column untouched", ws["B13"].value, "=SUM(A:A)")
    expect("other sheet ref", wb["Other"]["A1"].value, "=Data!A7+'Data'!$A$5")
    expect("other sheet own ref", wb["Other"]["A2"].value, "=A3")
    expect("print titles moved", ws.print_title_rows, "$1:$5")


def check_columns(path):
    wb = openpyxl.load_workbook(path)
    ws = wb["Data"]
    expect("row 1", [ws.cell(1, c).value for c in range(1, 8)], ["a", None, None, "b", "c", "e", None])
    expect("C width from left", round(width(ws, "C"), 2), round(width(ws, "A"), 2))
    expect("D width moved", round(width(ws, "D"), 4), 20.7109)
    expect("B1 format from left", rgb(ws["B1"].fill.fgColor), "FFCCFFCC")
    expect("merges", merges(ws), ["A3:E3"])
    expect("formula", ws["A5"].value, "=SUM(A1:F1)+E2+#REF!")
    expect("column range", ws["A6"].value, "=COUNTA(D:E)")


def check_picture(path):
    z = zipfile.ZipFile(path)
    names = z.namelist()
    ns = {"r": "http://schemas.openxmlformats.org/package/2006/relationships"}
    sheet_rels = ET.fromstring(z.read("xl/worksheets/_rels/sheet1.xml.rels"))
    drawing_target = None
    for rel in sheet_rels.findall("r:Relationship", ns):
        if rel.get("Type").endswith("/drawing"):
            drawing_target = rel.get("Target")
    expect_true("sheet has a drawing", drawing_target is not None)
    drawing_part = "xl/drawings/" + drawing_target.split("/")[-1]
    expect_true("drawing part exists", drawing_part in names)
    d = ET.fromstring(z.read(drawing_part))
    xdr = "{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}"
    anchors = d.findall(xdr + "oneCellAnchor")
    expect("pictures", len(anchors), 2)
    a = anchors[0]
    expect("column", a.find(xdr + "from/" + xdr + "col").text, "6")
    expect("row", a.find(xdr + "from/" + xdr + "row").text, "3")
    expect("width EMU", a.find(xdr + "ext").get("cx"), str(round(150 * 12700)))
    expect("height EMU", a.find(xdr + "ext").get("cy"), str(187 * 12700))
    drels = ET.fromstring(z.read("xl/drawings/_rels/" + drawing_part.split("/")[-1] + ".rels"))
    targets = [r.get("Target") for r in drels.findall("r:Relationship", ns)]
    expect("image parts", len(targets), 2)
    for t in targets:
        expect_true(f"image {t} stored", "xl/media/" + t.split("/")[-1] in names)
    types = z.read("[Content_Types].xml").decode()
    expect_true("jpeg content type", 'Extension="jpeg"' in types)
    expect_true("drawing content type", "drawing+xml" in types)
    wb = openpyxl.load_workbook(path)
    expect("cells beside", wb.active["A4"].value, "Фото")


def check_template(path):
    wb = openpyxl.load_workbook(path)
    ws = wb["Tab"]
    expect("kept header", ws["A1"].value, "Табель учета")
    expect("kept merge", "A1:F1" in merges(ws), True)
    expect("kept font", ws["A1"].font.name, "Arial")
    expect("kept bold", ws["A1"].font.b, True)
    expect("kept width", round(width(ws, "B"), 2), 30.0)
    expect("kept defined name", "Итого" in wb.defined_names, True)
    expect("kept orientation", ws.page_setup.orientation, "landscape")
    expect("kept formula", ws["D3"].value, "=SUM(D4:D10)")
    expect("written", ws["B4"].value, "Петров П.П.")
    expect("written number", ws["D4"].value, 12.5)
    expect("template fill under written cell", rgb(ws["B4"].fill.fgColor), "00FFFF00")
    expect("second sheet", wb["Error"]["A1"].value, "Список ошибок при составлении табеля")
    expect("form hidden", wb["Form"].sheet_state, "hidden")
    expect("comment-free", ws["C4"].value, "старый текст")


def make_template(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Tab"
    ws["A1"] = "Табель учета"
    ws["A1"].font = openpyxl.styles.Font(name="Arial", bold=True, size=14)
    ws.merge_cells("A1:F1")
    ws.column_dimensions["B"].width = 30
    ws["D3"] = "=SUM(D4:D10)"
    ws["C4"] = "старый текст"
    ws["B4"].fill = openpyxl.styles.PatternFill("solid", fgColor="FFFF00")
    ws.page_setup.orientation = "landscape"
    from openpyxl.workbook.defined_name import DefinedName
    wb.defined_names.append(DefinedName("Итого", attr_text="Tab!$D$3"))
    wb.create_sheet("Error")
    wb.create_sheet("Form")
    wb.save(path)


def make_general_164(path):
    """A workbook as LibreOffice saves it: "General" under a format id of its own (164)."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Tab"
    ws["A1"] = "Дата"
    ws["B2"].font = openpyxl.styles.Font(bold=True)
    wb.save(path)
    with zipfile.ZipFile(path) as z:
        parts = {n: z.read(n) for n in z.namelist()}
    styles = parts["xl/styles.xml"].decode()
    styles = styles.replace('numFmtId="0"', 'numFmtId="164"')
    head = styles.index(">", styles.index("<styleSheet")) + 1
    styles = styles[:head] + '<numFmts count="1"><numFmt numFmtId="164" formatCode="General"/></numFmts>' + styles[head:]
    parts["xl/styles.xml"] = styles.encode()
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for n, data in parts.items():
            z.writestr(n, data)


def check_general_164(path):
    ws = openpyxl.load_workbook(path)["Tab"]
    expect("date in a styled cell", ws["B2"].value, datetime.datetime(2024, 3, 15))
    expect("its format", ws["B2"].number_format, "dd.mm.yyyy")
    expect("kept bold", ws["B2"].font.b, True)
    expect("date in a plain cell", ws["A5"].number_format, "dd.mm.yyyy hh:mm")


def make_anchored(path):
    """A sheet with everything that stands at addresses besides the cells."""
    from openpyxl.comments import Comment
    from openpyxl.formatting.rule import CellIsRule, FormulaRule
    from openpyxl.styles import PatternFill
    from openpyxl.worksheet.datavalidation import DataValidation
    from openpyxl.worksheet.table import Table, TableStyleInfo
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Data"
    for c, name in enumerate(["Таб", "ФИО", "Часы", "Отдел"], start=1):
        ws.cell(3, c, name)
    for r in range(4, 11):
        ws.cell(r, 1, r)
        ws.cell(r, 2, f"n{r}")
        ws.cell(r, 3, r * 2)
        ws.cell(r, 4, "x")
    t = Table(displayName="Staff", ref="A3:D10")
    t.tableStyleInfo = TableStyleInfo(name="TableStyleMedium9", showRowStripes=True)
    ws.add_table(t)
    red = PatternFill("solid", fgColor="FFC7CE")
    ws.conditional_formatting.add("B5:B10", CellIsRule(operator="greaterThan", formula=["5"], fill=red))
    ws.conditional_formatting.add("C5:C10", FormulaRule(formula=["$C5>10"], fill=red))
    dv = DataValidation(type="list", formula1='"1,2,3"')
    dv.add("C5:C10")
    ws.add_data_validation(dv)
    dv2 = DataValidation(type="list", formula1='"a,b"')
    dv2.add("D20")
    ws.add_data_validation(dv2)
    ws["B6"].comment = Comment("заметка", "Кадры")
    ws["E12"].comment = Comment("вторая", "Кадры")
    for r in range(2, 9):
        ws.cell(r, 6, r)
        ws.cell(r, 7, -r)
    ws.auto_filter.ref = "F2:G8"
    ws["E14"] = "=SUM(C4:C10*2)"
    ws.formula_attributes["E14"] = {"t": "array", "ref": "E14"}
    ws["H1"] = "=C4:C5*2"
    ws.formula_attributes["H1"] = {"t": "array", "ref": "H1:H2"}
    wb.save(path)


def check_anchored(path):
    wb = openpyxl.load_workbook(path)
    ws = wb["Data"]
    table = ws.tables["Staff"]
    expect("table", table.ref, "A3:D11")
    names = [c.name for c in table.tableColumns]
    expect("table columns", len(names), 4)
    expect("table headers", [ws.cell(3, c).value for c in range(1, 5)], names)
    expect("new column's name", names[0] == "Таб" and names[2:] == ["ФИО", "Часы"], True)
    cfs = sorted((str(cf.sqref), [r.formula for r in cf.rules]) for cf in ws.conditional_formatting)
    expect("conditional formats", cfs, [("C7:C11", [["5"]]), ("D7:D11", [["$D7>10"]])])
    expect("validations", [str(d.sqref) for d in ws.data_validations.dataValidation], ["D7:D11"])
    expect("comment kept", ws["E13"].comment.text if ws["E13"].comment else None, "вторая")
    expect("deleted comment", [c.coordinate for row in ws.iter_rows() for c in row if c.comment], ["E13"])
    expect("autofilter", ws.auto_filter.ref, "F2:G9")
    expect("array formula", (ws["E15"].value, ws.formula_attributes.get("E15")),
           ("=SUM(D6:D11*2)", {"t": "array", "ref": "E15"}))
    expect("array of two cells", (ws["H1"].value, ws.formula_attributes.get("H1")),
           ("=D6:D7*2", {"t": "array", "ref": "H1:H2"}))
    z = zipfile.ZipFile(path)
    xdr = "{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}"
    drawings = [n for n in z.namelist() if n.startswith("xl/drawings/drawing")]
    expect("one drawing", len(drawings), 1)
    anchors = [a for a in ET.fromstring(z.read(drawings[0]))]
    expect("one picture", len(anchors), 1)
    frm = anchors[0].find(xdr + "from")
    expect("picture moved", (frm.find(xdr + "row").text, frm.find(xdr + "col").text), ("10", "2"))
    vml = [n for n in z.namelist() if n.endswith(".vml")]
    expect("note shapes", len(vml), 1)
    text = z.read(vml[0]).decode()
    expect("one note shape", text.count('ObjectType="Note"'), 1)
    expect_true("note at E13", re.search(r"<\w+:Row>12</\w+:Row>", text) and re.search(r"<\w+:Column>4</\w+:Column>", text))


def check_escapes(path):
    z = zipfile.ZipFile(path)
    strings = z.read("xl/sharedStrings.xml").decode()
    expect_true("literal escape written escaped", "_x005F_x0041_" in strings)
    ws = openpyxl.load_workbook(path).active
    expect("literal escape", ws["A1"].value, "код _x0041_ как есть")
    expect("long text cut", len(ws["A2"].value), 32767)


def check_cyrillic(path):
    wb = openpyxl.load_workbook(path)
    expect("sheet names", wb.sheetnames, ["Сводка", "Табель за март", "Лист 2"])
    ws = wb["Табель за март"]
    expect("text", ws["A1"].value, "Ёжик в тумане: «цитата» — тире, №5")
    expect("formula to renamed sheet", wb["Сводка"]["A1"].value, "='Табель за март'!A1")
    expect("formula to quoted sheet", wb["Сводка"]["A2"].value, "='Лист 2'!B2*2")
    expect("Ukrainian", wb["Лист 2"]["B1"].value, "Перелік помилок, що виникли")


def check_sheets(path):
    wb = openpyxl.load_workbook(path)
    expect("order", wb.sheetnames, ["B1", "Tab", "B2", "Error"])
    expect("titles stay with Tab", wb["Tab"].print_title_rows, "$1:$6")
    expect("titles of B1", wb["B1"].print_title_rows, "$1:$2")
    expect("B2 without titles", wb["B2"].print_title_rows, None)
    expect("active sheet visible", wb.active.title, "B1")


def check_manyparts(path):
    z = zipfile.ZipFile(path)
    expect("damaged parts", z.testzip(), None)
    expect("pictures", len([n for n in z.namelist() if n.startswith("xl/media/")]), 2)
    for info in z.infolist():
        picture = info.filename.endswith((".png", ".jpeg", ".jpg"))
        want = zipfile.ZIP_STORED if picture else zipfile.ZIP_DEFLATED
        expect(f"method of {info.filename}", info.compress_type, want)
    wb = openpyxl.load_workbook(path, read_only=True)
    expect("sheets", wb.sheetnames, [f"Лист {s}" for s in range(1, 41)])
    for s in range(1, 41):
        want = 20000 if s == 7 else 0 if s == 13 else s * 3
        got = [(r[0], r[1]) for r in wb[f"Лист {s}"].iter_rows(values_only=True) if r and r[0] is not None]
        expect(f"rows of sheet {s}", len(got), want)
        bad = [r for i, r in enumerate(got, 1) if r != (f"Лист {s}, строка {i}", s * 100000 + i)]
        expect(f"wrong rows of sheet {s}", bad[:3], [])


OD_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"


def add_relationship(parts, rels, rid, rel_type, target):
    parts[rels] = parts[rels].replace(
        b"</Relationships>",
        f'<Relationship Id="{rid}" Type="{rel_type}" Target="{target}"/></Relationships>'.encode())


def make_background(path, source, background, huge):
    """A template from `source` whose first sheet has a background picture, with custom XML,
    a thumbnail and a drawing's picture of `huge` bytes beside it."""
    src = zipfile.ZipFile(source)
    parts = {n: src.read(n) for n in src.namelist()}
    with open(background, "rb") as f:
        parts["xl/media/background.png"] = f.read()
    add_relationship(parts, "xl/worksheets/_rels/sheet1.xml.rels", "rIdBg", OD_REL + "image",
                     "../media/background.png")
    sheet = parts["xl/worksheets/sheet1.xml"]
    at = sheet.index(b"/>", sheet.index(b"<drawing ")) + 2
    parts["xl/worksheets/sheet1.xml"] = sheet[:at] + b'<picture r:id="rIdBg"/>' + sheet[at:]
    parts["customXml/item1.xml"] = b"<a>" + b" " * 1000 + b"</a>"
    add_relationship(parts, "xl/_rels/workbook.xml.rels", "rIdC1", OD_REL + "customXml",
                     "../customXml/item1.xml")
    parts["docProps/thumbnail.jpeg"] = b"not a picture"
    add_relationship(parts, "_rels/.rels", "rIdT",
                     "http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail",
                     "docProps/thumbnail.jpeg")
    parts["xl/media/huge.png"] = b"x" * int(huge)
    add_relationship(parts, "xl/drawings/_rels/drawing1.xml.rels", "rIdH", OD_REL + "image",
                     "../media/huge.png")
    types = parts["[Content_Types].xml"]
    if b'Extension="jpeg"' not in types:
        types = types.replace(b"</Types>", b'<Default Extension="jpeg" ContentType="image/jpeg"/></Types>')
    parts["[Content_Types].xml"] = types
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as dst:
        for n, b in parts.items():
            dst.writestr(n, b)


def check_package(z):
    """Every relationship leads to a part the package holds, every part has a content type."""
    names = set(z.namelist())
    types = ET.fromstring(z.read("[Content_Types].xml"))
    defaults = {t.get("Extension").lower() for t in types if t.tag.endswith("Default")}
    overrides = {t.get("PartName").lstrip("/") for t in types if t.tag.endswith("Override")}
    for name in names:
        if name.endswith(".rels"):
            source_dir = posixpath.dirname(posixpath.dirname(name))
            for r in ET.fromstring(z.read(name)):
                if r.get("TargetMode") == "External":
                    continue
                target = r.get("Target")
                part = target.lstrip("/") if target.startswith("/") else posixpath.normpath(
                    posixpath.join(source_dir, target))
                expect_true(f"{name}: {r.get('Id')} leads to {part}, which the package holds", part in names)
        elif name != "[Content_Types].xml":
            ext = name.rsplit(".", 1)[-1].lower()
            expect_true(f"{name} has a content type", name in overrides or ext in defaults)
    for part in overrides:
        expect_true(f"content type of {part}, which the package holds", part in names)


def check_background(path):
    openpyxl.load_workbook(path)
    z = zipfile.ZipFile(path)
    names = set(z.namelist())
    for gone in ("customXml/item1.xml", "docProps/thumbnail.jpeg", "xl/media/huge.png"):
        expect_true(f"{gone} left out", gone not in names)
    sheet = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
    pic = sheet.find("{http://schemas.openxmlformats.org/spreadsheetml/2006/main}picture")
    expect_true("the sheet keeps its background", pic is not None)
    if pic is not None:
        rid = pic.get("{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id")
        rels = ET.fromstring(z.read("xl/worksheets/_rels/sheet1.xml.rels"))
        targets = [r.get("Target") for r in rels if r.get("Id") == rid]
        expect("relationships of the background", len(targets), 1)
        if targets:
            part = posixpath.normpath(posixpath.join("xl/worksheets", targets[0]))
            png = z.read(part) if part in names else b""
            # the template's background is a PNG of 64 x 64 pixels
            expect("the background picture", (png[:8], png[16:24]),
                   (b"\x89PNG\r\n\x1a\n", (64).to_bytes(4, "big") * 2))
    expect_true("the drawing's own picture stays", "xl/media/image1.png" in names)
    check_package(z)


def check_readable(path):
    wb = openpyxl.load_workbook(path)
    expect_true(f"{path} has sheets", len(wb.sheetnames) > 0)


lo_seen = set()


def check_script(path):
    wb = openpyxl.load_workbook(path)
    expect("sheets", wb.sheetnames, ["Tab", "Error", "Form"])
    expect("hidden", wb["Form"].sheet_state, "hidden")
    ws = wb["Tab"]
    expect("text keeps what follows", ws["A1"].value,
           "Табель учета рабочего времени   # a comment after a text is part of the text? no: texts keep it")
    expect("line break", ws["A2"].value, "первая\nвторая")
    expect("number", ws["B2"].value, 12.5)
    expect("formula", ws["D3"].value, "=SUM(D4:D10)")
    expect("format", ws["D3"].number_format, "[h]:mm:ss;@")
    expect("merge", merges(ws), ["A1:F1"])
    expect("bold", ws["A1"].font.b, True)
    expect("size", ws["A1"].font.sz, 14)
    expect("italic", ws["A2"].font.i, True)
    expect("colour index", rgb(ws["A2"].font.color), "FFFF0000")
    expect("colour rgb", rgb(ws["B2"].font.color), "FF336699")
    expect("fill index", rgb(ws["B5"].fill.fgColor), "FFC0C0C0")
    expect("fill rgb", rgb(ws["D4"].fill.fgColor), "FFFFEE00")
    expect("border", ws["C6"].border.right.style, "medium")
    expect("align", (ws["B5"].alignment.horizontal, ws["B5"].alignment.vertical), ("center", "center"))
    expect("wrap", ws["B5"].alignment.wrap_text, True)
    expect("width A", round(width(ws, "A"), 2), 5.21)
    expect("width C", round(width(ws, "C"), 2), 12.71)
    expect("height 1", ws.row_dimensions[1].height, 20)
    expect("height 8", ws.row_dimensions[8].height, 44)
    expect("orientation", ws.page_setup.orientation, "landscape")
    expect("titles", ws.print_title_rows, "$4:$6")
    expect("margin", round(ws.page_margins.top, 3), 0.5)
    expect("header", ws.oddHeader.right.text, "Стр. &P из &N")
    expect("footer", ws.oddFooter.center.text, "#Итог")
    expect("copy", rgb(ws["B7"].fill.fgColor), "FFC0C0C0")
    expect("error sheet", wb["Error"]["A1"].value, "Список ошибок")


def check_locale(path):
    # written under a locale with a decimal comma
    ws = openpyxl.load_workbook(path).active
    expect("number", ws["A1"].value, 3.25)
    expect("font size", ws["A1"].font.sz, 10.5)
    expect("row height", ws.row_dimensions[1].height, 20.25)
    expect("left margin", ws.page_margins.left, 0.5)


def check_lo(path):
    # written by LibreOffice from our file: it read values and computed formulas
    wb = openpyxl.load_workbook(path, data_only=True)
    if "Лист1" in wb.sheetnames and wb["Лист1"]["A1"].value == "Привет, мир":
        lo_seen.add("values")
        expect("LibreOffice computed SUM", wb["Лист1"]["A7"].value, 45.25)
    if "Data" in wb.sheetnames and "Other" in wb.sheetnames:
        lo_seen.add("rows")
        expect("LibreOffice computed moved SUM", wb["Data"]["A10"].value, 10)
        expect("LibreOffice computed other sheet", wb["Other"]["A1"].value, 4 + 2)
    if "Сводка" in wb.sheetnames:
        lo_seen.add("cyrillic")
        expect("LibreOffice computed quoted sheet", wb["Сводка"]["A2"].value, 10)


def main():
    case, files = sys.argv[1], sys.argv[2:]
    if case.startswith("make-"):
        globals()["make_" + case[5:].replace("-", "_")](*files)
        return 0
    fn = globals()["check_" + case]
    for f in files:
        try:
            fn(f)
        except Exception as e:  # a reader failure is a finding too
            failures.append(f"{f}: {type(e).__name__}: {e}")
    if case == "lo" and lo_seen != {"values", "rows", "cyrillic"}:
        failures.append(f"LibreOffice output lacks workbooks: saw {sorted(lo_seen)}")
    if failures:
        print("\n".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
