// How a module tells its errors: a table of fixed texts indexed by the module's error code, 0 being "no error".
#pragma once

// The table's text for code when 0 <= code < count and its entry is set; otherwise fallback.
inline const char* error_text(const char* const* table, int count, int code, const char* fallback)
{
    const char* text = code >= 0 && code < count ? table[code] : nullptr;
    return text ? text : fallback;
}

// As error_text, then resets code to 0: what a driver's message operation does once its error is read.
inline const char* take_error_text(const char* const* table, int count, int& code, const char* fallback)
{
    const char* text = error_text(table, count, code, fallback);
    code = 0;
    return text;
}
