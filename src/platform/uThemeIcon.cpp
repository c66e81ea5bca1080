/*
 * Defers the theme lookup. ThemeIcon wraps the name in an engine that makes no QIcon until a
 * request needs one. Icon() then looks the icon up once and keeps it, and every engine method
 * forwards to that icon.
 */
#include "platform/uThemeIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <optional>

namespace {

/// Stands for a theme icon and hands every request to it, looking it up on the first.
class TThemeIconEngine final : public QIconEngine {
public:
    explicit TThemeIconEngine(QString name) : FName(std::move(name)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, 1.0, mode, state);
    }
    // The size is in device pixels here; QIcon::pixmap takes it in logical ones.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        // At a scale of 1 or less, or NaN, the size is already logical. At scale 2, a request for
        // 64x64 device pixels asks for 32x32 logical ones.
        if (!(scale > 1.0))
            return pixmap(size, mode, state);
        return Icon().pixmap(size / scale, scale, mode, state);
    }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
        Icon().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        Icon().addFile(fileName, size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    QString iconName() override { return Icon().name(); }
    bool isNull() override { return Icon().isNull(); }
    // A clone copies the name and any icon already looked up, so it does not look the icon up
    // again.
    QIconEngine* clone() const override { return new TThemeIconEngine(*this); }

private:
    TThemeIconEngine(const TThemeIconEngine&) = default;

    QIcon& Icon() {
        // The optional, not whether the icon is null, marks the lookup as done, so a name the
        // theme lacks is not looked up again.
        if (!FIcon)
            FIcon = QIcon::fromTheme(FName);
        return *FIcon;
    }

    QString FName;
    std::optional<QIcon> FIcon;
};

} // namespace

QIcon ThemeIcon(const QString& name) {
    return QIcon(new TThemeIconEngine(name));
}
