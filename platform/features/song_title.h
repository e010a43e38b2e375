// SPDX-License-Identifier: MIT
// The title of a song file: the text of the first track-name event in its
// first track, which names the piece (our song files give the title and the
// composer there, as "The Entertainer (Scott Joplin, 1902)").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

// The title, or an empty text when the first track has no track name or
// the bytes are no song file; nothing is read outside them.
std::string song_title(const uint8_t *bytes, size_t length);
// The title of the song file at `path`; empty as above, or when it cannot
// be read.
std::string song_file_title(const std::string &path);

// `text` with its control characters (those below a space, and delete)
// left out, so that a name read from a file cannot move the cursor, clear
// the screen or retitle the window when it is shown on a terminal.
std::string without_control_characters(const std::string &text);

// The title's parts in the form our song files give them, "TITLE (COMPOSER,
// YEAR)": the piece, its composer and its year; a title of another form is
// the piece alone.
struct TitleParts {
    std::string piece, composer, year;
};
TitleParts title_parts(const std::string &title);

} // namespace pc
