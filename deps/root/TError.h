// Diagnostics in ROOT's style: "Error in <where>: message" on standard
// error, and Printf, a printf that ends the line, on standard output.
#pragma once

#include <cstdarg>

void Info(const char* location, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Warning(const char* location, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Error(const char* location, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// As Error, with the text of errno appended.
void SysError(const char* location, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Formats to standard output and ends the line.
void Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
