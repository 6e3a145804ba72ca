// Renders every <name>.svg of a source folder to <name>.png in a target folder, at the size the
// picture declares (480 x 360 for the recommendation pictures) times an optional scale, on a
// transparent background.
//
//   varnelo_picture_renderer <source folder> <target folder> [scale]

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char *argv[])
{
    // The platform plugin is chosen while QGuiApplication is constructed, so the default has to be
    // set before that. Offscreen lets the tool run without a display; a value already in the
    // environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // The count includes the program name, so 3 means two folders and 4 adds the scale.
    if (arguments.size() < 3 || arguments.size() > 4) {
        std::fprintf(stderr,
                     "usage: varnelo_picture_renderer <source folder> <target folder> [scale]\n");
        return 2;
    }
    const QDir source(arguments.at(1));
    const QDir target(arguments.at(2));
    double scale = 1.0;
    if (arguments.size() == 4) {
        bool ok = false;
        scale = arguments.at(3).toDouble(&ok);
        if (!ok || scale <= 0 || scale > 8) {
            std::fprintf(stderr, "scale must be a number above 0 and at most 8\n");
            return 2;
        }
    }
    if (!source.exists() || !target.exists()) {
        std::fprintf(stderr, "both folders must exist\n");
        return 2;
    }

    int failures = 0;
    // Sorted by name so that the output order is repeatable; subfolders are not searched.
    const QStringList files = source.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no .svg file in %s\n", qPrintable(source.path()));
        return 1;
    }
    for (const QString &file : files) {
        // A picture that cannot be read or written is counted and skipped, so one bad file does
        // not stop the others.
        QSvgRenderer renderer(source.filePath(file));
        if (!renderer.isValid()) {
            std::fprintf(stderr, "%s: not a valid SVG\n", qPrintable(file));
            ++failures;
            continue;
        }
        // Scaled before rounding to whole pixels: 480 x 360 at 1.5 becomes 720 x 540.
        const QSize size = (QSizeF(renderer.defaultSize()) * scale).toSize();
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which would show wherever the picture draws
        // nothing.
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is saved.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        // Only the last suffix is replaced: a.b.svg becomes a.b.png.
        const QString name = QFileInfo(file).completeBaseName() + QStringLiteral(".png");
        if (!image.save(target.filePath(name), "PNG")) {
            std::fprintf(stderr, "%s: could not write\n", qPrintable(name));
            ++failures;
            continue;
        }
        std::printf("%s -> %s (%dx%d)\n", qPrintable(file), qPrintable(target.filePath(name)),
                    size.width(), size.height());
    }
    // Returns 1 if even one picture failed; 2 is kept for wrong arguments.
    return failures == 0 ? 0 : 1;
}
