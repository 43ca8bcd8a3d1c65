#pragma once
// Where the program's files lie and who runs it. The database and help files lie beside the
// executable and are named after the application title; the settings file lies in the user's
// configuration folder ($XDG_CONFIG_HOME, by default ~/.config).

#include <string>
#include <string_view>
#include <vector>

namespace zorvat {

// The full path of the running executable: the command-line program's, also in the desktop
// program it started (see UseLauncherPath).
std::string GetExePath();
// Makes `path`, the command-line program that started this one, stand for the executable from
// now on: the files beside it, the name of its settings, the start-at-log-in entry are the
// user's `zorvat`'s, wherever the desktop program itself lies. Called once at the start, before
// any thread; an empty or relative path is ignored.
void UseLauncherPath(const std::string& path);
// The folder of the running executable, without a trailing "/".
std::string GetExeDir();
// GetExeDir() + "/" + application title + "." + extension.
std::string GetAppFile(std::string_view extension);

// The user's configuration folder ($XDG_CONFIG_HOME, by default ~/.config), made owner-only
// when missing (`created` tells). Throws Error saying why it cannot be made.
std::string GetAppDataDir(bool& created);
std::string GetAppDataDir();
// GetAppDataDir() + "/" + application title + ".ini".
std::string GetSettingsFileName();
// GetAppDataDir() + "/" + application title + ".secrets": where the passwords go when no
// Secret Service takes them.
std::string GetSecretsFileName();
// The per-user folder for what the program can make again ($XDG_CACHE_HOME, by default
// ~/.cache, then "/" + application title); not created here. Throws Error when there is
// neither that variable nor a home folder.
std::string GetAppCacheDir();

// A build or a portable copy has its database beside the executable and keeps its files there.
// Every other copy (installed for the machine or into a user's own prefix, whoever starts it)
// keeps them in the user's data folder, the database made from the delivered one. Whether the
// executable's folder may be written says nothing: the user owns ~/.local/bin, root owns /usr/bin.
bool KeepsFilesBesideExecutable();
// $XDG_DATA_HOME/zorvat (by default ~/.local/share/zorvat), created owner-only when missing.
std::string GetUserDataDir();
// A delivered file named after the title: beside the executable, else in ../share/zorvat/ of
// an installed copy. Empty when there is none.
std::string GetDeliveredFile(std::string_view extension);
// The desktop program's file name; `zorvat` (the launcher) starts it.
inline constexpr char kDesktopProgram[] = "zorvat-desktop";
// Where the desktop program named `name` may lie, in the order to try: beside the executable,
// else in the libexec folder of an installed copy.
std::vector<std::string> GetDesktopProgramFiles(std::string_view name);
// The database an installed copy delivers, in a folder of its own under ../share/zorvat/ (an
// install into ~/.local puts share/zorvat/ where the user's own database lies). Empty when there
// is none.
std::string GetDeliveredDatabase();
// The database the program opens: beside the executable, or the user's own, made for the user
// alone from the delivered copy when it is missing. Throws Error when that copy fails.
std::string GetDatabaseFile();
// An installed copy's user database that others may read or write (made by an earlier version,
// or opened up by hand) is made the user's alone again. What was done or failed, for the log;
// empty when the file was the user's alone already, or is a portable copy's or missing.
std::string KeepUserDatabasePrivate();
// The holiday files in the order they are read, a later one adding and removing days: the
// delivered "holidays.txt" where there is one (beside the executable, else in ../share/zorvat/
// of an installed copy), then the user's own beside the settings file ("<title>-holidays.txt"),
// which need not exist.
// Throws Error as GetAppDataDir does.
std::vector<std::string> GetHolidayFiles();
// The program INI files in the order they are read, a key in a later one winning: beside the
// executable (its name with the extension ".ini"), then the user's in the configuration folder
// ($XDG_CONFIG_HOME/zorvat/).
std::vector<std::string> GetProgramIniFiles();

// The account name of the effective user, blanks and control characters trimmed.
std::string GetUserAccountName();

// Until SetAppTitle runs, the title is the executable's file name without folder and
// extension, its first character as is and the rest in lower case. Empty once the
// application has begun to terminate.
std::string GetAppTitle();
void SetAppTitle(std::string title);
void SetAppTerminating();

// The application's help file name ("Zorvat.qch"), set by the start-up sequence; empty before.
std::string GetAppHelpFile();
void SetAppHelpFile(std::string name);

// The file version compiled into the running executable, or found in the executable at
// `path`: "major.minor" or, long, "major.minor.release.build". Empty when there is none.
std::string GetFileVersion(bool longForm);
std::string GetFileVersion(const std::string& path, bool longForm);

}  // namespace zorvat
