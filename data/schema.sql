-- The delivered database. The program reads and writes these tables but never creates or
-- alters one. Booleans are INTEGER 0 or 1.

-- Exactly one row: the program's settings.
CREATE TABLE Config (
  RunMinimized  INTEGER NOT NULL DEFAULT 0 CHECK (RunMinimized IN (0, 1)),
  ShowAbout     INTEGER NOT NULL DEFAULT 1 CHECK (ShowAbout IN (0, 1)),
  LoadAtStartup INTEGER NOT NULL DEFAULT 1 CHECK (LoadAtStartup IN (0, 1)),
  Snooze        INTEGER NOT NULL DEFAULT 60,  -- warning lead time in seconds; 0 or less: none
  DefaultTab    INTEGER NOT NULL DEFAULT 0,
  TNHost        TEXT,                         -- modem address; empty until the user types one
  TNUser        TEXT,
  TNPass        TEXT,
  ModemID       INTEGER                       -- a Modems.ModemID
);

-- One row per scheduled task. TaskID is chosen by the program (highest + 1).
CREATE TABLE Tasks (
  TaskID    INTEGER PRIMARY KEY,
  Des       TEXT,
  DueDate   TEXT NOT NULL,                    -- solar date "yyyy/mm/dd"
  DueTime   TEXT NOT NULL,                    -- clock "hh:mm"
  TaskType  INTEGER NOT NULL CHECK (TaskType BETWEEN 1 AND 10),
  SchType   INTEGER NOT NULL CHECK (SchType BETWEEN 1 AND 4),
  ProgPath  TEXT,
  ProgParam TEXT,
  Active    INTEGER NOT NULL DEFAULT 1 CHECK (Active IN (0, 1))
);

-- Known modem models and the telnet command that reboots each. A row appended without a
-- ModemID gets the next number from the database. The column order matters: rows are
-- appended by position.
CREATE TABLE Modems (
  ModemID INTEGER PRIMARY KEY,
  Des     TEXT NOT NULL,
  Command TEXT NOT NULL
);
