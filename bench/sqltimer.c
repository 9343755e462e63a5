/* guijiqi-sqltimer: runs an SQL script on a database through libsqlite3 and
 * times its statements on the monotonic clock, in microseconds.
 *
 *   guijiqi-sqltimer DB SCRIPT
 *
 * Statements before a line "-- timer on" run untimed (reading the schema, as
 * the program has done when its store is open); every statement after it is
 * timed from its prepare to its finalize. Each row is fetched as the sqlite3
 * shell does in list mode (every column's text or bytes, written to
 * /dev/null), so a selected BLOB is read whole. readfile(PATH) returns a
 * file's bytes, like the shell's function of that name.
 *
 * Prints one line: BENCH ms=<timed total> hwm_kb=<VmHWM> first_line=<first
 * column of the first row of the first timed statement that returns rows>.
 */

#include <sqlite3.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double monotonic_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec * 1000.0 + (double)ts.tv_nsec / 1e6;
}

static char *read_whole(const char *path, long *size)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return NULL;
    char *data = NULL;
    if (fseek(f, 0, SEEK_END) == 0) {
        const long n = ftell(f);
        if (n >= 0 && fseek(f, 0, SEEK_SET) == 0) {
            data = sqlite3_malloc64((sqlite3_uint64)n + 1);
            if (data && fread(data, 1, (size_t)n, f) != (size_t)n) {
                sqlite3_free(data);
                data = NULL;
            } else if (data) {
                data[n] = 0;
                *size = n;
            }
        }
    }
    fclose(f);
    return data;
}

static void readfile_function(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    (void)argc;
    const char *path = (const char *)sqlite3_value_text(argv[0]);
    long size = 0;
    char *data = path ? read_whole(path, &size) : NULL;
    if (data)
        sqlite3_result_blob64(context, data, (sqlite3_uint64)size, sqlite3_free);
}

static long peak_rss_kb(void)
{
    FILE *f = fopen("/proc/self/status", "r");
    char line[256];
    long kb = 0;
    while (f && fgets(line, sizeof line, f)) {
        if (strncmp(line, "VmHWM:", 6) == 0)
            kb = strtol(line + 6, NULL, 10);
    }
    if (f)
        fclose(f);
    return kb;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s DB SCRIPT\n", argv[0]);
        return 2;
    }
    long size = 0;
    char *script = read_whole(argv[2], &size);
    if (!script) {
        fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    sqlite3 *db = NULL;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, NULL) != SQLITE_OK) {
        fprintf(stderr, "cannot open %s: %s\n", argv[1], sqlite3_errmsg(db));
        return 2;
    }
    sqlite3_create_function(db, "readfile", 1, SQLITE_UTF8, NULL, readfile_function, NULL, NULL);
    FILE *sink = fopen("/dev/null", "w");

    const char *marker = strstr(script, "\n-- timer on\n");
    const char *timedFrom = marker ? marker + 1 : script;
    double totalMs = 0;
    char firstLine[256] = "";
    int haveFirst = 0;
    const char *rest = script;
    while (rest && *rest) {
        while (*rest == ' ' || *rest == '\t' || *rest == '\n' || *rest == '\r')
            ++rest;
        const int timed = rest >= timedFrom;
        const double start = monotonic_ms();
        sqlite3_stmt *stmt = NULL;
        const char *tail = NULL;
        if (sqlite3_prepare_v2(db, rest, -1, &stmt, &tail) != SQLITE_OK) {
            fprintf(stderr, "error: %s\n", sqlite3_errmsg(db));
            return 1;
        }
        if (!stmt) { /* white space or a comment */
            rest = tail;
            continue;
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(stmt);
            for (int i = 0; i < columns; ++i) {
                const void *bytes;
                if (sqlite3_column_type(stmt, i) == SQLITE_BLOB)
                    bytes = sqlite3_column_blob(stmt, i);
                else
                    bytes = sqlite3_column_text(stmt, i);
                const int n = sqlite3_column_bytes(stmt, i);
                if (bytes && n > 0)
                    fwrite(bytes, 1, (size_t)n, sink);
                fputc(i + 1 < columns ? '|' : '\n', sink);
            }
            if (timed && !haveFirst && columns > 0) {
                const unsigned char *text = sqlite3_column_text(stmt, 0);
                snprintf(firstLine, sizeof firstLine, "%s", text ? (const char *)text : "");
                haveFirst = 1;
            }
        }
        if (rc != SQLITE_DONE) {
            fprintf(stderr, "error: %s\n", sqlite3_errmsg(db));
            return 1;
        }
        sqlite3_finalize(stmt);
        if (timed)
            totalMs += monotonic_ms() - start;
        rest = tail;
    }
    fflush(sink);
    printf("BENCH ms=%.4f hwm_kb=%ld first_line=%s\n", totalMs, peak_rss_kb(), firstLine);
    fclose(sink);
    sqlite3_close(db);
    sqlite3_free(script);
    return 0;
}
