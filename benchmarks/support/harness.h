#pragma once

// What every benchmark program does the same way around its measurements: the platform it draws
// on, and --keep DIR, which keeps what a run generates for a look afterwards (and, where a
// benchmark says so, reuses it in the next run).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace bench {

// Draws offscreen unless QT_QPA_PLATFORM chooses a platform; call before the application object
// is made.
inline void offscreenUnlessChosen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The folder named after --keep on the line, or `fallback` (a temporary one, removed at the end).
inline QString keptFolder(const QStringList &arguments, const QString &fallback)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--keep"));
    return at > 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : fallback;
}

} // namespace bench
