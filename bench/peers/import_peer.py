"""Peer of the goods import: reads the workbook with xlrd and inserts the rows
into SQLite in one transaction.

usage: import_peer.py BOOK.xls DB  -> prints the milliseconds spent
"""
import sqlite3
import sys
import time

import xlrd


def main():
    start = time.perf_counter()
    book = xlrd.open_workbook(sys.argv[1])
    sheet = book.sheet_by_index(0)
    con = sqlite3.connect(sys.argv[2])
    cur = con.cursor()
    cur.execute("BEGIN IMMEDIATE")
    cur.execute("delete from h_spmcb")
    rows = []
    for r in range(1, sheet.nrows):
        v = sheet.row_values(r)
        rows.append((str(v[0]), str(v[1]), str(v[2]), float(v[3] or 0), ""))
    cur.executemany("insert into h_spmcb(spmc,gg,dw,dj,pyzjh) values(?,?,?,?,?)", rows)
    con.commit()
    con.close()
    print(int((time.perf_counter() - start) * 1000))


main()
