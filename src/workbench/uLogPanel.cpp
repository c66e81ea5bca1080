/*
 * Builds the log panel as a fixed 97-pixel strip: a dark header with a "Log" label and an "X"
 * button, above the list lbReport, which takes the remaining height. AppendLines and Lines pass
 * straight through to lbReport. The "X" button only hides the panel, so the lines are kept.
 */
#include "workbench/uLogPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

TLogPanel::TLogPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlOutput"));
    setFixedHeight(97);
    auto* header = new QWidget(this);
    header->setAutoFillBackground(true);
    header->setStyleSheet(QStringLiteral("background: #2d2d30;"));
    auto* label = new QLabel(QStringLiteral("Log"), header);
    label->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    SpeedButton1 = new QToolButton(header);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("X"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(6, 0, 2, 0);
    headerLayout->addWidget(label);
    // The stretch pushes the X button to the right edge of the header.
    headerLayout->addStretch(1);
    headerLayout->addWidget(SpeedButton1);

    lbReport = new TLogList(this);
    lbReport->setObjectName(QStringLiteral("lbReport"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(lbReport, 1);
    // Hiding does not switch the log off; the main window's UpdateLogPanel shows the panel again
    // on the next log line while the log is on.
    connect(SpeedButton1, &QToolButton::clicked, this, &QWidget::hide);
}

void TLogPanel::AppendLines(const QStringList& lines) {
    lbReport->AppendLines(lines);
}

QStringList TLogPanel::Lines() const {
    return lbReport->Lines();
}
