#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The five recommendation pictures, at 1x and at 2x ("assets/<name>@2x.png"). Each variant is
// decoded the first time a screen of its ratio asks for it and kept from then on: a ratio-1
// screen never pays for the 2x pictures (four times the pixels), and nothing is decoded before
// the first recommendation is shown. One set is shared by whoever shows them.
class RecommendationPictures final
{
public:
    // The asset paths in loading order, as recommendations name them ("assets/estado_seguro.png").
    static const QStringList &assetPaths();

    // Decodes every picture at both ratios; later calls do nothing. Returns how many 1x pictures
    // could be decoded.
    int preload();
    bool isPreloaded() const { return m_preloaded; }

    // The picture for an asset path ("assets/x.png" or ":/assets/x.png") on a screen of
    // `devicePixelRatio`: the 2x picture (with a device pixel ratio of 2) above a ratio of 1 when
    // there is one, else the 1x picture; null if unknown or not decodable. Decodes the variant on
    // first use; the same pixmap (same cache key) is returned every time after.
    QPixmap picture(const QString &assetPath, qreal devicePixelRatio = 1.0) const;
    // How many variants (1x or 2x pictures) have been read so far, those that could not be
    // decoded included.
    int decodedCount() const { return int(m_pictures.size() + m_doublePictures.size()); }

private:
    static QString resourcePath(const QString &assetPath);
    static QString doubleResolutionPath(const QString &resourcePath);
    // The decoded variant, from the cache or the file; a picture that cannot be decoded is
    // remembered as null so that it is not read again.
    const QPixmap &single(const QString &resource) const;
    const QPixmap &doubled(const QString &resource) const;

    bool m_preloaded = false;
    mutable QHash<QString, QPixmap> m_pictures;
    mutable QHash<QString, QPixmap> m_doublePictures; // by the 1x resource path
};
