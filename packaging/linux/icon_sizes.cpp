// Build-time tool: renders the program's logo as the square PNG icons of the freedesktop icon
// theme, one per size, so the desktop entry has crisp icons without a converter on the build
// machine. Usage: keyvora_icon_sizes <logo image> <output folder> <size>...
// Writes <output folder>/<size>x<size>/apps/keyvora.png for every size.
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace {

/// The logo shrunk (or grown) to fit a size x size square, centred on transparency.
QImage square_icon(const QImage& logo, int size) {
    const QImage fitted = logo.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.drawImage((size - fitted.width()) / 2, (size - fitted.height()) / 2, fitted);
    painter.end();
    return icon;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fputs("usage: keyvora_icon_sizes <logo image> <output folder> <size>...\n", stderr);
        return 2;
    }
    const QString logo_path = QString::fromLocal8Bit(argv[1]);
    QImageReader reader(logo_path);
    const QImage logo = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (logo.isNull()) {
        std::fprintf(stderr, "keyvora_icon_sizes: cannot read %s: %s\n", argv[1],
                     reader.errorString().toLocal8Bit().constData());
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || size < 8 || size > 1024) {
            std::fprintf(stderr, "keyvora_icon_sizes: bad size '%s'\n", argv[i]);
            return 2;
        }
        const QString dir = QStringLiteral("%1x%1/apps").arg(size);
        const QString file = out.filePath(dir + QStringLiteral("/keyvora.png"));
        if (!out.mkpath(dir) || !square_icon(logo, static_cast<int>(size)).save(file, "PNG")) {
            std::fprintf(stderr, "keyvora_icon_sizes: cannot write %s\n",
                         file.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
