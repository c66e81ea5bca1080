#include <QPushButton>
#include <QWidget>

class TFrame : public QWidget {
public:
    TFrame();
    void Save();
};

// A handler of ours connected by member-function pointer alone.
TFrame::TFrame() {
    auto* button = new QPushButton(this);
    connect(button, &QPushButton::clicked, this, &QWidget::close);
    connect(button, &QPushButton::clicked, this, &TFrame::Save);
}

void TFrame::Save() {}
