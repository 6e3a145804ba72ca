#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The five recommendation pictures, at 1x and at 2x ("assets/<name>@2x.png"), decoded once at start
// so that a change of recommendation never waits for a file. One set is shared by whoever shows
// them.
class RecommendationPictures final
{
public:
    // The asset paths in loading order, as recommendations name them ("assets/estado_seguro.png").
    static const QStringList &assetPaths();

    // Decodes every picture; later calls do nothing. Returns how many pictures could be decoded.
    int preload();
    bool isPreloaded() const { return m_preloaded; }

    // The picture for an asset path ("assets/x.png" or ":/assets/x.png") on a screen of
    // `devicePixelRatio`: the 2x picture (with a device pixel ratio of 2) above a ratio of 1 when
    // there is one, else the 1x picture; null if unknown or not decodable.
    QPixmap picture(const QString &assetPath, qreal devicePixelRatio = 1.0) const;

private:
    static QString resourcePath(const QString &assetPath);
    static QString doubleResolutionPath(const QString &resourcePath);

    bool m_preloaded = false;
    QHash<QString, QPixmap> m_pictures;
    QHash<QString, QPixmap> m_doublePictures; // by the 1x resource path
};
