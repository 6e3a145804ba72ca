#include "viewmodels/socket_url.h"

#include "models/frame_decoder.h"

#include <QUrl>

std::optional<QString> normalizeSocketUrl(const QString &typed, const QString &defaultUrl)
{
    const QString text = trimmedFrameText(typed).toString();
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
