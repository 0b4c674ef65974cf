// Build-time tool: writes the program's icon as the square PNGs of the freedesktop icon theme,
// one per size, so the desktop entry has icons without a converter on the build machine.
//
//   keyvora_icon_sizes <output folder> <size,size,...> <image>...
//
// Every frame of every image is read (a .ico holds several sizes). A size that some frame has
// exactly is taken as it is, since small sizes drawn for their size are sharper than a
// scaled-down large one; any other size is scaled from the largest frame. Writes
// <output folder>/<size>x<size>/apps/keyvora.png.
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <vector>

namespace {

/// The image shrunk (or grown) to fit a size x size square, centred on transparency.
QImage square_icon(const QImage& image, int size) {
    if (image.width() == size && image.height() == size) {
        return image;
    }
    const QImage fitted = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.drawImage((size - fitted.width()) / 2, (size - fitted.height()) / 2, fitted);
    painter.end();
    return icon;
}

bool read_frames(const char* path, std::vector<QImage>& frames) {
    QImageReader reader(QString::fromLocal8Bit(path));
    bool any = false;
    do {
        QImage frame = reader.read();
        if (frame.isNull()) {
            break;
        }
        frames.push_back(frame.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        any = true;
    } while (reader.jumpToNextImage());
    if (!any) {
        std::fprintf(stderr, "keyvora_icon_sizes: cannot read %s: %s\n", path,
                     reader.errorString().toLocal8Bit().constData());
    }
    return any;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fputs("usage: keyvora_icon_sizes <output folder> <size,size,...> <image>...\n",
                   stderr);
        return 2;
    }
    std::vector<QImage> frames;
    for (int i = 3; i < argc; ++i) {
        if (!read_frames(argv[i], frames)) {
            return 1;
        }
    }
    const QImage* largest = &frames.front();
    for (const QImage& frame : frames) {
        if (frame.width() * frame.height() > largest->width() * largest->height()) {
            largest = &frame;
        }
    }

    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (const QString& text : QString::fromLocal8Bit(argv[2]).split(QLatin1Char(','))) {
        bool ok = false;
        const int size = text.toInt(&ok);
        if (!ok || size < 8 || size > 1024) {
            std::fprintf(stderr, "keyvora_icon_sizes: bad size '%s'\n",
                         text.toLocal8Bit().constData());
            return 2;
        }
        const QImage* source = largest;
        for (const QImage& frame : frames) {
            if (frame.width() == size && frame.height() == size) {
                source = &frame;
                break;
            }
        }
        const QString dir = QStringLiteral("%1x%1/apps").arg(size);
        const QString file = out.filePath(dir + QStringLiteral("/keyvora.png"));
        if (!out.mkpath(dir) || !square_icon(*source, size).save(file, "PNG")) {
            std::fprintf(stderr, "keyvora_icon_sizes: cannot write %s\n",
                         file.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
