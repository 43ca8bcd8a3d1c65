#pragma once
// Starting the program of a task, and starting this program when the user logs in.

#include <string>
#include <string_view>
#include <vector>

namespace zorvat {

// Opens a web address (a text starting with a scheme such as "http://") with the desktop's
// opener. Otherwise looks for a file at `path` as written, then in each folder of $PATH; the
// first file found is started
// with `parameters` split into words (quotes group words; nothing else of a shell applies),
// or, when it is not a program, opened as a document. The working folder is the folder part
// of `path` as written. True only when the program or the opener started.
bool RunProgram(const std::string& path, const std::string& parameters);

// Whether `path` is a web address: a scheme as RFC 3986 spells it, then "://".
bool IsWebAddress(std::string_view path);
// The file RunProgram would start for `path`: `path` itself (from the current folder when it
// is relative), else the first match in $PATH; empty when there is none.
std::string FindProgram(const std::string& path);

// Starts the program at `path` with `parameters` split as RunProgram splits them, its folder
// as the working folder. Nothing else is tried: no search, no opener for a file that cannot be
// executed. True only when the program started.
bool StartProgram(const std::string& path, const std::string& parameters);

// Hands a full address ("https://...", "mailto:...") as written to the desktop's opener, which
// opens it in the user's browser or mail program. True when the opener started.
bool OpenAddress(const std::string& address);

// The pieces of `text` between occurrences of `separator`, empty pieces included: "a;;b"
// gives "a", "", "b" and "" gives one empty piece. An empty `separator` splits nothing.
std::vector<std::string> SplitText(std::string_view text, std::string_view separator);

// Registers `path` (the running executable when no file is there) to start when the user
// logs in, for every user where permitted, else for this one; `once` for the next log-in
// only. `remove` deletes the registration instead. Failures are not reported.
void SetStartupEntry(const std::string& path, bool once, bool remove);

}  // namespace zorvat
