/*
 * Writes text to a C stream, adding a final newline only where it lacks one.
 */
#include "app/console.h"

#include <QByteArray>

void printLine(std::FILE *stream, const QString &text)
{
    const QByteArray bytes
        = (text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}
