#!/usr/bin/python3
"""The content benchmark's yardstick: the same documents in Xapian (Debian's
python3-xapian), with its CJK n-grams, and the same queries, timed warm in
one process.

  xapianyardstick.py index STORE FOLDER
      indexes every document of the store (its abstract and its attachments'
      texts) into a Xapian database in FOLDER, once; an existing one is kept.
  xapianyardstick.py query FOLDER RUNS QUERY...
      each QUERY (fragments joined by "+") as an AND of its words and as a
      phrase of each fragment, RUNS measured runs after a warm-up of each;
      one line per query: BENCH query=... and_ms=... and_hits=...
      phrase_ms=... phrase_hits=... (medians; hits counted exactly).
"""

import os
import sqlite3
import statistics
import sys
import time

import xapian


def index(store, folder):
    if os.path.exists(os.path.join(folder, "done")):
        return
    started = time.monotonic()
    database = xapian.WritableDatabase(os.path.join(folder, "db"), xapian.DB_CREATE_OR_OVERWRITE)
    generator = xapian.TermGenerator()
    generator.set_flags(xapian.TermGenerator.FLAG_CJK_NGRAM)
    connection = sqlite3.connect("file:%s?mode=ro" % store, uri=True)
    rows = connection.execute(
        "SELECT T1.KB02, T1.ZHAIYAO, X.CONTENT FROM T1"
        " LEFT JOIN ATTACHMENT_TEXT X ON X.KB02 = T1.KB02 AND X.STATUS = 'text' ORDER BY T1.KB02")
    count = 0
    for key, abstract, content in rows:
        document = xapian.Document()
        generator.set_document(document)
        generator.index_text(abstract or "")
        # No phrase across the abstract's end and the text's start.
        generator.increase_termpos(100)
        generator.index_text(content or "")
        document.set_data(str(key))
        database.replace_document(key, document)
        count += 1
        if count % 20000 == 0:
            database.commit()
            print("  %d documents, %.0f s" % (count, time.monotonic() - started), flush=True)
    database.commit()
    database.close()
    with open(os.path.join(folder, "done"), "w") as f:
        f.write("%d documents in %.1f s\n" % (count, time.monotonic() - started))


def timed(enquire, query, checkAtLeast, runs):
    enquire.set_query(query)
    enquire.get_mset(0, 50, checkAtLeast)   # warm-up
    times = []
    hits = 0
    for _ in range(runs):
        start = time.perf_counter()
        matches = enquire.get_mset(0, 50, checkAtLeast)
        hits = matches.get_matches_estimated()
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times), hits


def query(folder, runs, queries):
    database = xapian.Database(os.path.join(folder, "db"))
    everything = database.get_doccount()
    parser = xapian.QueryParser()
    parser.set_database(database)
    parser.set_default_op(xapian.Query.OP_AND)
    flags = xapian.QueryParser.FLAG_CJK_NGRAM | xapian.QueryParser.FLAG_PHRASE
    enquire = xapian.Enquire(database)
    # The first page of the date order is the program's; ranking costs Xapian more.
    enquire.set_weighting_scheme(xapian.BoolWeight())
    for text in queries:
        fragments = [f for f in text.split("+") if f]
        conjunction = parser.parse_query(" ".join(fragments), flags)
        phrases = parser.parse_query(" ".join('"%s"' % f for f in fragments), flags)
        andMs, andHits = timed(enquire, conjunction, everything, runs)
        phraseMs, phraseHits = timed(enquire, phrases, everything, runs)
        print("BENCH query=%s and_ms=%.3f and_hits=%d phrase_ms=%.3f phrase_hits=%d"
              % (text, andMs, andHits, phraseMs, phraseHits), flush=True)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "index":
        os.makedirs(sys.argv[3], exist_ok=True)
        index(sys.argv[2], sys.argv[3])
    elif len(sys.argv) >= 5 and sys.argv[1] == "query":
        query(sys.argv[2], int(sys.argv[3]), sys.argv[4:])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
