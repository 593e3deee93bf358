"""Peer of the .xls export: writes the same cells with xlwt.

usage: xlwt_peer.py DATA.json OUT.xls  -> prints the milliseconds spent writing
"""
import json
import sys
import time
import datetime

import xlwt


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        data = json.load(f)
    titles, rows = data["titles"], data["rows"]
    date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    start = time.perf_counter()
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sheet1")
    for c, t in enumerate(titles):
        sheet.write(0, c, t)
    for r, row in enumerate(rows, start=1):
        out = sheet.row(r)
        for c, v in enumerate(row):
            if v is None:
                continue
            if isinstance(v, dict):
                out.write(c, datetime.date.fromisoformat(v["d"]), date_style)
            else:
                out.write(c, v)
        if r % 1000 == 0:
            sheet.flush_row_data()
    book.save(sys.argv[2])
    print(int((time.perf_counter() - start) * 1000))


main()
