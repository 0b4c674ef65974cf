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

}  // namespace keyvora::ui
