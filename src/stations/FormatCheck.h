#pragma once

// Layout texts that the stations hand to printf as formats: a format from a
// layout file must take exactly the arguments the code passes, in order.
// kinds names them, one letter each: 's' a text, 'd' an int, 'f' a double.
bool FormatTakes(const char* format, const char* kinds);

// The layout's format when it takes those arguments, else the built-in one
// (with a log line naming the layout's entry).
const char* CheckedFormat(const char* format, const char* kinds, const char* fallback, const char* where);
