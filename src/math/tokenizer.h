// Splits a zero-terminated text into words and one-character punctuation tokens ("[](){}<>=\"").
#pragma once
#include <cstdint>

struct tok_cursor {
    const char* pos;  // the next unread character; the text belongs to the caller
    bool failed;      // a fatal parse error was reported (only seen when the fatal hook returns)
};
constexpr int TOK_SIZE = 256;  // every token buffer: at most 255 characters and the terminating zero

// A new cursor at the start of text; null when memory is exhausted.
tok_cursor* tok_open(const char* text);
void tok_close(tok_cursor* c);
// The next token into buffer (longer words are cut to 255 characters); null and "" at the end of the text.
char* tok_next(tok_cursor* c, char* buffer);
// As tok_next; the end of the text is a fatal parse error.
char* tok_need(tok_cursor* c, char* buffer);
// The next token as an integer (digits and signs only, converted like atoi); otherwise fatal.
int32_t tok_int(tok_cursor* c);
// The next token as a float, a decimal comma read as a point; fatal when no number starts it.
float tok_float(tok_cursor* c);
// Reads the next token and checks it is word (ignoring case); fatal otherwise. Returns 0.
int tok_expect(tok_cursor* c, const char* word);
// Position (from 1) of word in a space-separated list, ignoring case, the last match winning; 0 if absent or null.
int tok_keyword(const char* word, const char* list);

// Where fatal parse errors go: the default writes the message to standard error and ends the process
// with status -1. A replacement that returns lets parsing go on with neutral values and sets cursor->failed.
using tok_fatal_hook = void (*)(const char* message);
void tok_set_fatal_hook(tok_fatal_hook hook);
