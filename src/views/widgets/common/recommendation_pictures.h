#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The five recommendation pictures, decoded once at start so that a change of recommendation
// never waits for a file. Loading them also warms Qt's pixmap cache, so a panel that asks for
// QPixmap(":/assets/<name>.png") gets the decoded picture without touching the resource again.
class RecommendationPictures final
{
public:
    // The asset paths in loading order, as recommendations name them ("assets/estado_seguro.png").
    static const QStringList &assetPaths();

    // Decodes every picture; later calls do nothing. Returns how many pictures could be decoded.
    int preload();
    bool isPreloaded() const { return m_preloaded; }

    // The picture for an asset path ("assets/x.png" or ":/assets/x.png"); null if unknown or not
    // decodable.
    QPixmap picture(const QString &assetPath) const;

private:
    static QString resourcePath(const QString &assetPath);

    bool m_preloaded = false;
    QHash<QString, QPixmap> m_pictures;
};
