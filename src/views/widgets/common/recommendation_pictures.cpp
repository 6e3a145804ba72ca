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

int RecommendationPictures::preload()
{
    if (m_preloaded)
        return int(m_pictures.size());
    m_preloaded = true;
    for (const QString &path : assetPaths()) {
        const QString resource = resourcePath(path);
        const QPixmap pixmap(resource);
        if (!pixmap.isNull())
            m_pictures.insert(resource, pixmap);
        QPixmap doubled(doubleResolutionPath(resource));
        if (!doubled.isNull()) {
            doubled.setDevicePixelRatio(2.0);
            m_doublePictures.insert(resource, doubled);
        }
    }
    return int(m_pictures.size());
}

QPixmap RecommendationPictures::picture(const QString &assetPath, qreal devicePixelRatio) const
{
    const QString resource = resourcePath(assetPath);
    if (devicePixelRatio > 1.0) {
        const auto doubled = m_doublePictures.constFind(resource);
        if (doubled != m_doublePictures.constEnd())
            return *doubled;
    }
    return m_pictures.value(resource);
}
