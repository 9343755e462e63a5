-- The document store: the file that the program expects beside its executable.
-- A new store is this whole script, run in one transaction. The last part,
-- from "Added since the first stores" on, is also run on every store the
-- program opens that can be written: each of its statements creates only
-- what is missing, so an older store gains the newer tables and indexes.

-- Freed pages leave the file at once, so that copying the program folder never
-- carries the bytes of a deleted attachment. Both settings must precede the tables.
-- (page_size first: setting auto_vacuum fixes the page size of a new file).
PRAGMA page_size = 32768;
PRAGMA auto_vacuum = FULL;

-- Documents: key, import time, formation date (ISO text), title, abstract.
CREATE TABLE T1 (
    KB02 INTEGER PRIMARY KEY,
    DAORUSHIJIAN TEXT,
    XINGCHENGSHIJIAN TEXT,
    BIAOTI TEXT,
    ZHAIYAO TEXT
);
-- The search filters and orders by the formation date and shows every other
-- column: a covering index answers it without a table lookup per row, so the
-- first page of a date range costs the same however many documents there are.
CREATE INDEX T1_XINGCHENGSHIJIAN ON T1 (XINGCHENGSHIJIAN, DAORUSHIJIAN, BIAOTI, ZHAIYAO);

-- Attachments: owning document key, file name, data type, bytes, byte size.
CREATE TABLE T2 (
    KB02 INTEGER NOT NULL,
    WENJIANMING TEXT,
    SHUJULEIXING TEXT,
    SHUJU BLOB,
    BYTESIZE INTEGER
);
CREATE INDEX T2_KB02 ON T2 (KB02);

-- Key sequence: the last document key handed out.
CREATE TABLE SEQ_KB02 (F1 INTEGER NOT NULL);
INSERT INTO SEQ_KB02 (F1) VALUES (0);

-- Added since the first stores

-- The checksum of every attachment filed (XXH3, 64 bits, kept as SQLite's
-- signed integer) beside T2, which stays as older copies of the program know it.
CREATE TABLE IF NOT EXISTS ATTACHMENT_CHECKSUM (
    KB02 INTEGER NOT NULL,
    WENJIANMING TEXT,
    BYTESIZE INTEGER NOT NULL,
    XXH3 INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS ATTACHMENT_CHECKSUM_KB02 ON ATTACHMENT_CHECKSUM (KB02);

-- One row: when the whole file was last found sound (UTC), and 'ok'.
CREATE TABLE IF NOT EXISTS STORE_CHECK (CHECKED_AT TEXT NOT NULL, RESULT TEXT NOT NULL);

-- The text of each attachment, for the search in the attachments' contents:
-- one row per T2 row (its row id, document key and file name, so that a row
-- whose attachment is gone or renumbered is known), once its extraction ran.
-- STATUS 'text': CONTENT holds the text (REASON, when set, the limit that cut
-- it short); 'none': REASON says why there is none. EXTRACTOR: the version of
-- the extraction that made the row (NULL: one before versions were kept); a
-- row of an older one is made again in the background.
CREATE TABLE IF NOT EXISTS ATTACHMENT_TEXT (
    T2ROWID INTEGER PRIMARY KEY,
    KB02 INTEGER NOT NULL,
    WENJIANMING TEXT,
    STATUS TEXT NOT NULL,
    REASON TEXT,
    CONTENT TEXT,
    EXTRACTOR INTEGER
);
CREATE INDEX IF NOT EXISTS ATTACHMENT_TEXT_KB02 ON ATTACHMENT_TEXT (KB02);
-- The attachments whose pictures or pages without text wait for OCR, which
-- comes after every text: their row above holds what was read without it
-- (the text layer of the other pages, or the reason there is none yet).
CREATE TABLE IF NOT EXISTS ATTACHMENT_TEXT_OCR (T2ROWID INTEGER PRIMARY KEY, KB02 INTEGER NOT NULL);
-- The attachments whose content cannot be searched, counted without reading the texts.
CREATE INDEX IF NOT EXISTS ATTACHMENT_TEXT_NONE ON ATTACHMENT_TEXT (T2ROWID, KB02) WHERE STATUS = 'none';
-- From the index's row ids to the document keys without reading the texts.
CREATE INDEX IF NOT EXISTS ATTACHMENT_TEXT_KEYS ON ATTACHMENT_TEXT (T2ROWID, KB02);

-- The texts in parts of at most 65,536 + 1,024 characters, each overlapping
-- the next by 1,024 (textindex.h): the index is kept over the parts, so
-- that a long text is indexed a part at a time. The view cuts each part from
-- the text itself.
CREATE TABLE IF NOT EXISTS ATTACHMENT_TEXT_PART (
    PART INTEGER PRIMARY KEY,
    T2ROWID INTEGER NOT NULL,
    KB02 INTEGER NOT NULL,
    FIRSTCHAR INTEGER NOT NULL,
    CHARS INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS ATTACHMENT_TEXT_PART_T2ROWID ON ATTACHMENT_TEXT_PART (T2ROWID);
CREATE VIEW IF NOT EXISTS ATTACHMENT_TEXT_PARTS AS
    SELECT P.PART AS PART, substr(X.CONTENT, P.FIRSTCHAR, P.CHARS) AS CONTENT
    FROM ATTACHMENT_TEXT_PART P JOIN ATTACHMENT_TEXT X ON X.T2ROWID = P.T2ROWID;

-- Which parts hold each pair of adjacent characters (the program's
-- tokenizer "charpairs"; no positions, no sizes). The program keeps it in
-- step in the transactions that insert and delete text rows; no trigger, so
-- that tools without the tokenizer can still change the schema.
CREATE VIRTUAL TABLE IF NOT EXISTS ATTACHMENT_TEXT_INDEX USING fts5(
    CONTENT, content='ATTACHMENT_TEXT_PARTS', content_rowid='PART', tokenize='charpairs',
    detail='none', columnsize=0);

-- Texts that an earlier version indexed whole, waiting for their parts.
CREATE TABLE IF NOT EXISTS ATTACHMENT_TEXT_UNINDEXED (T2ROWID INTEGER PRIMARY KEY);
