"""Peer of the goods import: reads the workbook with xlrd and inserts the rows
in one transaction, into SQLite with the sqlite3 module, or into PostgreSQL
through psql (COPY from standard input).

usage: import_peer.py BOOK.xls DB                 -> prints the milliseconds spent
       import_peer.py BOOK.xls --psql PSQL-ARGS...
"""
import sqlite3
import subprocess
import sys
import time

import xlrd


def read_rows(path):
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_index(0)
    rows = []
    for r in range(1, sheet.nrows):
        v = sheet.row_values(r)
        rows.append((str(v[0]), str(v[1]), str(v[2]), float(v[3] or 0), ""))
    return rows


def into_sqlite(rows, db):
    con = sqlite3.connect(db)
    cur = con.cursor()
    cur.execute("BEGIN IMMEDIATE")
    cur.execute("delete from h_spmcb")
    cur.executemany("insert into h_spmcb(spmc,gg,dw,dj,pyzjh) values(?,?,?,?,?)", rows)
    con.commit()
    con.close()


def copy_text(value):
    return (str(value).replace("\\", "\\\\").replace("\t", "\\t")
            .replace("\n", "\\n").replace("\r", "\\r"))


def into_postgres(rows, psql_args):
    lines = ["\\set ON_ERROR_STOP on", "BEGIN;", "delete from h_spmcb;",
             "COPY h_spmcb(spmc,gg,dw,dj,pyzjh) FROM STDIN;"]
    lines.extend("\t".join(copy_text(v) for v in row) for row in rows)
    lines.extend(["\\.", "COMMIT;", ""])
    subprocess.run(["psql"] + psql_args, input="\n".join(lines).encode("utf-8"),
                   stdout=subprocess.DEVNULL, check=True)


def main():
    start = time.perf_counter()
    rows = read_rows(sys.argv[1])
    if sys.argv[2] == "--psql":
        into_postgres(rows, sys.argv[3:])
    else:
        into_sqlite(rows, sys.argv[2])
    print(int((time.perf_counter() - start) * 1000))


main()
