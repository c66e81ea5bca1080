#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

/// The bar shown above a document (or the project tree) whose file another program changed
/// or removed: a message, Reload and Keep mine. It never acts by itself.
class TFileChangedBar : public QFrame {
    Q_OBJECT
public:
    explicit TFileChangedBar(QWidget* parent = nullptr);

    /// Shows message with both buttons, or without Reload (nothing on disk to reload).
    void ShowMessage(const QString& message, bool canReload);
    [[nodiscard]] QString Message() const;

    QLabel* lblMessage;
    QPushButton* btnReload;
    QPushButton* btnKeepMine;

signals:
    void ReloadClicked();
    void KeepMineClicked();
};

/// The bar's messages for a document and for the project file.
namespace FileChangedTexts {
inline constexpr const char* DocumentChanged = "This file was changed on disk by another program.";
inline constexpr const char* DocumentDeleted =
    "This file was deleted on disk by another program. The text is kept here; saving writes it again.";
inline constexpr const char* ImageDeleted = "This image was deleted on disk by another program.";
inline constexpr const char* ProjectChanged = "The project file was changed on disk by another program.";
inline constexpr const char* ProjectDeleted =
    "The project file was deleted on disk by another program; saving the project writes it again.";
} // namespace FileChangedTexts
