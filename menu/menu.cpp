// SPDX-License-Identifier: MIT
#include "menu/menu.h"

namespace {

// ---- The screen ----

constexpr int normal_foreground = 7, normal_background = 0; // light grey on black
constexpr int prompt_foreground = 0, prompt_background = 7; // black on light grey

struct ListEntry {
    uint8_t row;
    uint8_t column;
    const char *text;
};

// The title and the thirteen tunes; the spaces inside the texts are part of
// the layout (the title and the last line both end in column 61).
const ListEntry list_entries[] = {
    {4, 19, "ADLIB / SOUNDBLASTER   MOVIE  &  TV   SONGS"},
    {7, 20, "A - Theme from 'Married with Children'"},
    {8, 20, "B - Beverly Hills Cop  - Axel-F"},
    {9, 20, "C - Theme from 'Flashdance'"},
    {10, 20, "D - Ghost Busters"},
    {11, 20, "E - Nine to Five"},
    {12, 20, "F - Theme from 'Dallas'"},
    {13, 20, "G - Theme from 'Dynastie'"},
    {14, 20, "H - Mupped Show"},
    {15, 20, "I - Theme of Badman"},
    {16, 20, "J - Startrek"},
    {17, 20, "K - Theme from 'ET'"},
    {18, 20, "L - Theme from 'Taxi'"},
    {19, 20, "M - Theme from 'Exodus'           S - STOP"},
};
constexpr uint8_t list_entry_count = sizeof list_entries / sizeof list_entries[0];

// Both prompts are 15 characters, so each covers the other completely.
constexpr int prompt_row = 22, prompt_column = 14;
const char waiting_prompt[] = "Kies een letter";
const char acknowledged_prompt[] = "Druk op Escape ";

// ---- The song table ----

struct Song {
    const char *lower_key;
    const char *upper_key;
    const char *command;
};

// The numbers of the song files do not follow the letters.
const Song songs[] = {
    {"a", "A", "tunbox form-03.dat >formset.dat"}, {"b", "B", "tunbox form-06.dat >formset.dat"},
    {"c", "C", "tunbox form-01.dat >formset.dat"}, {"d", "D", "tunbox form-05.dat >formset.dat"},
    {"e", "E", "tunbox form-02.dat >formset.dat"}, {"f", "F", "tunbox form-04.dat >formset.dat"},
    {"g", "G", "tunbox form-07.dat >formset.dat"}, {"h", "H", "tunbox form-10.dat >formset.dat"},
    {"i", "I", "tunbox form-08.dat >formset.dat"}, {"j", "J", "tunbox form-09.dat >formset.dat"},
    {"k", "K", "tunbox form-12.dat >formset.dat"}, {"l", "L", "tunbox form-11.dat >formset.dat"},
    {"m", "M", "tunbox form-13.dat >formset.dat"},
};
constexpr uint8_t song_count = sizeof songs / sizeof songs[0];

// ---- The credits ----

// The authors' name is kept scrambled: adding the addend to each stored
// character code and rounding to the nearest whole number gives it back.
const char stored_name[] = "gh#wxqer{0sorhj";
constexpr uint8_t stored_name_length = sizeof stored_name - 1;
const float name_addend = -2.75f;

// The telephone number lies in the range that the UK regulator keeps free
// for drama (01632 960000 to 960999): it belongs to nobody.
const char credits_place_and_date[] = "Utrecht, 22 december 2026";
const char credits_telephone[] = "Tel. 01632 960 483";

// ---- Ending on a failure ----

const char out_of_memory[] = "Out of memory";
const char illegal_function_call[] = "Illegal function call";
const char hit_any_key[] = "Hit any key to return to system";
// The pause before the last key is taken: about half a second, so that a
// key already held down does not end the program unseen.
constexpr uint16_t failure_pause_ticks = 9;
constexpr int failure_status = 1;

// ---- Working values ----

KeyText key;                       // the key that the poll returned last
char name[stored_name_length + 1]; // the name being built

// The key as a whole text: the same length and the same characters.
bool key_is(const char *text) {
    uint8_t length = 0;
    while (text[length] != 0)
        ++length;
    if (length != key.length) return false;
    for (uint8_t i = 0; i < length; ++i)
        if (key.chars[i] != text[i]) return false;
    return true;
}

void wait_for_key() {
    do {
        key = poll_key();
    } while (key.length == 0);
}

void draw_list() {
    for (uint8_t i = 0; i < list_entry_count; ++i) {
        move_cursor(list_entries[i].row, list_entries[i].column);
        write_line(list_entries[i].text);
    }
}

void show_prompt(const char *text) {
    move_cursor(prompt_row, prompt_column);
    set_colours(prompt_foreground, prompt_background);
    write_line(text);
    set_colours(normal_foreground, normal_background);
}

// The message, then a brief pause; the keys typed meanwhile are dropped and
// one more key ends the program.
int stop_with(const char *message) {
    write_line(message);
    write_line(hit_any_key);
    wait_ticks(failure_pause_ticks);
    while (poll_key().length != 0) {
    }
    wait_for_key();
    return failure_status;
}

int show_credits() {
    for (uint8_t i = 1; i <= stored_name_length; ++i) {
        float sum = static_cast<float>(static_cast<uint8_t>(stored_name[i - 1])) + name_addend;
        if (sum < -0.5f || sum >= 255.5f) return stop_with(illegal_function_call);
        // Rounding to nearest: the sum is at least -0.5 here, so adding a half
        // and cutting off the fraction does it.
        name[i - 1] = static_cast<char>(static_cast<int32_t>(sum + 0.5f));
    }
    name[stored_name_length] = 0;
    write_text("Dit programma is gemaakt door ");
    write_text(name);
    write_line(".");
    write_line(credits_place_and_date);
    write_line(credits_telephone);
    return 0;
}

const Song *song_of_key() {
    for (uint8_t i = 0; i < song_count; ++i)
        if (key_is(songs[i].lower_key) || key_is(songs[i].upper_key)) return &songs[i];
    return nullptr;
}

} // namespace

int songmenu_main() {
    clear_screen();
    for (;;) {
        // After a tune the list is written again over itself, without a clear.
        draw_list();
        for (;;) {
            show_prompt(waiting_prompt);
            wait_for_key();
            show_prompt(acknowledged_prompt);
            const Song *song = song_of_key();
            if (song) {
                CommandResult result = run_command(song->command);
                if (result == command_out_of_memory) return stop_with(out_of_memory);
                if (result != command_ran) return stop_with(illegal_function_call);
                break;
            }
            if (key_is("s") || key_is("S")) {
                clear_screen();
                return show_credits();
            }
        }
    }
}
