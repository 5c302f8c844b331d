// Captured pictures written as JPEG files: a deck thumbnail at the thumbnail size, any other
// capture at the picture's own size under the path the caller gives (".jpg" added).
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>

#include "app/ThumbnailWriter.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

TEST(CapturedImage, KeepsItsOwnSizeUnlessItIsAThumbnail)
{
    ThumbnailWriter::Image image;
    image.width = 40;
    image.height = 30;
    image.bgra.assign(size_t(40 * 30 * 4), 0);
    for (size_t pixel = 0; pixel < size_t(40 * 30); ++pixel) {
        image.bgra[pixel * 4 + 1] = 200;  // green
        image.bgra[pixel * 4 + 3] = 255;
    }
    const std::string base = (test::TempHome::path() / "capture").string();
    ASSERT_TRUE(ThumbnailWriter::saveCapturedImageAs(image, base));
    const QImage own(QString::fromStdString(base + ".jpg"));
    EXPECT_EQ(own.size(), QSize(40, 30));
    EXPECT_GT(qGreen(own.pixel(20, 15)), 150);

    const std::string thumbnail = (test::TempHome::path() / "thumb.jpg").string();
    ASSERT_TRUE(ThumbnailWriter::saveCapturedImage(image, thumbnail));
    EXPECT_EQ(QImage(QString::fromStdString(thumbnail)).size(), QSize(128, 96));

    EXPECT_FALSE(ThumbnailWriter::saveCapturedImageAs(image, ""));
    EXPECT_FALSE(ThumbnailWriter::saveCapturedImageAs(ThumbnailWriter::Image{}, base));
}

}  // namespace
}  // namespace prasket
