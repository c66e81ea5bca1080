#include "platform/uThemeIcon.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A one-folder icon theme of its own in a temporary folder, made the current theme for the
// test's length.
class ThemeIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FRoot.isValid());
        ASSERT_TRUE(QDir(FRoot.path()).mkpath(QStringLiteral("ThemeIconTest/16x16/apps")));
        QFile index(FRoot.filePath(QStringLiteral("ThemeIconTest/index.theme")));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=ThemeIconTest\nDirectories=16x16/apps\n\n"
                    "[16x16/apps]\nSize=16\nType=Fixed\n");
        index.close();
        FOldPaths = QIcon::themeSearchPaths();
        FOldTheme = QIcon::themeName();
        QIcon::setThemeSearchPaths({FRoot.path()});
        QIcon::setThemeName(QStringLiteral("ThemeIconTest"));
    }
    void TearDown() override {
        QIcon::setThemeName(FOldTheme);
        QIcon::setThemeSearchPaths(FOldPaths);
    }

    // Puts a 16-pixel icon of one colour into the theme under `name`.
    void AddIcon(const QString& name, QColor colour) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(
            FRoot.filePath(QStringLiteral("ThemeIconTest/16x16/apps/") + name + QStringLiteral(".png"))));
    }

    QTemporaryDir FRoot;
    QStringList FOldPaths;
    QString FOldTheme;
};

QRgb CentrePixel(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}

} // namespace

// Made while the window is built, the icon is looked up when it is first used: an icon whose
// file comes into the theme only after it was made is still found.
TEST_F(ThemeIconTest, LooksTheNameUpWhenFirstUsed) {
    const QIcon early = ThemeIcon(QStringLiteral("quorvel-test-late"));
    AddIcon(QStringLiteral("quorvel-test-late"), Qt::red);
    EXPECT_FALSE(early.isNull());
    EXPECT_EQ(CentrePixel(early.pixmap(16, 16)), QColor(Qt::red).rgb());
}

// Once looked up it answers as the theme's own icon does, in every mode, size and scale asked.
TEST_F(ThemeIconTest, AnswersAsTheThemeIcon) {
    AddIcon(QStringLiteral("quorvel-test-blue"), Qt::blue);
    for (const char* name : {"quorvel-test-blue", "quorvel-test-absent"}) {
        SCOPED_TRACE(name);
        const QIcon lazy = ThemeIcon(QLatin1String(name));
        const QIcon direct = QIcon::fromTheme(QLatin1String(name));
        EXPECT_EQ(lazy.isNull(), direct.isNull());
        EXPECT_EQ(lazy.name(), direct.name());
        EXPECT_EQ(lazy.availableSizes(), direct.availableSizes());
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
            for (qreal scale : {1.0, 2.0})
                for (int size : {16, 22, 32}) {
                    SCOPED_TRACE(testing::Message()
                                 << "mode " << mode << " scale " << scale << " size " << size);
                    const QPixmap a = lazy.pixmap(QSize(size, size), scale, mode);
                    const QPixmap b = direct.pixmap(QSize(size, size), scale, mode);
                    EXPECT_EQ(lazy.actualSize(QSize(size, size), mode),
                              direct.actualSize(QSize(size, size), mode));
                    EXPECT_EQ(a.devicePixelRatio(), b.devicePixelRatio());
                    EXPECT_EQ(a.toImage().convertToFormat(QImage::Format_ARGB32),
                              b.toImage().convertToFormat(QImage::Format_ARGB32));
                }
    }
    // Painted into a larger square, centred as the theme's icon is.
    const auto painted = [](const QIcon& icon) {
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        icon.paint(&painter, image.rect());
        return image;
    };
    const QImage blue = painted(ThemeIcon(QStringLiteral("quorvel-test-blue")));
    EXPECT_EQ(blue, painted(QIcon::fromTheme(QStringLiteral("quorvel-test-blue"))));
    EXPECT_EQ(blue.pixel(12, 12), QColor(Qt::blue).rgb());
    EXPECT_FALSE(ThemeIcon(QStringLiteral("quorvel-test-blue")).isNull());
    EXPECT_TRUE(ThemeIcon(QStringLiteral("quorvel-test-absent")).isNull());
}
