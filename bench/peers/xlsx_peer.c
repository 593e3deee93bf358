/* Peer of the .xlsx export: writes the same cells with libxlsxwriter in
 * constant-memory mode.
 *
 * usage: xlsx_peer DATA.tsv OUT.xlsx  -> prints the milliseconds spent writing
 * DATA.tsv: first line the titles; then one line per record, each cell
 * "n:<number>", "d:<excel serial date>", "s:<text>" or empty, tab-separated. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xlsxwriter.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    FILE *in = fopen(argv[1], "r");
    if (!in)
        return 1;
    /* Read everything first: only the writing is timed. */
    size_t cap = 1 << 20, len = 0;
    char *buf = malloc(cap);
    size_t n;
    while ((n = fread(buf + len, 1, cap - len, in)) > 0) {
        len += n;
        if (len == cap)
            buf = realloc(buf, cap *= 2);
    }
    fclose(in);
    buf = realloc(buf, len + 1);
    buf[len] = 0;

    double start = now_ms();
    lxw_workbook_options options = {.constant_memory = LXW_TRUE, .tmpdir = NULL};
    lxw_workbook *book = workbook_new_opt(argv[2], &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, NULL);
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    int row = 0;
    char *line = buf;
    while (line && *line) {
        char *end = strchr(line, '\n');
        if (end)
            *end = 0;
        int col = 0;
        char *cell = line;
        for (;;) {
            char *tab = strchr(cell, '\t');
            if (tab)
                *tab = 0;
            if (row == 0)
                worksheet_write_string(sheet, 0, col, cell, NULL);
            else if (cell[0] == 'n')
                worksheet_write_number(sheet, row, col, atof(cell + 2), NULL);
            else if (cell[0] == 'd')
                worksheet_write_number(sheet, row, col, atof(cell + 2), date);
            else if (cell[0] == 's')
                worksheet_write_string(sheet, row, col, cell + 2, NULL);
            ++col;
            if (!tab)
                break;
            cell = tab + 1;
        }
        ++row;
        line = end ? end + 1 : NULL;
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        return 1;
    printf("%d\n", (int)(now_ms() - start));
    free(buf);
    return 0;
}
