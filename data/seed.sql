-- The rows the program is delivered with.

INSERT INTO Config (RunMinimized, ShowAbout, LoadAtStartup, Snooze, DefaultTab, TNHost, TNUser, TNPass, ModemID)
VALUES (0, 1, 1, 60, 0, '', 'admin', '', 1);

INSERT INTO Modems (ModemID, Des, Command) VALUES
  (1, 'TP-Link TD-8817', 'sys reboot'),
  (2, 'TP-Link TD-8840T', 'sys reboot'),
  (3, 'TP-Link TD-W8901G', 'sys reboot'),
  (4, 'TP-Link TD-W8961ND', 'sys reboot'),
  (5, 'D-Link DSL-2520U', 'reboot'),
  (6, 'D-Link DSL-2640U', 'reboot'),
  (7, 'D-Link DSL-2740U', 'reboot'),
  (8, 'ZyXEL P-660HN-T1A', 'sys reboot'),
  (9, 'ZyXEL P-660HW-D1', 'sys reboot'),
  (10, 'Huawei HG520', 'reboot'),
  (11, 'Huawei HG532e', 'reboot'),
  (12, 'Linksys WAG120N', 'reboot'),
  (13, 'ASUS DSL-N10', 'reboot'),
  (14, 'Netgear DG834G', 'reboot'),
  (15, 'Sagem F@st 1201', 'reboot');
