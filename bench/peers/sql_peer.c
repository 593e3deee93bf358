/* Peer of the list and statistics figures: runs the statements the client
 * ran, with the values it bound, over one connection that stays open, and
 * times each run of all of them itself (so neither a process start nor a
 * login is counted). Every row is read and every value of it touched, as a
 * client that shows them must.
 *
 * usage: sql_peer sqlite FILE SCRIPT RUNS
 *        sql_peer pg CONNINFO SCRIPT RUNS
 * Prints the milliseconds of each run, one a line, after one run not printed
 * (the warm-up).
 *
 * SCRIPT: "<statements>\n", then per statement "<bytes>\n<sql>\n<params>\n"
 * and per parameter "<kind> <name bytes> <value bytes>\n<name><value>\n";
 * kind i (integer), d (double), t (text) or n (NULL). On PostgreSQL the
 * statements number their parameters ($1...) in the order given.
 */
#include <libpq-fe.h>
#include <sqlite3.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

struct param
{
    char kind;
    char *name;
    char *value;
};

struct statement
{
    char *sql;
    int nparams;
    struct param *params;
};

static void fail(const char *what, const char *detail)
{
    fprintf(stderr, "sql_peer: %s: %s\n", what, detail ? detail : "");
    exit(1);
}

static char *read_bytes(FILE *f, long n)
{
    char *s = malloc((size_t)n + 1);
    if (!s || fread(s, 1, (size_t)n, f) != (size_t)n)
        fail("script", "cut short");
    s[n] = 0;
    return s;
}

static struct statement *read_script(const char *file, int *count)
{
    FILE *f = fopen(file, "rb");
    if (!f || fscanf(f, "%d\n", count) != 1)
        fail("cannot read", file);
    struct statement *st = calloc((size_t)*count, sizeof *st);
    for (int i = 0; i < *count; ++i) {
        long n;
        if (fscanf(f, "%ld", &n) != 1 || fgetc(f) != '\n')
            fail("script", "statement length");
        st[i].sql = read_bytes(f, n);
        if (fscanf(f, "\n%d\n", &st[i].nparams) != 1)
            fail("script", "parameter count");
        st[i].params = calloc((size_t)st[i].nparams + 1, sizeof(struct param));
        for (int p = 0; p < st[i].nparams; ++p) {
            struct param *pa = &st[i].params[p];
            long nn, vn;
            if (fscanf(f, "%c %ld %ld\n", &pa->kind, &nn, &vn) != 3)
                fail("script", "parameter");
            pa->name = read_bytes(f, nn);
            pa->value = read_bytes(f, vn);
            if (fgetc(f) != '\n')
                fail("script", "parameter end");
        }
    }
    fclose(f);
    return st;
}

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

/* The client orders names by their pinyin with a collation of its own
 * ("PINYIN", over UTF-16). The peer cannot carry the pinyin table: its
 * stand-in compares the UTF-16 code units, so every comparison still goes
 * through a collation call, at less cost than a table lookup. */
static int compare_units(void *unused, int n1, const void *a, int n2, const void *b)
{
    (void)unused;
    const unsigned short *x = a, *y = b;
    const int n = (n1 < n2 ? n1 : n2) / 2;
    for (int i = 0; i < n; ++i) {
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    }
    return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
}

static size_t touched; /* keeps the reads from being left out */

static void run_sqlite(sqlite3 *db, struct statement *st, int count)
{
    for (int i = 0; i < count; ++i) {
        sqlite3_stmt *s;
        if (sqlite3_prepare_v2(db, st[i].sql, -1, &s, NULL) != SQLITE_OK)
            fail("prepare", sqlite3_errmsg(db));
        for (int p = 0; p < st[i].nparams; ++p) {
            const struct param *pa = &st[i].params[p];
            const int at = sqlite3_bind_parameter_index(s, pa->name);
            if (at == 0)
                fail("no such parameter", pa->name);
            switch (pa->kind) {
            case 'i':
                sqlite3_bind_int64(s, at, strtoll(pa->value, NULL, 10));
                break;
            case 'd':
                sqlite3_bind_double(s, at, strtod(pa->value, NULL));
                break;
            case 'n':
                sqlite3_bind_null(s, at);
                break;
            default:
                sqlite3_bind_text(s, at, pa->value, -1, SQLITE_STATIC);
                break;
            }
        }
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(s);
            for (int c = 0; c < columns; ++c) {
                const unsigned char *v = sqlite3_column_text(s, c);
                touched += v ? (size_t)sqlite3_column_bytes(s, c) : 0;
            }
        }
        if (rc != SQLITE_DONE)
            fail("step", sqlite3_errmsg(db));
        sqlite3_finalize(s);
    }
}

static void run_pg(PGconn *db, struct statement *st, int count)
{
    for (int i = 0; i < count; ++i) {
        const char *values[64];
        int n = st[i].nparams < 64 ? st[i].nparams : 64;
        for (int p = 0; p < n; ++p)
            values[p] = st[i].params[p].kind == 'n' ? NULL : st[i].params[p].value;
        PGresult *r = PQexecParams(db, st[i].sql, n, NULL, values, NULL, NULL, 0);
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            fail("statement", PQerrorMessage(db));
        const int rows = PQntuples(r), columns = PQnfields(r);
        for (int row = 0; row < rows; ++row)
            for (int c = 0; c < columns; ++c)
                touched += (size_t)PQgetlength(r, row, c) + (PQgetvalue(r, row, c)[0] != 0);
        PQclear(r);
    }
}

int main(int argc, char **argv)
{
    if (argc != 5)
        fail("usage", "sql_peer sqlite|pg DATABASE SCRIPT RUNS");
    int count;
    struct statement *st = read_script(argv[3], &count);
    const int runs = atoi(argv[4]);
    const int pg = strcmp(argv[1], "pg") == 0;
    sqlite3 *lite = NULL;
    PGconn *conn = NULL;
    if (pg) {
        conn = PQconnectdb(argv[2]);
        if (PQstatus(conn) != CONNECTION_OK)
            fail("connect", PQerrorMessage(conn));
    } else if (sqlite3_open_v2(argv[2], &lite, SQLITE_OPEN_READWRITE, NULL) != SQLITE_OK) {
        fail("open", argv[2]);
    } else if (sqlite3_create_collation(lite, "PINYIN", SQLITE_UTF16_ALIGNED, NULL, compare_units)
               != SQLITE_OK) {
        fail("collation", sqlite3_errmsg(lite));
    }
    for (int run = 0; run <= runs; ++run) {
        const double start = now_ms();
        if (pg)
            run_pg(conn, st, count);
        else
            run_sqlite(lite, st, count);
        if (run > 0)
            printf("%.3f\n", now_ms() - start);
    }
    if (pg)
        PQfinish(conn);
    else
        sqlite3_close(lite);
    fprintf(stderr, "%zu bytes read\n", touched);
    return 0;
}
