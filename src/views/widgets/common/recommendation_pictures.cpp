#include "views/widgets/common/recommendation_pictures.h"

const QStringList &RecommendationPictures::assetPaths()
{
    static const QStringList paths {
        QStringLiteral("assets/estado_seguro.png"), QStringLiteral("assets/alerta_presion.png"),
        QStringLiteral("assets/girar_izq.png"), QStringLiteral("assets/girar_der.png"),
        QStringLiteral("assets/revisar_piel.png")};
    return paths;
}

QString RecommendationPictures::resourcePath(const QString &assetPath)
{
    return assetPath.startsWith(QLatin1Char(':')) ? assetPath : QStringLiteral(":/") + assetPath;
}

int RecommendationPictures::preload()
{
    if (m_preloaded)
        return int(m_pictures.size());
    m_preloaded = true;
    for (const QString &path : assetPaths()) {
        QPixmap pixmap(resourcePath(path));
        if (!pixmap.isNull())
            m_pictures.insert(resourcePath(path), pixmap);
    }
    return int(m_pictures.size());
}

QPixmap RecommendationPictures::picture(const QString &assetPath) const
{
    return m_pictures.value(resourcePath(assetPath));
}
