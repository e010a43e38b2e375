// SPDX-License-Identifier: MIT
// The rows below the menu's prompt, from row 23 to the last row that the
// terminal shows: what a child program says on standard error while it
// runs, and the notices of a menu that cannot play. The menu writes nothing
// there on its list screen, so its own cells stay as they are.
#pragma once

#include <cstddef>
#include <string>

namespace pc {

inline constexpr int first_message_row = 23;

// Blanks the rows and forgets what was said.
void messages_clear();
// Text as the host writes it (UTF-8, lines ended by new lines): shown in the
// PC's characters, word-wrapped at the screen's width; what does not fit in
// the rows is left off, the first lines being kept, which name the cause.
void messages_add(const char *text, size_t length);
// From now on, a line that begins with `head` and ends with `tail` is left
// out: a cause that the menu has told in its own words is not told again by
// each program it runs.
void messages_leave_out(const std::string &head, const std::string &tail);

void messages_reset();

} // namespace pc
