/* Peer of the goods import figures: reads the workbook's first sheet with
 * FreeXL and, in one transaction, replaces the goods of every row (a delete
 * of the stored row with the same name and model, then an insert), with
 * statements prepared once.
 *
 * usage: import_peer DATABASE BOOK.xls   -> prints the milliseconds spent
 */
#include <freexl.h>
#include <sqlite3.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Ends the process with exit code 1. Inside the transaction this means no COMMIT is reached, so
   SQLite discards the deletes and inserts made so far. */
static void fail(const char *what, const char *detail)
{
    fprintf(stderr, "import_peer: %s: %s\n", what, detail ? detail : "");
    exit(1);
}

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

/* A cell as text into buf; numbers written as the sheet holds them. */
static const char *
cell_text(const void *book, unsigned row, unsigned short col, char *buf, size_t size)
{
    FreeXL_CellValue v;
    buf[0] = 0;
    if (freexl_get_cell_value(book, row, col, &v) != FREEXL_OK)
        return buf;
    switch (v.type) {
    case FREEXL_CELL_INT:
        snprintf(buf, size, "%d", v.value.int_value);
        break;
    case FREEXL_CELL_DOUBLE:
        /* Fifteen significant digits hide binary rounding: 0.1 comes out as 0.1, not
           0.10000000000000001. */
        snprintf(buf, size, "%.15g", v.value.double_value);
        break;
    case FREEXL_CELL_NULL:
        break;
    default:
        snprintf(buf, size, "%s", v.value.text_value ? v.value.text_value : "");
        break;
    }
    return buf;
}

static void exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, NULL, NULL, NULL) != SQLITE_OK)
        fail(sql, sqlite3_errmsg(db));
}

/* Runs a statement that must return no rows; a returned row counts as a failure. The reset makes
   the prepared statement ready to run for the next sheet row. */
static void step(sqlite3 *db, sqlite3_stmt *s)
{
    if (sqlite3_step(s) != SQLITE_DONE)
        fail("step", sqlite3_errmsg(db));
    sqlite3_reset(s);
}

int main(int argc, char **argv)
{
    if (argc != 3)
        fail("usage", "import_peer DATABASE BOOK.xls");
    const double start = now_ms();
    const void *book;
    unsigned rows;
    unsigned short cols;
    /* At least four columns are needed because the loop reads columns 0 to 3. */
    if (freexl_open(argv[2], &book) != FREEXL_OK
        || freexl_select_active_worksheet(book, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(book, &rows, &cols) != FREEXL_OK || cols < 4)
        fail("cannot read", argv[2]);
    sqlite3 *db;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, NULL) != SQLITE_OK)
        fail("open", argv[1]);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt *del, *ins;
    if (sqlite3_prepare_v2(db, "delete from h_spmcb where spmc=?1 and gg=?2", -1, &del, NULL)
            != SQLITE_OK
        || sqlite3_prepare_v2(db, "insert into h_spmcb(spmc,gg,dw,dj,pyzjh) values(?1,?2,?3,?4,'')",
                              -1, &ins, NULL)
            != SQLITE_OK)
        fail("prepare", sqlite3_errmsg(db));
    /* IMMEDIATE takes the write lock here, so a wait for another writer, up to the 10 seconds set
       above, comes before the first delete. */
    exec(db, "BEGIN IMMEDIATE");
    char name[512], model[512], unit[256], price[64];
    /* Row 0 is skipped, so a sheet of one row changes nothing. */
    for (unsigned r = 1; r < rows; ++r) {
        cell_text(book, r, 0, name, sizeof name);
        cell_text(book, r, 1, model, sizeof model);
        if (!name[0] || !model[0])
            continue;
        cell_text(book, r, 2, unit, sizeof unit);
        /* strtod yields 0 for an empty price cell. */
        const double dj = strtod(cell_text(book, r, 3, price, sizeof price), NULL);
        /* SQLITE_STATIC makes no copy, so the buffers must stay unchanged until the step is done;
           the next row overwrites them only after both statements have run. If a name and model
           occur twice, the later row wins, as its delete removes the earlier insert. */
        sqlite3_bind_text(del, 1, name, -1, SQLITE_STATIC);
        sqlite3_bind_text(del, 2, model, -1, SQLITE_STATIC);
        step(db, del);
        sqlite3_bind_text(ins, 1, name, -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 2, model, -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 3, unit, -1, SQLITE_STATIC);
        sqlite3_bind_double(ins, 4, dj);
        step(db, ins);
    }
    exec(db, "COMMIT");
    /* The statements go first, since sqlite3_close refuses a connection that still has any. */
    sqlite3_finalize(del);
    sqlite3_finalize(ins);
    sqlite3_close(db);
    freexl_close(book);
    printf("%.3f\n", now_ms() - start);
    return 0;
}
