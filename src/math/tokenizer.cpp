/*
 * Splits a caller's text into tokens. Whitespace is skipped, each character of `specials` is a
 * token of its own, and any other run of characters is a word. tok_next does the scanning, and
 * tok_need, tok_int, tok_float and tok_expect build on it. Every failure goes through fatal, which
 * marks the cursor and then calls the replaceable hook. tok_keyword runs tok_next over a cursor on
 * the stack that walks the keyword list.
 */
#include "math/tokenizer.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/memory.h"

namespace {

// A character from this set always ends a word, so "a=b" yields three tokens.
constexpr const char* specials = "[](){}<>=\"";

void default_fatal(const char* message)
{
    std::fputs(message, stderr);
    std::fflush(stderr);
    std::exit(-1);
}
tok_fatal_hook fatal_hook = default_fatal;

void fatal(tok_cursor* c, const char* message)
{
    c->failed = true;
    fatal_hook(message);
}

// strchr also matches the terminating zero, so zero is excluded here; otherwise the end of the
// text would read as a special.
bool is_special(char ch) { return ch != 0 && std::strchr(specials, ch) != nullptr; }
bool is_space(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

bool same_word(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // True only when both words end together, so "ab" against "abc" is false.
    return *a == *b;
}

} // namespace

// Passing null restores the default.
void tok_set_fatal_hook(tok_fatal_hook hook) { fatal_hook = hook ? hook : default_fatal; }

tok_cursor* tok_open(const char* text)
{
    tok_cursor* c = static_cast<tok_cursor*>(mem_get(sizeof(tok_cursor)));
    if (c) *c = {text, false};
    return c;
}

void tok_close(tok_cursor* c) { mem_release(c); }

char* tok_next(tok_cursor* c, char* buffer)
{
    while (is_space(*c->pos)) ++c->pos;
    if (*c->pos == 0) {
        buffer[0] = 0;
        return nullptr;
    }
    int n = 0;
    if (is_special(*c->pos)) {
        buffer[n++] = *c->pos++;
    } else {
        while (*c->pos && !is_special(*c->pos) && !is_space(*c->pos)) {
            // Characters past 255 are still consumed but dropped, so the tail of an overlong word
            // never becomes the next token.
            if (n < TOK_SIZE - 1) buffer[n++] = *c->pos;
            ++c->pos;
        }
    }
    buffer[n] = 0;
    return buffer;
}

char* tok_need(tok_cursor* c, char* buffer)
{
    char* t = tok_next(c, buffer);
    // When the hook returns, buffer holds "" and is returned anyway.
    if (!t) fatal(c, "Parse error: Unexpected end of file.\n");
    return buffer;
}

int32_t tok_int(tok_cursor* c)
{
    char buffer[TOK_SIZE];
    if (!tok_next(c, buffer)) {
        fatal(c, "Parse error: Unexpected end of file.\n");
        return 0;
    }
    // Only the characters are checked here, not where the signs sit: "12-3" passes, and the
    // conversion below stops at '-', giving 12.
    for (const char* p = buffer; *p; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '+' && *p != '-') {
            fatal(c, "Parse error: Malformed integer.\n");
            return 0;
        }
    // atoi's result, without its undefined overflow: an optional sign, then digits up to the first non-digit.
    const char* p = buffer;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int64_t v = 0;
    // Masking at each step keeps v within 32 bits, so "4294967297" gives 1.
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) v = (v * 10 + (*p - '0')) & 0xFFFFFFFF;
    uint32_t u = static_cast<uint32_t>(v);
    // Negating in unsigned arithmetic gives -2147483648 for "-2147483648" without a signed
    // overflow.
    return static_cast<int32_t>(negative ? 0u - u : u);
}

float tok_float(tok_cursor* c)
{
    char buffer[TOK_SIZE];
    if (!tok_next(c, buffer)) {
        fatal(c, "Parse error: Unexpected end of file.\n");
        return 0.0f;
    }
    // "1,5" is read as 1.5.
    for (char* p = buffer; *p; ++p)
        if (*p == ',') *p = '.';
    float v = 0.0f;
    if (std::sscanf(buffer, "%f", &v) != 1) {
        fatal(c, "Parse error: Malformed float.\n");
        return 0.0f;
    }
    return v;
}

int tok_expect(tok_cursor* c, const char* word)
{
    char buffer[TOK_SIZE];
    // At the end of the text buffer is "", so any non-empty word fails and the message shows ''.
    tok_next(c, buffer);
    if (!same_word(buffer, word)) {
        char message[2 * TOK_SIZE + 64];
        std::snprintf(message, sizeof message, "Parse error: Expected '%s', but found '%s'.\n", word, buffer);
        fatal(c, message);
    }
    return 0;
}

int tok_keyword(const char* word, const char* list)
{
    if (!word) return 0;
    // A cursor on the stack avoids allocation; specials inside the list count as entries of their
    // own.
    tok_cursor c{list, false};
    char buffer[TOK_SIZE];
    int found = 0;
    for (int i = 1; tok_next(&c, buffer); ++i)
        if (same_word(buffer, word)) found = i;
    return found;
}
