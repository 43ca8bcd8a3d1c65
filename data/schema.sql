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
  ModemID       INTEGER,                      -- a Modems.ModemID
  PersianDigits INTEGER NOT NULL DEFAULT 1 CHECK (PersianDigits IN (0, 1)),  -- numbers shown in Persian digits
  LastTaskID    INTEGER NOT NULL DEFAULT 0,   -- the highest TaskID ever given: a number is never given twice
  MonthNames    INTEGER NOT NULL DEFAULT 0 CHECK (MonthNames IN (0, 1))  -- month names shown: 0 Iranian, 1 Dari
);

-- One row per scheduled task. TaskID is chosen by the program: one above any it gave before, so
-- a new task never inherits a deleted one's history.
CREATE TABLE Tasks (
  TaskID    INTEGER PRIMARY KEY,
  Des       TEXT,
  DueDate   TEXT NOT NULL,                    -- solar date "yyyy/mm/dd"
  DueTime   TEXT NOT NULL,                    -- clock "hh:mm"
  TaskType  INTEGER NOT NULL CHECK (TaskType BETWEEN 1 AND 10),
  SchType   INTEGER NOT NULL CHECK (SchType BETWEEN 1 AND 8),
  ProgPath  TEXT,
  ProgParam TEXT,
  Active    INTEGER NOT NULL DEFAULT 1 CHECK (Active IN (0, 1)),
  -- How the task repeats beyond SchType; the defaults repeat as SchType alone says.
  RepeatEvery  INTEGER NOT NULL DEFAULT 1 CHECK (RepeatEvery >= 1),      -- every N days, weeks, months, years
  WeekDays     INTEGER NOT NULL DEFAULT 0 CHECK (WeekDays BETWEEN 0 AND 127),  -- bit 0 Saturday .. bit 6 Friday
  NthWeek      INTEGER NOT NULL DEFAULT 0 CHECK (NthWeek BETWEEN 0 AND 5),     -- 1 to 4, 5 the last
  NthWeekday   INTEGER NOT NULL DEFAULT 0 CHECK (NthWeekday BETWEEN 0 AND 6),  -- 0 Saturday .. 6 Friday
  EndDate      TEXT,                                                    -- solar date of the last run; NULL: none
  EndTimes     INTEGER NOT NULL DEFAULT 0 CHECK (EndTimes >= 0),        -- runs before the end; 0: no limit
  RunCount     INTEGER NOT NULL DEFAULT 0 CHECK (RunCount >= 0),        -- runs performed so far
  WorkDays     INTEGER NOT NULL DEFAULT 0 CHECK (WorkDays BETWEEN 0 AND 2),    -- 1 Saturday-Wednesday, 2 Saturday-Thursday
  SkipHolidays INTEGER NOT NULL DEFAULT 0 CHECK (SkipHolidays IN (0, 1)),
  CatchUp      INTEGER NOT NULL DEFAULT 0 CHECK (CatchUp >= 0),  -- a missed run: 0 skips it; N runs it when at most N minutes late
  PostponedTo  INTEGER, -- a warning answered with a later moment (seconds since 1970 UTC): one run then; NULL: none
  RuleSince    INTEGER, -- when the rule was last saved or the task made active (seconds since 1970 UTC): no run
                        -- before it counts as missed or is caught up; NULL: not known
  -- SchType 8: a cycle of CycleLength days counted from DueDate, run on the days of CycleDays.
  CycleLength  INTEGER NOT NULL DEFAULT 0 CHECK (CycleLength = 0 OR CycleLength BETWEEN 2 AND 60),
  CycleDays    INTEGER NOT NULL DEFAULT 0 CHECK (CycleDays >= 0)  -- bit 0 the cycle's first day .. bit 59 its 60th
);
-- Every way a row comes in (the program, an import, a hand-made INSERT) raises the mark.
CREATE TRIGGER TasksRaiseLastTaskID AFTER INSERT ON Tasks BEGIN
  UPDATE Config SET LastTaskID = NEW.TaskID WHERE LastTaskID < NEW.TaskID;
END;

-- Known modem models and the telnet command that reboots each. A row appended without a
-- ModemID gets the next number from the database. The column order matters: rows are
-- appended by position.
CREATE TABLE Modems (
  ModemID INTEGER PRIMARY KEY,
  Des     TEXT NOT NULL,
  Command TEXT NOT NULL
);

-- What became of each warning and each run: one row per answer to a warning and per action
-- performed, failed or missed. Kept for a year or 10,000 rows, whichever is fewer; the oldest go
-- first. A row outlives its task, so TaskID refers to no row of Tasks and Des keeps the task's
-- description as it was.
-- The moment is kept twice: Moment orders the rows and ages them whatever the clock's zone or
-- daylight saving does later, and LocalDate and LocalTime are the wall time the user lived it,
-- in the forms the rest of the database uses.
CREATE TABLE History (
  EntryID   INTEGER PRIMARY KEY,              -- the order of recording
  Moment    INTEGER NOT NULL,                 -- seconds since 1970-01-01 00:00 UTC
  LocalDate TEXT NOT NULL,                    -- solar date "yyyy/mm/dd" of the moment
  LocalTime TEXT NOT NULL,                    -- local clock "hh:mm:ss" of the moment
  TaskID    INTEGER NOT NULL,
  Des       TEXT NOT NULL DEFAULT '',
  TaskType  INTEGER NOT NULL CHECK (TaskType BETWEEN 1 AND 10),
  Result    TEXT NOT NULL CHECK (Result IN ('performed', 'failed', 'missed', 'cancelled', 'continued', 'edited',
                                            'postponed')),
  Reason    TEXT NOT NULL DEFAULT ''          -- why it failed or was missed, as the system said; may be empty
);
-- Newest first, and the rows past their year, without reading the table.
CREATE INDEX HistoryMoment ON History (Moment);

-- The schema's version: a file of an older version is upgraded at start, a later one refused.
PRAGMA user_version = 5;
