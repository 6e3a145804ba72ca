/*
 * Loads pictures from the application's resources on demand and keeps them in two caches, one per
 * resolution, both keyed by the 1x path. A request is turned into a resource path, tries the 2x
 * cache on a dense screen and falls back to the 1x one. Failed loads are cached too.
 */
#include "views/widgets/common/recommendation_pictures.h"

const QStringList &RecommendationPictures::assetPaths()
{
    static const QStringList paths{
        QStringLiteral("assets/estado_seguro.png"), QStringLiteral("assets/alerta_presion.png"),
        QStringLiteral("assets/girar_izq.png"), QStringLiteral("assets/girar_der.png"),
        QStringLiteral("assets/revisar_piel.png")};
    return paths;
}

QString RecommendationPictures::resourcePath(const QString &assetPath)
{
    return assetPath.startsWith(QLatin1Char(':')) ? assetPath : QStringLiteral(":/") + assetPath;
}

QString RecommendationPictures::doubleResolutionPath(const QString &resourcePath)
{
    QString path = resourcePath;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path + QStringLiteral("@2x") : path.insert(dot, QStringLiteral("@2x"));
}

const QPixmap &RecommendationPictures::single(const QString &resource) const
{
    auto found = m_pictures.find(resource);
    if (found == m_pictures.end())
        found = m_pictures.insert(resource, QPixmap(resource));
    // The reference points into the hash and a later insertion may move it, so callers use or copy
    // it at once.
    return *found;
}

const QPixmap &RecommendationPictures::doubled(const QString &resource) const
{
    auto found = m_doublePictures.find(resource);
    if (found == m_doublePictures.end()) {
        QPixmap pixmap(doubleResolutionPath(resource));
        if (!pixmap.isNull())
            pixmap.setDevicePixelRatio(2.0);
        found = m_doublePictures.insert(resource, pixmap);
    }
    return *found;
}

int RecommendationPictures::preload()
{
    int decoded = 0;
    for (const QString &path : assetPaths()) {
        const QString resource = resourcePath(path);
        // A missing 2x picture does not lower the count, since picture() can fall back to 1x. A
        // repeated call finds the cached entries and returns the same number.
        decoded += single(resource).isNull() ? 0 : 1;
        doubled(resource);
    }
    m_preloaded = true;
    return decoded;
}

QPixmap RecommendationPictures::picture(const QString &assetPath, qreal devicePixelRatio) const
{
    const QString resource = resourcePath(assetPath);
    if (devicePixelRatio > 1.0) {
        const QPixmap &pixmap = doubled(resource);
        if (!pixmap.isNull())
            return pixmap;
    }
    return single(resource);
}
