#!/usr/bin/python3
"""Checks the working-time use timesheets of a folder as openpyxl reads them and prints one JSON
object per workbook: its blocks (row, running number, personnel number), brigade header rows,
error lines, and every fault found (cell types, footer sums against the blocks' sums, captions)."""
import json
import os
import sys

import openpyxl
from openpyxl.utils import get_column_letter as L

TRIP, EXTRA, FIRST_TOTALS = 41, 42, 43
# Day cells of days the block does not judge: outside the employee's periods or the month, or
# without a card, a schedule row or the events.
NOT_JUDGED = {None, '', '-', 'X', 'Нет карты', 'Немає карти', 'Нет графика', 'Немає графіка', 'Ошибка', 'Помилка'}


def num(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def hours_text(v):
    # Evening ... overtime hours are texts with the system's separator: "12,50".
    return float(str(v).replace(',', '.'))


# Texts of the header and footer by the reports' language.
TEXTS = {
    'ru': {'A2': 'учета использования рабочего времени за ', 'norm': ('AP2', 'Норма рабочего времени: '),
           'off': 'Выходные и праздничные', 'total': 'Всего явок и неявок, дн.', 'made': 'Сформирован '},
    'uk': {'A2': 'обліку використання робочого часу за ', 'norm': ('AK2', 'Норма робочого часу: '),
           'off': 'Вихідні та святкові', 'total': 'Всього явок та неявок, дн.', 'made': 'Розрахований '},
}


def check(path, col_z, lang):
    texts = TEXTS[lang]
    wb = openpyxl.load_workbook(path)
    ws = wb['Tab']
    fails = []
    days_off, total = 44 + col_z - 1, 44 + col_z
    blocks, headers, footer = [], [], None
    r = 7
    while r <= ws.max_row:
        a, c = ws.cell(r, 1).value, ws.cell(r, 3).value
        if num(a):
            blocks.append(r)
            r += 2
            continue
        if isinstance(a, str) and (a.startswith(' Бригада:') or a == ' нет бригады'):
            headers.append([r, a])
        if c in ('Итого', 'Разом'):
            footer = r
            break
        r += 1
    out = {'file': os.path.basename(path), 'blocks': [], 'headers': headers, 'errors': []}
    for r in blocks:
        b = ws.cell(r, 2)
        out['blocks'].append([r, ws.cell(r, 1).value, b.value])
        if b.data_type != 's' or not b.quotePrefix:
            fails.append('B%d: %r' % (r, b.value))
        for col in range(4, 35):
            v = ws.cell(r, col).value
            if not isinstance(v, str):
                fails.append('%s%d day: %r' % (L(col), r, v))
        for col in (35, 36):
            for row in (r, r + 1):
                if not num(ws.cell(row, col).value):
                    fails.append('%s%d: %r' % (L(col), row, ws.cell(row, col).value))
        for col in range(37, 41):
            cell = ws.cell(r, col)
            if cell.data_type != 's' or not cell.quotePrefix:
                fails.append('%s%d: %r' % (L(col), r, cell.value))
        for col in [TRIP, EXTRA] + list(range(FIRST_TOTALS, total + 1)):
            for row in (r, r + 1):
                v = ws.cell(row, col).value
                if v is not None and not num(v):
                    fails.append('%s%d: %r' % (L(col), row, v))
        if not num(ws.cell(r, total).value):
            fails.append('total %s%d: %r' % (L(total), r, ws.cell(r, total).value))
        # Each day of the month counts once: in one of the columns that count days (worked,
        # the type's totals columns, days off), and so once in the total.
        judged = sum(1 for col in range(4, 35) if ws.cell(r, col).value not in NOT_JUDGED)
        counted = sum(ws.cell(r, col).value or 0 for col in [36] + list(range(FIRST_TOTALS, days_off + 1)))
        if counted != judged or ws.cell(r, total).value != judged:
            fails.append('row %d: %d days judged, %r in the day columns, %r in the total'
                         % (r, judged, counted, ws.cell(r, total).value))
    if footer is None:
        fails.append('no footer')
    else:
        for col in range(35, total + 1):
            if 37 <= col <= 40:
                s = sum(hours_text(ws.cell(r, col).value) for r in blocks)
            else:
                s = sum(ws.cell(r, col).value or 0 for r in blocks)
            f = ws.cell(footer, col).value
            if not num(f) or abs(f - s) > 1e-6:
                fails.append('footer %s%d %r != %r' % (L(col), footer, f, s))
            if col in (35, 36, TRIP) or FIRST_TOTALS <= col < days_off:
                s2 = sum(ws.cell(r + 1, col).value or 0 for r in blocks)
                f2 = ws.cell(footer + 1, col).value
                if not num(f2) or abs(f2 - s2) > 1e-6:
                    fails.append('footer %s%d %r != %r' % (L(col), footer + 1, f2, s2))
        if not str(ws.cell(footer + 6, 3).value).startswith(texts['made']):
            fails.append('footer line %r' % ws.cell(footer + 6, 3).value)
    if not str(ws['A2'].value).startswith(texts['A2']):
        fails.append('A2 %r' % ws['A2'].value)
    cell, text = texts['norm']
    if not str(ws[cell].value).startswith(text):
        fails.append('%s %r' % (cell, ws[cell].value))
    if ws.cell(5, days_off).value != texts['off'] or ws.cell(4, total).value != texts['total']:
        fails.append('captions %r %r' % (ws.cell(5, days_off).value, ws.cell(4, total).value))
    if wb['Form'].sheet_state != 'hidden':
        fails.append('Form shown')
    err = wb['Error']
    if err['A3'].value is not None:
        if err['A1'].value != 'Список ошибок при составлении табеля':
            fails.append('Error A1 %r' % err['A1'].value)
        r = 3
        while err.cell(r, 1).value is not None:
            out['errors'].append(err.cell(r, 1).value)
            r += 1
    out['scope'] = ws['A3'].value
    out['fails'] = fails[:8]
    return out


def main(folder, col_z, lang):
    for name in sorted(os.listdir(folder)):
        if name.endswith('.xlsx'):
            print(json.dumps(check(os.path.join(folder, name), col_z, lang), ensure_ascii=False))


if __name__ == '__main__':
    main(sys.argv[1], int(sys.argv[2]), sys.argv[3] if len(sys.argv) > 3 else 'ru')
