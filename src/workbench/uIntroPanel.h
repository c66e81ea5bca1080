#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

/// A clickable panel of the intro page's left column: an icon button on the left and
/// a white bold caption aligned right. The bevel is lowered while the mouse is over it.
class TIntroPanel : public QFrame {
    Q_OBJECT
public:
    TIntroPanel(const QString& caption, const QString& iconName, QWidget* parent);

    [[nodiscard]] QString Caption() const;

signals:
    /// A click on the panel or its icon; globalPos is where the mouse was.
    void Clicked(const QPoint& globalPos);

protected:
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* FLabel;
    QToolButton* FIcon;
    QString FIconName; // looked up and painted when the panel is first shown
};
