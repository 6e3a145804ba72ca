#pragma once

#include <QString>

#include <cstdio>

// One line of the program's own output (help, errors, progress of a command), in UTF-8, flushed at
// once so that it is in order with what the log writes to the same stream.
void printLine(std::FILE *stream, const QString &text);
