#pragma once
// Decoding and resampling of the logo and icon images. Qt's smooth scaling is bilinear; the look
// asks for a Lanczos filter, so resampling is done here with a separable Lanczos-3 kernel.

#include <QImage>
#include <QSize>
#include <QString>
#include <filesystem>

namespace keyvora::ui {

/// The size an image of `image` takes when shrunk to fit inside `box` with its aspect kept. An
/// image that already fits keeps its size; no side falls below 1 px.
QSize fit_within(QSize image, QSize box);

/// The size an image takes when scaled by the single factor min(box.w / w, box.h / h), up or
/// down. Each side is the whole part of the scaled size, at least 1 px.
QSize scale_to_fit(QSize image, QSize box);

/// `image` resampled to `size` with a Lanczos-3 filter (alpha is filtered premultiplied). The
/// result has the format of `image` converted to RGBA8888 (or RGB888 for an opaque format).
QImage lanczos_resize(const QImage& image, QSize size);

/// Loads a PNG (or any format Qt decodes) as RGBA. A null image when it cannot be read.
QImage load_rgba(const std::filesystem::path& file);

/// Loads an image as opaque RGB. A null image when it cannot be read.
QImage load_rgb(const std::filesystem::path& file);

/// A file system path as Qt text.
QString path_text(const std::filesystem::path& path);

/// The logo of the shell as decoded (RGBA; null when the file cannot be read) and the three
/// sizes the shell shows it in, each resampled from it: the window icon (within 256 px), the
/// header's (within 54 px) and the sidebar's (within 142 px).
struct ShellLogos {
    QImage source, window_icon, header, side;
};
ShellLogos make_shell_logos(const std::filesystem::path& logo_file);

/// Starts make_shell_logos(logo_file) on a thread of its own, so that the decoding and the
/// resampling run beside the application object's set-up (the program's start does this first).
void prepare_shell_logos(const std::filesystem::path& logo_file);

/// The shell's logos: those prepare_shell_logos made for `logo_file`, once they are done, the
/// first time it is asked; made here otherwise.
ShellLogos shell_logos(const std::filesystem::path& logo_file);

}  // namespace keyvora::ui
