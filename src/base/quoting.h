// File names and other user-given texts as the program's messages show them.
//
// A name is shown as it is unless it holds a character that would change
// the message rather than appear in it: a control character (a newline
// splits the line, an escape starts a terminal sequence), DEL, a C1 control,
// a Unicode line separator or direction override, or bytes that are no
// UTF-8. Such a name is shown as the shell would quote it, in the form that
// bash and GNU ls write: the printable runs in single quotes, the rest as
// $'...' escapes, so the shown text, pasted into a shell, names the file
// again ("a\nb.pdb" is shown as 'a'$'\n''b.pdb').
#pragma once

#include <string>
#include <string_view>

namespace zelto {

// True when `text` holds a character that a message cannot show as it is.
bool NeedsShellQuoting(std::string_view text);

// `text` quoted for the shell as above (also when it needs no quoting).
std::string ShellQuoted(std::string_view text);

// A name where a message puts it in double quotes: "name", or the shell's
// quoted form in their place.
std::string QuotedName(std::string_view name);

// A name where a message shows it bare (the file a line is about): the name
// itself, or its shell-quoted form.
std::string BareName(std::string_view name);

// A message whose texts came from elsewhere (a library's error naming a
// token of the file) with every character that is not to be shown as it is
// written as an escape (\n, \x1b), so that one message stays one line.
std::string PrintableText(std::string_view text);

}  // namespace zelto
