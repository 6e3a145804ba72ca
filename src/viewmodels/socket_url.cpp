#include "viewmodels/socket_url.h"

#include "models/frame_decoder.h"

#include <QUrl>

std::optional<QString> normalizeSocketUrl(const QString &typed, const QString &defaultUrl)
{
    const QString text = trimmedFrameText(typed).toString();
    // "http://host" would otherwise become "ws://http://host", a URL for the host "http".
    if (foreignUrlScheme(text))
        return std::nullopt;
    QString candidate;
    if (text.isEmpty())
        candidate = defaultUrl;
    else if (text.startsWith(QLatin1String("ws://")) || text.startsWith(QLatin1String("wss://")))
        candidate = text;
    else
        candidate = QStringLiteral("ws://") + text;

    // QUrl accepts "ws://" with an empty host: scheme and host are checked here.
    const QUrl url(candidate, QUrl::StrictMode);
    const bool usable
        = url.isValid() && !url.host().isEmpty()
          && (url.scheme() == QLatin1String("ws") || url.scheme() == QLatin1String("wss"));
    if (!usable)
        return std::nullopt;
    return candidate;
}

std::optional<QString> foreignUrlScheme(const QString &typed)
{
    const qsizetype separator = typed.indexOf(QLatin1String("://"));
    if (separator <= 0)
        return std::nullopt;
    const QString scheme = typed.left(separator);
    // A URI scheme: a letter, then letters, digits, "+", "-" or ".".
    if (!scheme.front().isLetter())
        return std::nullopt;
    for (const QChar c : scheme) {
        if (!(c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.'))
            return std::nullopt;
    }
    const QString lower = scheme.toLower();
    if (lower == QLatin1String("ws") || lower == QLatin1String("wss"))
        return std::nullopt;
    return scheme;
}
